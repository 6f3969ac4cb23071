#pragma once
// TLS over a connected socket (OpenSSL), with the same byte-stream calls as the plain socket.
// One context per process, made on first use, verifies against the system's trust store
// (OpenSSL's default paths, so SSL_CERT_FILE and SSL_CERT_DIR apply).
#include <cstddef>
#include <functional>
#include <string>

#include "core/platform/socket.h"

struct bio_st;
struct ssl_st;

namespace findlark {

class TlsStream {
  public:
    TlsStream() = default;
    ~TlsStream();
    TlsStream(const TlsStream&) = delete;
    TlsStream& operator=(const TlsStream&) = delete;

    // Runs the handshake on the blocking socket fd, checking the certificate chain and that
    // it names host (a host name or a dotted IPv4 address; SNI only for a name). False when
    // it fails; Failure() then tells why. Shutting fd down from another thread ends it.
    bool Handshake(NativeSocket fd, const std::string& host);
    // The same over a transport of the caller's (memory BIOs in the fuzz target), which the
    // stream takes over; it must behave like a blocking socket.
    bool Handshake(bio_st* transport, const std::string& host);
    const std::string& Failure() const { return failure_; }

    // As recv and send on a blocking socket: bytes moved, 0 at the end (the peer's
    // close_notify), negative on failure or on an end without close_notify.
    long Read(char* buffer, size_t size);
    long Write(const char* bytes, size_t length);

    // Called with their number whenever bytes come in on the socket, also in the middle of a
    // record: the sign of life that the silence time-out goes by.
    std::function<void(size_t)> OnArrival;

  private:
    friend struct SocketBio;

    ssl_st* ssl_ = nullptr;
    NativeSocket fd_ = kNoSocket;
    std::string failure_;
};

}  // namespace findlark
