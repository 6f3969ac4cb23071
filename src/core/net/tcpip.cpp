#include "core/net/tcpip.h"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <thread>
#include <vector>

#include "core/limits.h"
#include "core/net/uri_reference.h"
#include "core/platform/socket.h"
#include "core/text/number.h"
#include "core/text/text.h"

namespace findlark {

namespace {

// Changes A to Z only, whatever the locale, so scheme and header names compare the same
// everywhere.
std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Ignores case, so "HTTPS" counts too; an empty protocol means a plain connection.
bool IsHttps(std::string_view protocol) { return LowerAscii(protocol) == "https"; }

constexpr uint16_t kHttpsPort = 443;

}  // namespace

// ---------------------------------------------------------------------------------------
// T_TcpIp

// One look-up, shared by the request and the thread that runs it: the thread may outlive both
// the request and the component.
struct T_TcpIp::PendingLookUp {
    std::mutex guard;
    std::condition_variable answered;
    // Needed beside address, because an empty address is also the answer for a name that could not
    // be resolved.
    bool done = false;
    std::optional<IpV4Address> address;
};

T_TcpIp::T_TcpIp()
    : receiveBuffer_(std::make_unique<char[]>(kReceiveBufferSize)),
      readAhead_(std::make_unique<char[]>(kReadAheadSize)) {
    StartSockets();
}

T_TcpIp::~T_TcpIp() {
    OnTrace = nullptr;
    OnArrival = nullptr;
    if (SocketHandle() != kNoSocket) T_TcpIp::Logout();
}

NativeSocket T_TcpIp::SocketHandle() const {
    std::lock_guard lock(socketGuard_);
    return socketHandle_;
}

void T_TcpIp::Cancel() {
    cancelled_ = true;
    Abort = true;
    std::lock_guard lock(socketGuard_);
    // Under the guard the descriptor cannot be closed and reused by the worker meanwhile.
    if (socketHandle_ != kNoSocket) InterruptSocket(socketHandle_);
    if (lookUp_) {
        // Taken so that the waiting request cannot miss the wake-up between its check and its wait.
        std::lock_guard wake(lookUp_->guard);
        lookUp_->answered.notify_all();
    }
    if (alsoCancel_) alsoCancel_->Cancel();
}

void T_TcpIp::CancelAlso(T_TcpIp* other) {
    std::lock_guard lock(socketGuard_);
    alsoCancel_ = other;
    if (other && cancelled_) other->Cancel();
}

// Waits for the resolver's answer or for Cancel, whichever comes first. The detached thread holds
// copies of the resolver and the name and a share of the pending state, and nothing of this
// object.
std::optional<IpV4Address> T_TcpIp::LookUpUntilCancelled(const std::string& name) {
    auto pending = std::make_shared<PendingLookUp>();
    {
        std::lock_guard lock(socketGuard_);
        if (cancelled_) return std::nullopt;
        // Published before the thread starts, so Cancel can find the look-up from its first
        // moment.
        lookUp_ = pending;
    }
    // The system's resolver cannot be interrupted: a given-up look-up runs on by itself and its
    // answer is dropped.
    std::thread([pending, lookUp = LookUp, name] {
        std::optional<IpV4Address> address;
        // An exception leaving a thread ends the process; a resolver that throws counts as one
        // that found nothing.
        try {
            if (lookUp) address = lookUp(name);
        } catch (...) {
        }
        std::lock_guard lock(pending->guard);
        pending->address = address;
        pending->done = true;
        pending->answered.notify_all();
    }).detach();

    std::optional<IpV4Address> address;
    {
        std::unique_lock lock(pending->guard);
        // The condition also covers an answer that came before the wait began and wake-ups without
        // a cause.
        pending->answered.wait(lock, [&] { return pending->done || cancelled_; });
        if (!cancelled_) address = pending->address;
    }
    std::lock_guard lock(socketGuard_);
    // Drops only this reference; a look-up still running keeps the state alive through its own.
    lookUp_.reset();
    return address;
}

void T_TcpIp::CloseSocket() {
    std::lock_guard lock(socketGuard_);
    tls_.reset();
    readAheadPos_ = readAheadEnd_ = 0;
    if (socketHandle_ != kNoSocket) {
        CloseNativeSocket(socketHandle_);
        socketHandle_ = kNoSocket;
    }
}

bool T_TcpIp::OpenAndConnect(uint16_t port, IpV4Address address) {
    NativeSocket socket;
    CloseSocket();
    {
        std::lock_guard lock(socketGuard_);
        if (cancelled_ || port == 0) return false;
        socket = NewStreamSocket();
        if (socket == kNoSocket) return false;
        socketHandle_ = socket;
    }
    // The socket is blocking for everything after the connect.
    ConnectFailure why = ConnectFailure::None;
    if (!ConnectSocket(socket, address, port, cancelled_, &why) || cancelled_) {
        // The first connect that failed tells it.
        if (ConnectFailed == ConnectFailure::None) ConnectFailed = why;
        CloseSocket();
        return false;
    }
    return true;
}

// Resolves Hostname and connects, reporting only through ErrorCode and Connected. An ErrorCode
// already set keeps the connection from being made, which is how a failed first exchange stops the
// one after it.
void T_TcpIp::Login() {
    if (Connected) Logout();
    // A given-up request looks nothing up, connects nowhere and gets no error code of its own.
    IpAddress = kNoIpAddress;
    if (cancelled_) return;
    IpAddress = ResolveHost(Hostname,
                            [this](const std::string& name) { return LookUpUntilCancelled(name); });
    if (cancelled_) return;
    if (IpAddress == kNoIpAddress) {
        ErrorCode = ecNoConnection;
    } else if (ErrorCode == ecNone) {
        if (!OpenAndConnect(Port, IpAddress) && !cancelled_) ErrorCode = ecSocket;
    }
    // ErrorCode is looked at again because another thread may have set it during the connect.
    // PeerClosed still holds the end of the previous connection until it is reset here.
    if (ErrorCode == ecNone && SocketHandle() != kNoSocket) {
        PeerClosed = false;
        Connected = true;
    }
}

void T_TcpIp::StartTls(const std::string& host) {
    // Each request line is a record of its own; Nagle would hold the first one back until
    // the peer acknowledges the handshake's last flight, a delayed ACK of 40 ms per exchange.
    SendWithoutDelay(socketHandle_);
    auto tls = std::make_unique<TlsStream>();
    tlsCut_ = false;
    if (tls->Handshake(socketHandle_, host)) {
        // Only from here on: a handshake must end within the time-out however it drips.
        tls->OnArrival = [this](size_t) {
            if (OnArrival) OnArrival();
        };
        tls_ = std::move(tls);
        return;
    }
    if (!cancelled_) {
        TlsFailure = tls->Failure();
        ErrorCode = ecSocket;
    }
    Logout();
}

void T_TcpIp::Logout() {
    CloseSocket();
    Connected = false;
}

bool T_TcpIp::AtEnd() {
    return PeerClosed || socketHandle_ == kNoSocket || !HasPeer(socketHandle_);
}

long T_TcpIp::SendData(const char* bytes, size_t length) {
    if (length == 0) return 0;
    if (socketHandle_ == kNoSocket) return -1;
    size_t sent = 0;
    while (sent < length) {
        const long n = tls_ ? tls_->Write(bytes + sent, length - sent)
                            : SendSome(socketHandle_, bytes + sent, length - sent);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    return sent > 0 ? static_cast<long>(sent) : -1;
}

// The result of the send is dropped: a broken connection shows up when the answer is read.
void T_TcpIp::SendCommand(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 2);
    line.append(text);
    line.append("\r\n");
    SendData(line.data(), line.size());
}

long T_TcpIp::ReceiveFromPeer(char* into, size_t size) {
    if (tls_) {
        const long n = tls_->Read(into, size);
        if (n < 0) tlsCut_ = true;
        return n;
    }
    return socketHandle_ != kNoSocket ? ReceiveSome(socketHandle_, into, size) : -1;
}

long T_TcpIp::Receive(char* buffer, size_t size) {
    std::unique_ptr<char[]> temporary;
    if (buffer == nullptr) {
        temporary = std::make_unique<char[]>(size);
        buffer = temporary.get();
    }
    if (Stopping()) return 0;
    long count;
    if (readAheadPos_ < readAheadEnd_) {
        count = static_cast<long>(std::min(size, readAheadEnd_ - readAheadPos_));
        std::copy_n(readAhead_.get() + readAheadPos_, count, buffer);
        readAheadPos_ += static_cast<size_t>(count);
    } else {
        count = ReceiveFromPeer(buffer, size);
    }
    if (count <= 0) {
        PeerClosed = true;
        return count;
    }
    if (OnTrace) OnTrace(std::to_string(count), kTraceReceived);
    return count;
}

std::optional<std::string> T_TcpIp::ReadLine() {
    std::string line;
    size_t received = 0;  // CRs included: a line of CRs only must end too
    for (;;) {
        // Bytes are taken and traced one by one, as a receive per byte would give them.
        if (readAheadPos_ == readAheadEnd_ && !Stopping()) {
            const long n = ReceiveFromPeer(readAhead_.get(), kReadAheadSize);
            if (n <= 0) {
                PeerClosed = true;
                return std::nullopt;
            }
            readAheadPos_ = 0;
            readAheadEnd_ = static_cast<size_t>(n);
        }
        char byte;
        if (Receive(&byte, 1) > 0) {
            ++headerBytes_;
            if (byte == '\n' && headerBytes_ <= kMaxHeaderBlock) return line;
            if (++received > kMaxHeaderLine || headerBytes_ > kMaxHeaderBlock) {
                // A header that never ends must not keep the request alive.
                ErrorCode = ecProtocol;
                Logout();
                return std::nullopt;
            }
            if (byte != '\r') line += byte;
        }
        // Bytes already received are there whatever the connection does meanwhile.
        if ((readAheadPos_ == readAheadEnd_ && AtEnd()) || Stopping()) return std::nullopt;
    }
}

void T_TcpIp::Action() noexcept {
    try {
        ErrorCode = ecNone;
        TlsFailure.clear();
        ConnectFailed = ConnectFailure::None;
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
    // The bytes must not point into Content itself, since Clear frees them before they are copied.
    Content.Clear();
    Content.Write(bytes);
    Content.Rewind();
}

// User and password are joined as user:password before encoding, so the receiver takes a colon in
// the user name for the separator.
void T_HTTP::SetBasicAuth(std::string_view user, std::string_view password) {
    std::string pair;
    pair.append(user).append(":").append(password);
    Authorization = "Basic " + EncodeBase64(pair);
}

void T_HTTP::SetTarget(bool forPost) {
    redirect_.clear();
    const UrlParts url = SplitUrl(URL);
    secure_ = IsHttps(url.protocol);
    if (!Proxy.empty()) {
        UrlParts proxy = SplitUrl(Proxy);
        Hostname = std::move(proxy.host);
        Port = ParsePort(proxy.port.empty() ? ProxyPortText : proxy.port).value_or(0);
        if (secure_) {
            AimSecure(url);
        } else {
            RequestPath = URL;
            if (!forPost && url.protocol.empty()) RequestPath = "http://" + URL;
        }
    } else if (secure_) {
        AimSecure(url);
    } else {
        Hostname = url.host;
        RequestPath = url.path;
        Port = ParsePort(url.port.empty() ? "80" : url.port).value_or(0);
    }
    if (RequestPath.empty()) RequestPath.push_back('/');
}

void T_HTTP::AimSecure(const UrlParts& to) {
    originHost_ = to.host;
    // Only a missing port means 443; an unreadable one becomes 0.
    originPort_ = to.port.empty() ? kHttpsPort : ParsePort(to.port).value_or(0);
    RequestPath = to.path;
    // Through a proxy the connection goes to the proxy and the tunnel to the origin.
    if (Proxy.empty()) {
        Hostname = originHost_;
        Port = originPort_;
    }
}

// Returns nothing: when a step fails the connection is closed, and the sends and reads that follow
// come back empty.
void T_HTTP::OpenExchange() {
    Login();
    if (!secure_ || !Connected) return;
    if (!Proxy.empty() && !OpenTunnel()) return;
    StartTls(originHost_);
}

bool T_HTTP::OpenTunnel() {
    SendCommand("CONNECT " + originHost_ + ":" + std::to_string(originPort_) + " HTTP/1.0");
    if (!Authorization.empty()) SendCommand("Proxy-Authorization: " + Authorization);
    SendCommand("");
    // The proxy's answer is a header block of its own, read to its blank line so that the
    // handshake starts on the first tunnel byte.
    headerBytes_ = 0;
    std::optional<std::string> line = ReadLine();
    const Status status = line ? TakeStatusLine(*line) : Status::NoStatusLine;
    while (line && !line->empty()) line = ReadLine();
    if (Stopping() || ErrorCode != ecNone) {  // given up, or an answer past the limits
        Logout();
        return false;
    }
    // A 407 gives ecProtocol; a 302, a missing status line or an answer cut off before its blank
    // line gives ecSocket; a complete 200 opens the tunnel.
    if (status == Status::Numeric && StatusCode >= 400) {
        ErrorCode = ecProtocol;
    } else if (status != Status::Numeric || StatusCode < 200 || StatusCode > 299 || !line) {
        // No tunnel came of it: the connection to the origin could not be made.
        ErrorCode = ecSocket;
    } else {
        return true;
    }
    Logout();
    return false;
}

// Works by fixed columns: in "HTTP/1.0 404 Not Found" the code starts at 9 and the text at 13. The
// size checks keep substr in range, and a line too short for a code is NotNumeric.
T_HTTP::Status T_HTTP::TakeStatusLine(const std::string& line) {
    if (!BeginsWith(line, "HTTP/1.0") && !BeginsWith(line, "HTTP/1.1")) return Status::NoStatusLine;
    const std::string digits = line.size() > 9 ? line.substr(9, 3) : std::string();
    const bool numeric = digits.size() == 3 && std::all_of(digits.begin(), digits.end(), IsDigit);
    StatusCode = numeric ? std::stoi(digits) : 0;
    StatusText = line.size() > 13 ? line.substr(13) : std::string();
    return numeric ? Status::Numeric : Status::NotNumeric;
}

bool T_HTTP::Unsendable(std::string_view method) const {
    auto breaks = [](std::string_view text) {
        return text.find_first_of("\r\n") != std::string_view::npos;
    };
    return breaks(RequestPath) || (secure_ && breaks(originHost_)) || breaks(Sender) ||
           breaks(Reference) || breaks(Agent) || breaks(Authorization) ||
           (method == "POST" && breaks(ContentTypePost));
}

bool T_HTTP::Refuse(std::string_view method) {
    if (!Unsendable(method)) return false;
    ErrorCode = ecProtocol;
    Content.Clear();
    return true;
}

void T_HTTP::SendRequest(std::string_view method, std::string_view version) {
    std::string line;
    line.append(method).append(" ").append(RequestPath.empty() ? "/" : RequestPath);
    line.append(" HTTP/").append(version);
    SendCommand(line);
    if (secure_) {
        std::string host = "Host: " + originHost_;
        // For port 8443 the line becomes "Host: example.org:8443"; 443 is left out as the default.
        if (originPort_ != kHttpsPort) host += ":" + std::to_string(originPort_);
        SendCommand(host);
    }
    if (!Sender.empty()) SendCommand("From: " + Sender);
    if (!Reference.empty()) SendCommand("Referer: " + Reference);
    if (!Agent.empty()) SendCommand("User-Agent: " + Agent);
    if (NoCache) SendCommand("Pragma: no-cache");
    if (method == "POST") {
        // Announces the whole of Content, so the caller must send exactly that after the blank
        // line.
        SendCommand("Content-Length: " + std::to_string(Content.Size()));
        if (!ContentTypePost.empty()) SendCommand("Content-Type: " + ContentTypePost);
    }
    // The credentials are the proxy's: a search engine never gets to see them, and inside
    // a tunnel the engine is all that listens.
    if (!Authorization.empty() && !Proxy.empty() && !secure_) {
        SendCommand("Proxy-Authorization: " + Authorization);
    }
    SendCommand("");
}

std::string T_HTTP::PageAddress() const {
    const std::string url = SplitUrl(URL).protocol.empty() ? "http://" + URL : URL;
    return redirect_.empty() ? url : ResolveReference(url, redirect_);
}

void T_HTTP::ReadHeaders() {
    headerBytes_ = 0;
    AuthenticateHeaders.clear();
    ContentType.clear();
    ContentLength = 0;
    bool followLocation = true;
    for (;;) {
        const std::optional<std::string> line = ReadLine();
        if (!line || line->empty()) return;

        if (const Status status = TakeStatusLine(*line); status != Status::NoStatusLine) {
            if (status == Status::NotNumeric) {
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
            UrlParts to = SplitUrl(value);
            // An https engine stays on TLS: a redirect to anything else would hand the
            // request (and the answer) to whoever sits on the path.
            if (secure_ && !IsHttps(to.protocol)) continue;
            if (headExchange_) redirect_ = value;
            secure_ = IsHttps(to.protocol);
            if (secure_) {
                AimSecure(to);
            } else if (!Proxy.empty()) {
                RequestPath = value;
            } else {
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
    std::optional<FileReplacement> file;
    if (!BodyPath.empty()) {
        file.emplace(BodyPath);
    } else if (ContentLength > 0) {
        // Content-Length only hints at the size: a lying server gets no more than the limit.
        Content.Reserve(std::min<size_t>(ContentLength, kMaxBody));
    }
    size_t received = 0;
    while (!AtEnd() && !Stopping()) {
        const long n = Receive(ReceiveBuffer(), kReceiveBufferSize);
        if (n <= 0 || !(keepChunkAfterAbort || !Stopping())) continue;
        const size_t take = std::min(static_cast<size_t>(n), kMaxBody - received);
        const std::string_view chunk(ReceiveBuffer(), take);
        if (file) {
            file->Write(chunk);
        } else {
            // Grown in powers of two up to the limit, which is one: a body never takes room
            // past the limit, nor more than it holds and as much again.
            if (Content.Size() + take > Content.Capacity())
                Content.Reserve(std::min(std::bit_ceil(Content.Size() + take), kMaxBody));
            Content.Write(chunk);
        }
        received += take;
        if (take < static_cast<size_t>(n)) {
            BodyCut = true;
            break;
        }
    }
    Content.Rewind();
    if (file) {
        BodyInFile = true;
        BodyWritten = file->Commit();
    }
    // Most servers end TLS without close_notify, which is harmless once the announced length
    // is there; short of it, the page may have been cut on its way.
    if (secure_ && tlsCut_ && !BodyCut && !Stopping() && ErrorCode == ecNone &&
        received < static_cast<size_t>(ContentLength)) {
        ErrorCode = ecSocket;
        TlsFailure = kTlsEndedEarly;
    }
}

void T_HTTP::Failed() noexcept {
    // An exception skips the normal reset, and a flag left on would make a later POST forgive a
    // 405.
    headExchange_ = false;
    Logout();
    if (ErrorCode == ecNone) ErrorCode = ecSocket;
}

void T_HTTP::GetExchange() {
    if (Refuse("GET")) return;
    OpenExchange();
    SendRequest("GET", "1.0");
    ReadHeaders();
    ReceiveBody(true);
    Logout();
}

struct T_HTTP::EarlyExchange {
    T_HTTP http;
    Target aim;  // where the HEAD went too
    std::mutex guard;
    bool counted = false;           // its receives are the request's and go to OnTrace
    std::vector<std::string> held;  // the counts of its receives until then
    std::thread thread;

    ~EarlyExchange() {
        if (!thread.joinable()) return;
        http.Cancel();
        thread.join();
    }
};

std::unique_ptr<T_HTTP::EarlyExchange> T_HTTP::StartEarlyGet() {
    auto early = std::make_unique<EarlyExchange>();
    T_HTTP& get = early->http;
    get.URL = URL;
    get.Proxy = Proxy;
    get.ProxyPortText = ProxyPortText;
    get.Sender = Sender;
    get.Reference = Reference;
    get.Agent = Agent;
    get.NoCache = NoCache;
    get.Authorization = Authorization;
    get.LookUp = LookUp;
    get.BodyPath = BodyPath;
    get.SetTarget(false);
    early->aim = CurrentTarget();
    EarlyExchange* e = early.get();
    get.OnTrace = [this, e](const std::string& count, TTraceLevel level) {
        std::lock_guard lock(e->guard);
        if (!OnTrace) return;
        if (e->counted) return OnTrace(count, level);
        e->held.push_back(count);
        // A sign of life for the silence time-out, which counts no byte.
        OnTrace("1", level);
    };
    get.OnArrival = [this] {
        if (OnArrival) OnArrival();
    };
    CancelAlso(&get);
    early->thread = std::thread([&get] {
        try {
            get.GetExchange();
        } catch (...) {
            get.Failed();
        }
    });
    return early;
}

bool T_HTTP::SettleEarlyGet(EarlyExchange& early) {
    const bool take = ErrorCode == ecNone && !Stopping() && CurrentTarget() == early.aim;
    std::vector<std::string> held;
    {
        std::lock_guard lock(early.guard);
        early.counted = take;
        held.swap(early.held);
    }
    if (!take) early.http.Cancel();
    early.thread.join();
    CancelAlso(nullptr);
    if (!take) return false;
    if (OnTrace)
        for (const std::string& count : held) OnTrace(count, kTraceReceived);
    T_HTTP& get = early.http;
    Content = std::move(get.Content);
    ErrorCode = get.ErrorCode.load();
    BodyCut = get.BodyCut;
    BodyInFile = get.BodyInFile;
    BodyWritten = std::move(get.BodyWritten);
    TlsFailure = std::move(get.TlsFailure);
    StatusCode = get.StatusCode;
    StatusText = std::move(get.StatusText);
    ContentLength = get.ContentLength;
    ContentType = std::move(get.ContentType);
    AuthenticateHeaders = std::move(get.AuthenticateHeaders);
    // A "location" of the GET's answer is recorded, not followed.
    Hostname = std::move(get.Hostname);
    Port = get.Port;
    RequestPath = std::move(get.RequestPath);
    secure_ = get.secure_;
    originHost_ = std::move(get.originHost_);
    originPort_ = get.originPort_;
    return true;
}

void T_HTTP::Action() noexcept {
    std::unique_ptr<EarlyExchange> early;
    try {
        Abort = false;
        ErrorCode = ecNone;
        BodyCut = false;
        BodyInFile = false;
        TlsFailure.clear();
        ConnectFailed = ConnectFailure::None;
        // What a stopped request leaves must not be the previous answer.
        Content.Clear();
        SetTarget(false);
        if (Stopping()) return;

        if (Refuse("HEAD")) return;
        if (EarlyGet) early = StartEarlyGet();
        headExchange_ = true;
        OpenExchange();
        SendRequest("HEAD", "1.0");
        ReadHeaders();
        Logout();
        headExchange_ = false;
        if (early) {
            const bool taken = SettleEarlyGet(*early);
            early.reset();
            if (taken) return;
        }
        GetExchange();
    } catch (...) {
        Failed();
        if (early) SettleEarlyGet(*early);  // dropped: the request failed
    }
}

void T_HTTP::Post() noexcept {
    try {
        Abort = false;
        ErrorCode = ecNone;
        BodyCut = false;
        BodyInFile = false;
        TlsFailure.clear();
        ConnectFailed = ConnectFailure::None;
        SetTarget(true);
        if (Refuse("POST")) return;
        OpenExchange();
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
