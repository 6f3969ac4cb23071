#include "core/net/tcpip.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/text/number.h"
#include "core/text/text.h"

namespace findlark {

namespace {

// How long a connect waits between looks at the cancel flag.
constexpr int kConnectPollMs = 50;
// Content-Length only hints at the size to reserve; a lying server must not make us
// allocate gigabytes before the first byte.
constexpr int32_t kMaxReserve = 256 * 1024 * 1024;

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// ---------------------------------------------------------------------------------------
// T_TcpIp

T_TcpIp::T_TcpIp() : receiveBuffer_(std::make_unique<char[]>(kReceiveBufferSize)) {}

T_TcpIp::~T_TcpIp() {
    OnTrace = nullptr;
    if (SocketHandle() != kNoSocket) T_TcpIp::Logout();
}

int T_TcpIp::SocketHandle() const {
    std::lock_guard lock(socketGuard_);
    return socketHandle_;
}

void T_TcpIp::Cancel() {
    cancelled_ = true;
    Abort = true;
    std::lock_guard lock(socketGuard_);
    // Under the guard the descriptor cannot be closed and reused by the worker meanwhile.
    if (socketHandle_ != kNoSocket) ::shutdown(socketHandle_, SHUT_RDWR);
}

void T_TcpIp::CloseSocket() {
    std::lock_guard lock(socketGuard_);
    if (socketHandle_ != kNoSocket) {
        ::close(socketHandle_);
        socketHandle_ = kNoSocket;
    }
}

bool T_TcpIp::OpenAndConnect(uint16_t port, IpV4Address address) {
    int fd;
    {
        std::lock_guard lock(socketGuard_);
        if (socketHandle_ != kNoSocket) {
            ::close(socketHandle_);
            socketHandle_ = kNoSocket;
        }
        if (cancelled_ || port == 0) return false;
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return false;
        socketHandle_ = fd;
    }

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);
    // The connect itself waits in slices so that Cancel ends it even when it raced the
    // shutdown; the socket is blocking for everything after it.
    bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    if (!ok && (errno == EINPROGRESS || errno == EINTR)) {
        pollfd p{fd, POLLOUT, 0};
        while (!cancelled_) {
            const int r = ::poll(&p, 1, kConnectPollMs);
            if (r > 0) {
                int err = 0;
                socklen_t len = sizeof err;
                ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
                break;
            }
            if (r < 0 && errno != EINTR) break;
        }
    }
    if (ok) {
        const int flags = ::fcntl(fd, F_GETFL);
        ok = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    }
    if (!ok || cancelled_) {
        CloseSocket();
        return false;
    }
    return true;
}

void T_TcpIp::Login() {
    if (Connected) Logout();
    IpAddress = ResolveHost(Hostname);
    if (IpAddress == kNoIpAddress) {
        ErrorCode = ecNoConnection;
    } else if (ErrorCode == ecNone) {
        // A given-up request makes no new connection and gets no error code of its own.
        if (!OpenAndConnect(Port, IpAddress) && !cancelled_) ErrorCode = ecSocket;
    }
    if (ErrorCode == ecNone && SocketHandle() != kNoSocket) {
        PeerClosed = false;
        Connected = true;
    }
}

void T_TcpIp::Logout() {
    CloseSocket();
    Connected = false;
}

bool T_TcpIp::AtEnd() {
    if (PeerClosed || socketHandle_ == kNoSocket) return true;
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    return ::getpeername(socketHandle_, reinterpret_cast<sockaddr*>(&peer), &len) != 0;
}

long T_TcpIp::SendData(const char* bytes, size_t length) {
    if (length == 0) return 0;
    if (socketHandle_ == kNoSocket) return -1;
    size_t sent = 0;
    while (sent < length) {
        const ssize_t n = ::send(socketHandle_, bytes + sent, length - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    return sent > 0 ? static_cast<long>(sent) : -1;
}

void T_TcpIp::SendCommand(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 2);
    line.append(text);
    line.append("\r\n");
    SendData(line.data(), line.size());
}

long T_TcpIp::Receive(char* buffer, size_t size) {
    std::unique_ptr<char[]> temporary;
    if (buffer == nullptr) {
        temporary = std::make_unique<char[]>(size);
        buffer = temporary.get();
    }
    if (Stopping()) return 0;
    ssize_t count = -1;
    if (socketHandle_ != kNoSocket) {
        do {
            count = ::recv(socketHandle_, buffer, size, 0);
        } while (count < 0 && errno == EINTR);
    }
    if (count <= 0) {
        PeerClosed = true;
        return static_cast<long>(count);
    }
    if (OnTrace) OnTrace(std::to_string(count), kTraceReceived);
    return static_cast<long>(count);
}

std::optional<std::string> T_TcpIp::ReadLine() {
    std::string line;
    for (;;) {
        char byte;
        if (Receive(&byte, 1) > 0) {
            if (byte == '\n') return line;
            if (byte != '\r') line += byte;
        }
        if (AtEnd() || Stopping()) return std::nullopt;
    }
}

void T_TcpIp::Action() noexcept {
    try {
        ErrorCode = ecNone;
        Login();
        Content.Clear();
        while (!AtEnd() && !Stopping()) {
            const long n = Receive(ReceiveBuffer(), kReceiveBufferSize);
            if (n > 0) Content.Write(ReceiveBuffer(), static_cast<size_t>(n));
        }
        Content.Rewind();
        Logout();
    } catch (...) {
        Logout();
        if (ErrorCode == ecNone) ErrorCode = ecSocket;
    }
}

// ---------------------------------------------------------------------------------------
// T_HTTP

void T_HTTP::LoadPostData(std::string_view bytes) {
    Content.Clear();
    Content.Write(bytes);
    Content.Rewind();
}

void T_HTTP::SetBasicAuth(std::string_view user, std::string_view password) {
    std::string pair;
    pair.append(user).append(":").append(password);
    Authorization = "Basic " + EncodeBase64(pair);
}

void T_HTTP::SetTarget(bool forPost) {
    std::string portText;
    if (!Proxy.empty()) {
        UrlParts proxy = SplitUrl(Proxy);
        Hostname = std::move(proxy.host);
        portText = proxy.port.empty() ? ProxyPortText : proxy.port;
        RequestPath = URL;
        if (!forPost && SplitUrl(URL).protocol.empty()) RequestPath = "http://" + URL;
    } else {
        UrlParts url = SplitUrl(URL);
        Hostname = std::move(url.host);
        RequestPath = std::move(url.path);
        portText = url.port.empty() ? "80" : url.port;
    }
    if (RequestPath.empty()) RequestPath = "/";
    Port = ParsePort(portText).value_or(0);
}

void T_HTTP::SendRequest(std::string_view method, std::string_view version) {
    std::string line;
    line.append(method).append(" ").append(RequestPath.empty() ? "/" : RequestPath);
    line.append(" HTTP/").append(version);
    SendCommand(line);
    if (!Sender.empty()) SendCommand("From: " + Sender);
    if (!Reference.empty()) SendCommand("Referer: " + Reference);
    if (!Agent.empty()) SendCommand("User-Agent: " + Agent);
    if (NoCache) SendCommand("Pragma: no-cache");
    if (method == "POST") {
        SendCommand("Content-Length: " + std::to_string(Content.Size()));
        if (!ContentTypePost.empty()) SendCommand("Content-Type: " + ContentTypePost);
    }
    // The credentials are the proxy's: a search engine never gets to see them.
    if (!Authorization.empty() && !Proxy.empty()) {
        SendCommand("Proxy-Authorization: " + Authorization);
    }
    SendCommand("");
}

void T_HTTP::ReadHeaders() {
    AuthenticateHeaders.clear();
    ContentType.clear();
    ContentLength = 0;
    bool followLocation = true;
    for (;;) {
        const std::optional<std::string> line = ReadLine();
        if (!line || line->empty()) return;

        if (BeginsWith(*line, "HTTP/1.0") || BeginsWith(*line, "HTTP/1.1")) {
            const std::string digits = line->size() > 9 ? line->substr(9, 3) : std::string();
            const bool numeric =
                digits.size() == 3 && std::all_of(digits.begin(), digits.end(), IsDigit);
            StatusCode = numeric ? std::stoi(digits) : 0;
            StatusText = line->size() > 13 ? line->substr(13) : std::string();
            if (!numeric) {
                // Not an answer we can judge: a protocol failure rather than a page.
                ErrorCode = ecProtocol;
                return;
            }
            if (StatusCode >= 400) {
                // A server that knows no HEAD may still answer the GET.
                if (headExchange_ && (StatusCode == 405 || StatusCode == 501)) {
                    followLocation = false;
                    continue;
                }
                ErrorCode = ecProtocol;
                return;
            }
            continue;
        }

        const size_t colon = line->find(':');
        if (colon == std::string::npos) continue;
        const std::string name = LowerAscii(std::string_view(*line).substr(0, colon));
        const std::string value = colon + 2 <= line->size() ? line->substr(colon + 2) : "";
        if (name == "location") {
            if (!followLocation) continue;
            if (!Proxy.empty()) {
                RequestPath = value;
            } else {
                UrlParts to = SplitUrl(value);
                Hostname = std::move(to.host);
                RequestPath = std::move(to.path);
                if (!to.port.empty()) Port = ParsePort(to.port).value_or(0);
            }
        } else if (name == "content-length") {
            const std::optional<int32_t> n = ParseWholeNumber(TrimRight(value));
            ContentLength = n && *n >= 0 ? *n : 0;
        } else if (name == "content-type") {
            ContentType = value;
        } else if (name == "www-authenticate") {
            AuthenticateHeaders.push_back(value);
        }
    }
}

void T_HTTP::ReceiveBody(bool keepChunkAfterAbort) {
    Content.Clear();
    if (ContentLength > 0)
        Content.Reserve(static_cast<size_t>(std::min(ContentLength, kMaxReserve)));
    while (!AtEnd() && !Stopping()) {
        const long n = Receive(ReceiveBuffer(), kReceiveBufferSize);
        if (n > 0 && (keepChunkAfterAbort || !Stopping())) {
            Content.Write(ReceiveBuffer(), static_cast<size_t>(n));
        }
    }
    Content.Rewind();
}

void T_HTTP::Failed() noexcept {
    headExchange_ = false;
    Logout();
    if (ErrorCode == ecNone) ErrorCode = ecSocket;
}

void T_HTTP::Action() noexcept {
    try {
        Abort = false;
        ErrorCode = ecNone;
        // What a stopped request leaves must not be the previous answer.
        Content.Clear();
        SetTarget(false);
        if (Stopping()) return;

        headExchange_ = true;
        Login();
        SendRequest("HEAD", "1.0");
        ReadHeaders();
        Logout();
        headExchange_ = false;

        Login();
        SendRequest("GET", "1.0");
        ReadHeaders();
        ReceiveBody(true);
        Logout();
    } catch (...) {
        Failed();
    }
}

void T_HTTP::Post() noexcept {
    try {
        Abort = false;
        ErrorCode = ecNone;
        SetTarget(true);
        Login();
        SendRequest("POST", "1.0");
        Content.Rewind();
        for (;;) {
            const size_t n = Content.Read(ReceiveBuffer(), kReceiveBufferSize);
            if (SendData(ReceiveBuffer(), n) <= 0) break;
        }
        ReadHeaders();
        ReceiveBody(false);
        Logout();
    } catch (...) {
        Failed();
    }
}

}  // namespace findlark
