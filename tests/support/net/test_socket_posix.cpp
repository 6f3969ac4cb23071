/*
 * Makes loopback listeners and connected pairs, and waits on or peeks at sockets, by direct POSIX
 * calls. Descriptors travel as NativeSocket and are cast back to int for the system. The caller
 * owns what it is given; failure comes back as kNoSocket, false or a negative number.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "support/net/test_socket.h"

namespace findlark::test {

NativeSocket BindLoopback(bool listen, uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof at;
    // The port left at 0 lets bind choose one, so getsockname must follow to learn which.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        (listen && ::listen(fd, 16) != 0) ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &len) != 0) {
        if (fd >= 0) ::close(fd);
        return kNoSocket;
    }
    port = ntohs(at.sin_port);
    return fd;
}

NativeSocket AcceptConnection(NativeSocket listening) {
    const int fd = ::accept4(static_cast<int>(listening), nullptr, nullptr, SOCK_CLOEXEC);
    return fd < 0 ? kNoSocket : fd;
}

bool MakeSocketPair(NativeSocket (&pair)[2]) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
    pair[0] = fds[0];
    pair[1] = fds[1];
    return true;
}

int WaitReadable(const NativeSocket* sockets, size_t count, int timeoutMs) {
    std::vector<pollfd> p(count);
    for (size_t i = 0; i < count; ++i) p[i] = {static_cast<int>(sockets[i]), POLLIN, 0};
    for (;;) {
        const int r = ::poll(p.data(), p.size(), timeoutMs);
        // A signal restarts the wait with the full time-out.
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -2;
        if (r == 0) return -1;
        for (size_t i = 0; i < count; ++i) {
            // POLLHUP and POLLERR count too, though only POLLIN was asked for.
            if (p[i].revents != 0) return static_cast<int>(i);
        }
    }
}

bool ByteWaiting(NativeSocket socket) {
    char c;
    // A closed peer gives 0 and an empty queue -1.
    return ::recv(static_cast<int>(socket), &c, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

void ResetOnClose(NativeSocket socket) {
    // Lingering for zero seconds makes close drop unsent data and send a reset.
    linger hard{1, 0};
    ::setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
}

}  // namespace findlark::test
