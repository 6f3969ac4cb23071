#pragma once
// The HTTP client: T_TcpIp holds one blocking IPv4 connection, plain or TLS, and T_HTTP
// speaks HTTP/1.0 over it (https:// addresses over TLS, through a proxy in a CONNECT tunnel).
//
// Threads: a request (Action or Post) runs on one worker thread and uses the component alone;
// every field below is the worker's while a request runs and the owner's otherwise. Only
// Abort, ErrorCode, Cancel() and Cancelled() may be touched from another thread meanwhile.
// OnTrace is called on the worker thread. No exception leaves Action or Post.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/net/ip_misc.h"
#include "core/net/memory_stream.h"
#include "core/net/tls.h"
#include "core/net/transfer_error.h"
#include "core/platform/socket.h"
#include "core/text/lines.h"

namespace findlark {

// TlsFailure of an answer whose TLS connection ended short of its Content-Length without
// the server's close_notify.
inline constexpr const char* kTlsEndedEarly = "Verbindung vorzeitig beendet";

using TTraceLevel = int;
inline constexpr TTraceLevel kTraceReceived = 2;  // the only level used
// Called after each successful receive with the byte count in decimal.
using TTraceProc = std::function<void(const std::string& s, TTraceLevel level)>;

inline constexpr size_t kReceiveBufferSize = 32512;
inline constexpr size_t kReadAheadSize = 16384;

class T_TcpIp {
  public:
    T_TcpIp();
    virtual ~T_TcpIp();
    T_TcpIp(const T_TcpIp&) = delete;
    T_TcpIp& operator=(const T_TcpIp&) = delete;

    std::string Hostname;
    TTraceProc OnTrace;
    // Called on the worker thread whenever bytes come in over TLS, also inside a record that
    // is not whole yet (a plain receive is traced as it comes anyway): the silence time-out
    // counts bytes, not records.
    std::function<void()> OnArrival;
    uint16_t Port = 0;  // 0: no usable port, the connect fails
    IpV4Address IpAddress = kNoIpAddress;
    bool PeerClosed = false;
    MemoryStream Content;
    bool Connected = false;
    std::string ProxyPortText = "8080";
    // The resolver Login asks for a name that is no dotted address. It runs on a thread of its
    // own, so that a give-up ends the wait for it at once; tests put a slow one in.
    HostLookUp LookUp = LookUpHost;
    // Why the last TLS handshake of the request failed (OpenSSL's words), for the front
    // ends; empty when none failed.
    std::string TlsFailure;
    // How the last connect of the request failed; None when it did not.
    ConnectFailure ConnectFailed = ConnectFailure::None;

    // Shared with the thread that watches the request.
    std::atomic<bool> Abort{false};
    std::atomic<TransferErrorCode> ErrorCode{ecNone};

    // Any thread: gives up on the running request. Sets Abort, shuts the open socket down so
    // that a blocked connect or receive returns at once, ends the wait for a host-name
    // look-up, and keeps any further look-up or connection of this component from being made
    // until ResetCancel. The request then returns normally (without an error code of its own);
    // the caller waits for its thread after this call.
    void Cancel();
    // Owner thread, while no request runs: makes the component usable again after Cancel.
    void ResetCancel() { cancelled_ = false; }
    bool Cancelled() const { return cancelled_; }

    NativeSocket SocketHandle() const;

    // Closes the open socket, makes a new one and connects it; false (and no socket) when
    // that fails, when port is 0 or when the component was cancelled.
    virtual bool OpenAndConnect(uint16_t port, IpV4Address address);
    // A plain download: connect, receive until the peer closes, disconnect.
    virtual void Action() noexcept;
    // text followed by CR LF, in one send.
    virtual void SendCommand(std::string_view text);
    virtual void Login();
    virtual void Logout();
    virtual bool AtEnd();

    // Sends all of the bytes; the number sent, or a negative value when nothing could be
    // sent. Never traced.
    long SendData(const char* bytes, size_t length);
    // One receive of up to size bytes; the count, 0 or less when nothing came. With a null
    // buffer the bytes go to a temporary one and are dropped.
    long Receive(char* buffer, size_t size);
    // The next line without CR and LF, or nothing when the connection ended or the request
    // was aborted before a line feed. A line over kMaxHeaderLine, or one that takes the
    // header block over kMaxHeaderBlock, fails the request with ecProtocol and closes the
    // connection.
    std::optional<std::string> ReadLine();

  protected:
    char* ReceiveBuffer() { return receiveBuffer_.get(); }
    // Abort set by the watchdog, or the request given up on.
    bool Stopping() const { return Abort || cancelled_; }
    // Runs TLS over the connection Login made, checked against host; from then on the
    // byte-stream calls go through it. A failed handshake closes the connection and sets
    // ErrorCode 2 and TlsFailure (nothing when the request was given up on).
    void StartTls(const std::string& host);

    // Bytes of the current header block so far; reset where a block starts.
    size_t headerBytes_ = 0;
    // The TLS connection ended without the peer's close_notify (or broke): what came may be
    // cut short by someone on the path.
    bool tlsCut_ = false;

    // Worker thread: from now on Cancel gives up on `other` too (a second connection of the
    // same request); null ends that. Cancels it at once when this component was cancelled.
    void CancelAlso(T_TcpIp* other);

  private:
    struct PendingLookUp;

