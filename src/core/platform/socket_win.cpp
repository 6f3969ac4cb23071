// Winsock. A socket made here can be waited on and cancelled from another thread: under wine
// shutdown() alone does not end a blocked recv, so giving up also cancels its pending I/O.
#include <winsock2.h>
// clang-format off
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on

#include <climits>
#include <cstring>

#include "core/platform/socket.h"
#include "core/platform/wide_win.h"

namespace findlark {

namespace {

// How long a connect waits between looks at the cancel flag.
constexpr long kConnectPollMs = 50;

SOCKET Sock(NativeSocket socket) { return static_cast<SOCKET>(socket); }

// Winsock takes an int length. A size of 3 GiB would turn negative in the cast, so it is capped at
// INT_MAX and the caller sees a partial send or receive.
int CallSize(size_t size) { return static_cast<int>(std::min<size_t>(size, INT_MAX)); }

bool SetBlocking(SOCKET s, bool blocking) {
    u_long nonBlocking = blocking ? 0 : 1;
    return ioctlsocket(s, FIONBIO, &nonBlocking) == 0;
}

}  // namespace

// The static is initialised once even when several threads arrive together. A failed start is not
// tried again.
void StartSockets() {
    // Started once for the process and left to its end, when Windows cleans it up.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

NativeSocket NewStreamSocket() {
    // Winsock must be running before a socket can be made, so callers need not start it
    // themselves.
    StartSockets();
    const SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) return kNoSocket;
    // ConnectSocket relies on the non-blocking mode: without it connect would wait by itself and
    // not look at the cancel flag.
    if (!SetBlocking(s, false)) {
        closesocket(s);
        return kNoSocket;
    }
    return static_cast<NativeSocket>(s);
}

bool ConnectSocket(NativeSocket socket, uint32_t address, uint16_t port,
                   const std::atomic<bool>& cancelled, ConnectFailure* why) {
    const SOCKET s = Sock(socket);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);
    bool ok = connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    int err = ok ? 0 : WSAGetLastError();
    // WSAEWOULDBLOCK is the normal answer of a non-blocking connect: it has begun and its outcome
    // is still to come.
    if (!ok && err == WSAEWOULDBLOCK) {
        // select, not WSAPoll: WSAPoll misses a refused connect before Windows 10 2004.
        while (!cancelled) {
            // select overwrites the sets with its result, so they are filled anew in each round.
            fd_set writable, failed;
            FD_ZERO(&writable);
            FD_ZERO(&failed);
            FD_SET(s, &writable);
            FD_SET(s, &failed);
            // The field counts microseconds: 50 ms times 1000 is 50000.
            timeval slice{0, kConnectPollMs * 1000};
            // Winsock reports a successful connect in the writable set and a failed one in the
            // exception set, so both are watched. The first argument is ignored on Windows.
            const int r = select(0, nullptr, &writable, &failed, &slice);
            if (r < 0) break;
            if (r == 0) continue;
            int len = sizeof err;
            if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0)
                err = WSAGetLastError();
            // Both signs must agree: the socket is not in the failed set and SO_ERROR is 0.
            ok = !FD_ISSET(s, &failed) && err == 0;
            break;
        }
        // A cancelled connect is told as Unfinished, even if an error code had come in by then.
        if (cancelled) err = WSAEWOULDBLOCK;
    }
    if (!ok && why) {
        *why = err == WSAECONNREFUSED  ? ConnectFailure::Refused
               : err == WSAETIMEDOUT   ? ConnectFailure::TimedOut
               : err == WSAEWOULDBLOCK ? ConnectFailure::Unfinished
                                       : ConnectFailure::None;
    }
    // Blocking mode is restored only after a successful connect, since the plain send and recv
    // calls below depend on it. The flag is looked at once more, so a cancel that came while the
    // connect finished still gives false.
    return ok && SetBlocking(s, true) && !cancelled;
}

void SendWithoutDelay(NativeSocket socket) {
    const BOOL on = TRUE;
    setsockopt(Sock(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on),
               sizeof on);
}

// A partial send is possible, even below the cap, so the caller goes on from the returned count.
// SOCKET_ERROR is -1, which fits the negative result for an error.
long SendSome(NativeSocket socket, const char* bytes, size_t length) {
    return send(Sock(socket), bytes, CallSize(length), 0);
}

long ReceiveSome(NativeSocket socket, char* into, size_t size) {
    return recv(Sock(socket), into, CallSize(size), 0);
}

void InterruptSocket(NativeSocket socket) {
    shutdown(Sock(socket), SD_BOTH);
    // The null pointer cancels the pending I/O of the whole process on this socket, not just that
    // of the calling thread.
    CancelIoEx(reinterpret_cast<HANDLE>(Sock(socket)), nullptr);
}

// Windows may give the same value to a new socket, so other threads must be done with this one
// first.
void CloseNativeSocket(NativeSocket socket) { closesocket(Sock(socket)); }

bool HasPeer(NativeSocket socket) {
    sockaddr_in peer{};
    int len = sizeof peer;
    return getpeername(Sock(socket), reinterpret_cast<sockaddr*>(&peer), &len) == 0;
}

std::optional<uint32_t> ParseDottedAddress(const std::string& text) {
    in_addr dotted{};
    if (inet_pton(AF_INET, text.c_str(), &dotted) != 1) return std::nullopt;
    return ntohl(dotted.s_addr);
}

std::optional<uint32_t> LookUpAddress(const std::string& name) {
    // A look-up may be the first use of Winsock, before any socket has been made.
    StartSockets();
    addrinfoW hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfoW* found = nullptr;
    // The wide call takes the name as UTF-16, so umlauts in it do not depend on the ANSI code
    // page.
    if (GetAddrInfoW(ToWide(name).c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    std::optional<uint32_t> result;
    for (const addrinfoW* a = found; a != nullptr; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addr != nullptr &&
            a->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in sin{};
            std::memcpy(&sin, a->ai_addr, sizeof sin);
            result = ntohl(sin.sin_addr.s_addr);
            break;
        }
    }
    // The list belongs to the system call and is freed here; the result is already a copy.
    FreeAddrInfoW(found);
    return result;
}

// Must be asked before another Winsock call on the same thread changes the code.
int LastSocketError() { return WSAGetLastError(); }

std::string SocketErrorText(int code) { return SystemErrorText(static_cast<DWORD>(code)); }

}  // namespace findlark
