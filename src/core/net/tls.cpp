/*
 * Runs a client TLS session over a blocking socket through a custom BIO. Handshake wraps the
 * socket in such a BIO, hands it to the overload that takes a transport, and that one sets the
 * expected host name before connecting. Read and Write then go through OpenSSL, which calls back
 * into SocketBio for the raw bytes. A null ssl_ means no session: a failed handshake leaves it so,
 * and Read and Write answer -1 until another succeeds.
 */
#include "core/net/tls.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "core/platform/socket.h"
#include "core/platform/trust_store.h"

namespace findlark {

// OpenSSL's own socket BIO writes with write(), which raises SIGPIPE when the peer has gone;
// this one sends as the plain connection does, and tells its stream of every byte that
// comes in.
struct SocketBio {
    static TlsStream& StreamOf(BIO* bio) { return *static_cast<TlsStream*>(BIO_get_data(bio)); }

    static int Write(BIO* bio, const char* data, int length) {
        // With no retry flag set, a failed send or receive counts as final instead of asking the
        // caller to try again, which fits a blocking socket.
        BIO_clear_retry_flags(bio);
        return static_cast<int>(SendSome(StreamOf(bio).fd_, data, static_cast<size_t>(length)));
    }

    static int Read(BIO* bio, char* data, int size) {
        BIO_clear_retry_flags(bio);
        TlsStream& stream = StreamOf(bio);
        const auto n = ReceiveSome(stream.fd_, data, static_cast<size_t>(size));
        // Counts raw TLS bytes, those of the handshake included, not the plain text Read returns.
        // It runs inside an OpenSSL call, so the callback must not use the stream.
        if (n > 0 && stream.OnArrival) stream.OnArrival(static_cast<size_t>(n));
        return static_cast<int>(n);
    }

    // OpenSSL flushes the BIO after its handshake messages and takes 0 for a failure; nothing is
    // buffered here, so the answer is 1.
    static long Ctrl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }
};

namespace {

// The one context of the process and the socket BIO type; safe to share between threads.
struct Context {
    Context() {
        ctx = SSL_CTX_new(TLS_client_method());
        socket = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "findlark socket");
        if (ctx == nullptr || socket == nullptr) return;
        SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
        // A server that asks for handshake after handshake keeps a client busy for nothing.
        SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION);
        // Without this a client finishes the handshake even when the chain does not verify.
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
        LoadTrustStore(ctx);
        BIO_meth_set_write(socket, SocketBio::Write);
        BIO_meth_set_read(socket, SocketBio::Read);
        BIO_meth_set_ctrl(socket, SocketBio::Ctrl);
    }
    ~Context() {
        SSL_CTX_free(ctx);
        BIO_meth_free(socket);
    }
    SSL_CTX* ctx = nullptr;
    BIO_METHOD* socket = nullptr;
};

const Context& SharedContext() {
    static const Context context;
    return context;
}

bool IsDottedAddress(const std::string& host) { return ParseDottedAddress(host).has_value(); }

}  // namespace

// Frees the BIO along with the session but leaves the socket open, as the BIO type has no destroy
// callback; closing fd_ is up to its owner.
TlsStream::~TlsStream() { SSL_free(ssl_); }

bool TlsStream::Handshake(NativeSocket fd, const std::string& host) {
    const Context& context = SharedContext();
    BIO* bio = context.socket != nullptr ? BIO_new(context.socket) : nullptr;
    if (bio != nullptr) {
        fd_ = fd;
        // The BIO keeps a bare pointer to this stream, so the stream must stay where it is while
        // the session lives.
        BIO_set_data(bio, this);
        BIO_set_init(bio, 1);
    }
    return Handshake(bio, host);
}

bool TlsStream::Handshake(BIO* transport, const std::string& host) {
    const Context& context = SharedContext();
    ERR_clear_error();
    SSL_free(ssl_);
    ssl_ = context.ctx != nullptr && transport != nullptr ? SSL_new(context.ctx) : nullptr;
    if (ssl_ == nullptr) {
        // No session has taken the transport over yet, so it is freed here; after SSL_set_bio,
        // SSL_free does that.
        BIO_free(transport);
        failure_ = "no TLS context";
        ERR_clear_error();
        return false;
    }
    SSL_set_bio(ssl_, transport, transport);

    // A certificate names an address in its own field; SNI carries host names only.
    const bool named = IsDottedAddress(host)
                           ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), host.c_str()) == 1
                           : SSL_set_tlsext_host_name(ssl_, host.c_str()) == 1 &&
                                 SSL_set1_host(ssl_, host.c_str()) == 1;
    const int result = named ? SSL_connect(ssl_) : -1;
    // Saved at once, before the calls below can overwrite it.
    const int savedErrno = LastSocketError();
    if (result == 1) return true;

    // From the most telling reason to the least: a failed verification also leaves a general entry
    // in the error queue, but its own text says what was wrong with the certificate.
    const long verified = SSL_get_verify_result(ssl_);
    const unsigned long error = ERR_peek_last_error();
    if (!named) {
        failure_ = "unusable host name";
    } else if (verified != X509_V_OK) {
        failure_ = X509_verify_cert_error_string(verified);
    } else if (error != 0 && ERR_reason_error_string(error) != nullptr) {
        failure_ = ERR_reason_error_string(error);
    } else if (SSL_get_error(ssl_, result) == SSL_ERROR_SYSCALL && savedErrno != 0) {
        failure_ = SocketErrorText(savedErrno);
    } else {
        failure_ = "connection closed during the TLS handshake";
    }
    ERR_clear_error();
    SSL_free(ssl_);
    ssl_ = nullptr;
    return false;
}

long TlsStream::Read(char* buffer, size_t size) {
    if (ssl_ == nullptr) return -1;
    size_t n = 0;
    const int result = SSL_read_ex(ssl_, buffer, size, &n);
    if (result == 1) return static_cast<long>(n);
    // SSL_get_error also looks at the thread's error queue, so the queue is emptied only
    // afterwards, and then left clean for the next call.
    const int error = SSL_get_error(ssl_, result);
    ERR_clear_error();
    return error == SSL_ERROR_ZERO_RETURN ? 0 : -1;
}

long TlsStream::Write(const char* bytes, size_t length) {
    if (ssl_ == nullptr) return -1;
    size_t n = 0;
    if (SSL_write_ex(ssl_, bytes, length, &n) == 1) return static_cast<long>(n);
    ERR_clear_error();
    return -1;
}

}  // namespace findlark