    void CloseSocket();
    // One receive from the connection, neither traced nor looked at for PeerClosed.
    long ReceiveFromPeer(char* into, size_t size);
    // LookUp on a thread of its own; nothing when the request is given up first.
    std::optional<IpV4Address> LookUpUntilCancelled(const std::string& name);

    // Guards socketHandle_ and lookUp_ between the worker (which alone sets them) and Cancel.
    mutable std::mutex socketGuard_;
    NativeSocket socketHandle_ = kNoSocket;
    std::shared_ptr<PendingLookUp> lookUp_;
    T_TcpIp* alsoCancel_ = nullptr;   // guarded by socketGuard_ too
    std::unique_ptr<TlsStream> tls_;  // the worker's alone, like the byte-stream calls
    std::atomic<bool> cancelled_{false};
    std::unique_ptr<char[]> receiveBuffer_;
    // What ReadLine received past the byte it took: a header is read a buffer at a time, not
    // a receive per byte, and the rest goes out by Receive before anything new is received.
    std::unique_ptr<char[]> readAhead_;
    size_t readAheadPos_ = 0;
    size_t readAheadEnd_ = 0;
};

class T_HTTP : public T_TcpIp {
  public:
    T_HTTP() = default;

    std::string URL;
    std::string RequestPath;
    std::string Proxy;      // host, host:port or a URL; empty: connect directly
    std::string Sender;     // "From"
    std::string Reference;  // "Referer"
    std::string Agent;      // "User-Agent"
    bool NoCache = false;
    int32_t StatusCode = 0;
    std::string StatusText;
    int32_t ContentLength = 0;
    std::string ContentType;
    // The proxy's credentials ("Basic ..."); sent only to a proxy, as Proxy-Authorization.
    std::string Authorization;
    StringList AuthenticateHeaders;
    std::string ContentTypePost = "application/x-www-form-urlencoded";
    // The last body reached kMaxBody and the rest of the answer was left unread.
    bool BodyCut = false;
    // When set, the body of an answer goes to this file as it arrives, bytes as received,
    // instead of into Content: many engines at once with big answers then cost no memory.
    // The file is written anew and put in place when the body ends (FileReplacement).
    std::string BodyPath;
    // The last body went to BodyPath (BodyWritten tells how that went); false when no body
    // was read at all, Content then holds what there is (nothing, or a POST's data).
    bool BodyInFile = false;
    FileResult BodyWritten;
    // For runs that ask engines at once: Action sends the GET at the same time as the HEAD,
    // on a connection of its own, so that an engine costs one round trip instead of two. When
    // the HEAD's answer leads nowhere else, the early GET's answer is the request's; when it
    // leads elsewhere, the early GET is closed at once, none of its bytes reach OnTrace as
    // received, and the GET goes to the new place as without it.
    bool EarlyGet = false;

    // GET of URL after a HEAD to the same place, which may redirect it once. Content holds
    // the body of the GET answer, rewound.
    void Action() noexcept override;
    // POST of Content to URL; Content then holds the body of the answer, rewound.
    void Post() noexcept;
    void LoadPostData(const MemoryStream& stream) {
        LoadPostData(std::string_view(stream.Bytes()));
    }
    void LoadPostData(std::string_view bytes);
    void SetBasicAuth(std::string_view user, std::string_view password);

    void SendRequest(std::string_view method, std::string_view version);
    void ReadHeaders();

    // The address of the last answer's page: URL (read as http:// when it names no scheme),
    // or where the HEAD answer sent the GET.
    std::string PageAddress() const;

  private:
    struct EarlyExchange;
    // Where the next exchange goes.
    struct Target {
        std::string host;
        uint16_t port;
        std::string path;
        bool secure;
        std::string originHost;
        uint16_t originPort;
        bool operator==(const Target&) const = default;
    };
    Target CurrentTarget() const {
        return {Hostname, Port, RequestPath, secure_, originHost_, originPort_};
    }

    void SetTarget(bool forPost);
    // A request line or header value holding CR or LF could forge further headers or a
    // second request: such a request is not sent at all (the caller fails it with ecProtocol).
    bool Unsendable(std::string_view method) const;
    // Not sent: fails the request with ecProtocol and no content. True when it did.
    bool Refuse(std::string_view method);
    // Where an https address leads: its host, its port or 443, and its path.
    void AimSecure(const UrlParts& to);
    // Login, then for https the tunnel through the proxy and the handshake.
    void OpenExchange();
    bool OpenTunnel();
    // Takes a "HTTP/1.0" or "HTTP/1.1" status line into StatusCode and StatusText.
    enum class Status { NoStatusLine, Numeric, NotNumeric };
    Status TakeStatusLine(const std::string& line);
    void ReceiveBody(bool keepChunkAfterAbort);
    void GetExchange();
    // The GET of the current target on a component and a thread of its own.
    std::unique_ptr<EarlyExchange> StartEarlyGet();
    // After the HEAD: takes the early GET's answer (true) or drops it.
    bool SettleEarlyGet(EarlyExchange& early);
    void Failed() noexcept;

    bool headExchange_ = false;
    std::string redirect_;  // the Location of the HEAD answer that was followed
    // The exchange runs over TLS with the origin originHost_:originPort_ (through a proxy,
    // inside a tunnel to it).
    bool secure_ = false;
    std::string originHost_;
    uint16_t originPort_ = 0;
};

}  // namespace findlark
