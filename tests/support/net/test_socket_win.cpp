/*
 * Does the same socket work through Winsock, with a connected pair built from a short-lived
 * loopback listener. SOCKET handles travel as NativeSocket, and INVALID_SOCKET is turned into
 * kNoSocket on the way out. The caller closes the sockets it receives.
 */
#include <winsock2.h>
// clang-format off
#include <ws2tcpip.h>
// clang-format on

#include <vector>

#include "support/net/test_socket.h"

namespace findlark::test {

namespace {
SOCKET Sock(NativeSocket socket) { return static_cast<SOCKET>(socket); }
}  // namespace

NativeSocket BindLoopback(bool listen, uint16_t& port) {
    // Winsock must be started before a socket can be made.
    StartSockets();
    // Child processes do not inherit the handle, so they cannot keep the port open.
    const SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof at;
    if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        (listen && ::listen(s, 16) != 0) ||
        getsockname(s, reinterpret_cast<sockaddr*>(&at), &len) != 0) {
        if (s != INVALID_SOCKET) closesocket(s);
        return kNoSocket;
    }
    port = ntohs(at.sin_port);
    return static_cast<NativeSocket>(s);
}

NativeSocket AcceptConnection(NativeSocket listening) {
    const SOCKET s = accept(Sock(listening), nullptr, nullptr);
    return s == INVALID_SOCKET ? kNoSocket : static_cast<NativeSocket>(s);
}

// Windows has no socketpair: a loopback connection stands in for it.
bool MakeSocketPair(NativeSocket (&pair)[2]) {
    uint16_t port = 0;
    const NativeSocket listening = BindLoopback(true, port);
    if (listening == kNoSocket) return false;
    pair[0] = NewStreamSocket();
    std::atomic<bool> never{false};
    // The backlog completes the connection before accept is called, so one thread can do both ends
    // in turn.
    const bool connected =
        pair[0] != kNoSocket && ConnectSocket(pair[0], INADDR_LOOPBACK, port, never);
    pair[1] = connected ? AcceptConnection(listening) : kNoSocket;
    // The accepted socket does not depend on the listener, which is closed on success and failure
    // alike.
    CloseNativeSocket(listening);
    // A valid pair[1] implies a valid pair[0], as accept runs only after a successful connect.
    if (pair[1] != kNoSocket) return true;
    if (pair[0] != kNoSocket) CloseNativeSocket(pair[0]);
    return false;
}

int WaitReadable(const NativeSocket* sockets, size_t count, int timeoutMs) {
    std::vector<WSAPOLLFD> p(count);
    for (size_t i = 0; i < count; ++i) p[i] = {Sock(sockets[i]), POLLRDNORM, 0};
    const int r = WSAPoll(p.data(), static_cast<ULONG>(p.size()), timeoutMs);
    if (r < 0) return -2;
    if (r == 0) return -1;
    for (size_t i = 0; i < count; ++i) {
        // Hang-ups and errors are reported here as well, and the lowest index wins.
        if (p[i].revents != 0) return static_cast<int>(i);
    }
    return -1;
}

bool ByteWaiting(NativeSocket socket) {
    u_long waiting = 0;
    // FIONREAD counts the bytes without removing them; a peer that closed with nothing left to
    // read gives 0.
    return ioctlsocket(Sock(socket), FIONREAD, &waiting) == 0 && waiting > 0;
}

void ResetOnClose(NativeSocket socket) {
    // On with zero seconds: closesocket discards unsent data and resets.
    linger hard{1, 0};
    setsockopt(Sock(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard),
               sizeof hard);
}

}  // namespace findlark::test
