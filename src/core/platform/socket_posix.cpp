/*
 * Implements the socket layer on POSIX calls. A socket starts out non-blocking so that
 * ConnectSocket can wait in short slices and watch the cancel flag; once connected it is made
 * blocking, and SendSome and ReceiveSome then simply wait. Another thread ends such a wait with
 * InterruptSocket, which leaves the descriptor open for its owner to close. Addresses are turned
 * between host and network byte order at the calls that need it.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/platform/socket.h"

namespace findlark {

namespace {
// How long a connect waits between looks at the cancel flag.
constexpr int kConnectPollMs = 50;

int Fd(NativeSocket socket) { return static_cast<int>(socket); }
}  // namespace

void StartSockets() {}

NativeSocket NewStreamSocket() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    return fd < 0 ? kNoSocket : fd;
}

bool ConnectSocket(NativeSocket socket, uint32_t address, uint16_t port,
                   const std::atomic<bool>& cancelled, ConnectFailure* why) {
    const int fd = Fd(socket);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);
    bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    int err = ok ? 0 : errno;
    // An interrupted connect goes on in the background like one in progress, so both are waited
    // for; calling connect again would not restart it.
    if (!ok && (err == EINPROGRESS || err == EINTR)) {
        pollfd p{fd, POLLOUT, 0};
        while (!cancelled) {
            const int r = ::poll(&p, 1, kConnectPollMs);
            if (r > 0) {
                socklen_t len = sizeof err;
                // Writability only says that the connect is over. SO_ERROR holds its outcome: 0
                // for connected, otherwise a code such as ECONNREFUSED.
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
                ok = err == 0;
                break;
            }
            if (r < 0 && errno != EINTR) break;
        }
        // A cancel counts as Unfinished whatever was found before; with a connect that had already
        // succeeded, the return below still says false.
        if (cancelled) err = EINPROGRESS;
    }
    if (!ok && why) {
        *why = err == ECONNREFUSED  ? ConnectFailure::Refused
               : err == ETIMEDOUT   ? ConnectFailure::TimedOut
               : err == EINPROGRESS ? ConnectFailure::Unfinished
                                    : ConnectFailure::None;
    }
    if (ok) {
        const int flags = ::fcntl(fd, F_GETFL);
        // Only O_NONBLOCK is cleared; the other status flags are written back as read.
        ok = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    }
    return ok && !cancelled;
}

void SendWithoutDelay(NativeSocket socket) {
    const int on = 1;
    ::setsockopt(Fd(socket), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// May send less than length, so the caller has to go on with the rest.
long SendSome(NativeSocket socket, const char* bytes, size_t length) {
    for (;;) {
        const ssize_t n = ::send(Fd(socket), bytes, length, MSG_NOSIGNAL);
        if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
}

long ReceiveSome(NativeSocket socket, char* into, size_t size) {
    for (;;) {
        const ssize_t n = ::recv(Fd(socket), into, size, 0);
        if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
}

void InterruptSocket(NativeSocket socket) { ::shutdown(Fd(socket), SHUT_RDWR); }

// The number can be handed out again at once, so no other thread may still use this socket.
void CloseNativeSocket(NativeSocket socket) { ::close(Fd(socket)); }

bool HasPeer(NativeSocket socket) {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    return ::getpeername(Fd(socket), reinterpret_cast<sockaddr*>(&peer), &len) == 0;
}

std::optional<uint32_t> ParseDottedAddress(const std::string& text) {
    in_addr dotted{};
    if (inet_pton(AF_INET, text.c_str(), &dotted) != 1) return std::nullopt;
    return ntohl(dotted.s_addr);
}

std::optional<uint32_t> LookUpAddress(const std::string& name) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    std::optional<uint32_t> result;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addr != nullptr &&
            a->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in sin{};
            // Copied out because ai_addr is typed as a general sockaddr; the length check above
            // makes sure that a whole sockaddr_in is there.
            std::memcpy(&sin, a->ai_addr, sizeof sin);
            result = ntohl(sin.sin_addr.s_addr);
            break;
        }
    }
    freeaddrinfo(found);
    return result;
}

int LastSocketError() { return errno; }

std::string SocketErrorText(int code) { return std::generic_category().message(code); }

}  // namespace findlark
