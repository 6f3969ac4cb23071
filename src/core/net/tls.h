#pragma once
// TLS over a connected socket (OpenSSL), with the same byte-stream calls as the plain socket.
// One context per process, made on first use, verifies against the system's trust store
// (OpenSSL's default paths, so SSL_CERT_FILE and SSL_CERT_DIR apply).
#include <cstddef>
#include <string>

#include "core/platform/socket.h"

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
    const std::string& Failure() const { return failure_; }

    // As recv and send on a blocking socket: bytes moved, 0 at the end, negative on failure.
    long Read(char* buffer, size_t size);
    long Write(const char* bytes, size_t length);

  private:
    ssl_st* ssl_ = nullptr;
    std::string failure_;
};

}  // namespace findlark
