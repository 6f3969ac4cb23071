// The client's header and line reader on any answer, over a real loopback connection: the
// peer sends the bytes and closes, the client reads the headers and then the lines left.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "core/net/tcpip.h"

using namespace findlark;

namespace {

// The listening end, made once: every input gets a fresh connection to it.
struct Listener {
    Listener() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof at;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&at), len) != 0 ||
            ::listen(fd, 4) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &len) != 0)
            std::abort();
        port = ntohs(at.sin_port);
    }
    int fd = -1;
    uint16_t port = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // All of an answer must fit the socket buffers, as the peer sends before the client reads.
    if (size == 0 || size > 64 * 1024) return 0;
    static const Listener listener;
    T_HTTP http;
    // The first byte picks direct or proxy mode: a Location header is taken differently.
    if (data[0] & 1) http.Proxy = "proxy.invalid:3128";
    if (!http.OpenAndConnect(listener.port, INADDR_LOOPBACK)) std::abort();
    const int peer = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) std::abort();
    size_t sent = 1;
    while (sent < size) {
        const ssize_t n = ::send(peer, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) std::abort();
        sent += static_cast<size_t>(n);
    }
    ::close(peer);

    http.ReadHeaders();
    if (http.ErrorCode != ecNone && http.ErrorCode != ecProtocol) std::abort();
    if (http.ContentLength < 0) std::abort();
    while (const auto line = http.ReadLine()) {
        if (line->find('\n') != std::string::npos || line->find('\r') != std::string::npos)
            std::abort();
    }
    http.Logout();
    return 0;
}
