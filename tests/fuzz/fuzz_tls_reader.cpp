// The TLS reader on any answer a server may send after a good handshake: records of data,
// bytes of its own between them (forged or broken records), a flipped byte in a record, a
// renegotiation or key update, close_notify or a plain end. Client and server talk over a
// pair of memory BIOs in this process; the server plays the input whenever the client waits
// for bytes. What the client reads must be a prefix of what the server wrote, and all of
// it when the server ended with close_notify and sent nothing forged.
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/net/tls.h"

using namespace findlark;

namespace {

// A key and a self-signed certificate for "localhost", made once and trusted alone.
struct Server {
    Server() {
        // OpenSSL's own defaults, not the machine's settings: the fastest key exchange keeps
        // a handshake per input cheap.
        ::setenv("OPENSSL_CONF", "/dev/null", 1);
        key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
        X509* cert = X509_new();
        if (key == nullptr || cert == nullptr) std::abort();
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 86400L * 365);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        X509V3_CTX v3;
        X509V3_set_ctx_nodb(&v3);
        X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
        for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "DNS:localhost"},
                                         std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
            if (ext == nullptr) std::abort();
            X509_add_ext(cert, ext, -1);
            X509_EXTENSION_free(ext);
        }
        if (X509_sign(cert, key, nullptr) == 0) std::abort();

        char path[] = "/tmp/fuzz_tls_reader_XXXXXX";
        const int fd = ::mkstemp(path);
        FILE* out = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
        if (out == nullptr || PEM_write_X509(out, cert) != 1) std::abort();
        std::fclose(out);
        // Read when the client's context is made, on the first handshake; the file can go then.
        ::setenv("SSL_CERT_FILE", path, 1);
        ::setenv("SSL_CERT_DIR", "/nonexistent", 1);
        trustFile = path;

        ctx = SSL_CTX_new(TLS_server_method());
        if (ctx == nullptr || SSL_CTX_use_certificate(ctx, cert) != 1 ||
            SSL_CTX_use_PrivateKey(ctx, key) != 1 || SSL_CTX_set1_groups_list(ctx, "X25519") != 1)
            std::abort();
        X509_free(cert);
    }
    EVP_PKEY* key = nullptr;
    SSL_CTX* ctx = nullptr;
    std::string trustFile;
};

// One connection: the server's side and the input it plays.
struct Exchange {
    SSL* server = nullptr;
    BIO* toServer = nullptr;  // the client's bytes; read by the server
    BIO* toClient = nullptr;  // the server's bytes; read by the client
    const uint8_t* input = nullptr;
    size_t left = 0;
    bool ended = false;
    bool forged = false;  // bytes not written by the server's TLS went to the client
    std::string sent;     // application data the server's TLS took

    uint8_t Take() {
        if (left == 0) return 0;
        --left;
        return *input++;
    }

    // One step of the server: the handshake until it is done, then one piece of the input.
    void Step() {
        char scratch[4096];
        size_t n = 0;
        if (!SSL_is_init_finished(server)) {
            SSL_do_handshake(server);
            ERR_clear_error();
            return;
        }
        // Whatever the client said (alerts, handshake messages) is taken in first.
        while (SSL_read_ex(server, scratch, sizeof scratch, &n) == 1) {
        }
        ERR_clear_error();
        if (left == 0) {
            ended = true;
            return;
        }
        const uint8_t op = Take();
        const size_t length = Take();
        std::string bytes;
        for (size_t i = 0; i < length && left > 0; ++i) bytes += static_cast<char>(Take());
        switch (op % 6) {
            case 0:
            case 1:  // data, the most common answer
                if (!bytes.empty() && SSL_write_ex(server, bytes.data(), bytes.size(), &n) == 1)
                    sent.append(bytes, 0, n);
                break;
            case 2:  // bytes of its own on the wire
                BIO_write(toClient, bytes.data(), static_cast<int>(bytes.size()));
                forged = forged || !bytes.empty();
                break;
            case 3: {  // a record with one byte flipped
                char* data = nullptr;
                const long before = BIO_get_mem_data(toClient, &data);
                if (SSL_write_ex(server, bytes.data(), bytes.size(), &n) == 1 && n > 0) {
                    sent.append(bytes, 0, n);
                    const long after = BIO_get_mem_data(toClient, &data);
                    if (after > before) {
                        data[before + static_cast<long>(length) % (after - before)] ^= 0x55;
                        forged = true;
                    }
                }
                break;
            }
            case 4:  // a new handshake (TLS 1.2) or new keys (TLS 1.3)
                if (SSL_version(server) == TLS1_3_VERSION)
                    SSL_key_update(server, SSL_KEY_UPDATE_REQUESTED);
                else
                    SSL_renegotiate(server);
                SSL_do_handshake(server);
                break;
            case 5:  // the end: close_notify, or none
                if (length % 2 == 0) SSL_shutdown(server);
                ended = true;
                left = 0;
                break;
        }
        ERR_clear_error();
    }
};

Exchange& ExchangeOf(BIO* bio) { return *static_cast<Exchange*>(BIO_get_data(bio)); }

// The client's transport: a blocking socket as the reader sees it. A read with nothing
// waiting lets the server play on; once it has ended, the connection is over.
int TransportRead(BIO* bio, char* data, int size) {
    Exchange& x = ExchangeOf(bio);
    for (int steps = 0; BIO_ctrl_pending(x.toClient) == 0 && !x.ended && steps < 64; ++steps)
        x.Step();
    const int n = BIO_read(x.toClient, data, size);
    return n > 0 ? n : 0;
}

int TransportWrite(BIO* bio, const char* data, int length) {
    return BIO_write(ExchangeOf(bio).toServer, data, length);
}

long TransportCtrl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

BIO_METHOD* TransportMethod() {
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "fuzz transport");
        BIO_meth_set_read(m, TransportRead);
        BIO_meth_set_write(m, TransportWrite);
        BIO_meth_set_ctrl(m, TransportCtrl);
        return m;
    }();
    return method;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Server shared;
    if (size < 2) return 0;
    Exchange x;
    x.server = SSL_new(shared.ctx);
    // The first byte picks the version: a renegotiation exists in 1.2 only.
    SSL_set_max_proto_version(x.server, (data[0] & 1) ? TLS1_2_VERSION : TLS1_3_VERSION);
    x.toServer = BIO_new(BIO_s_mem());
    x.toClient = BIO_new(BIO_s_mem());
    BIO_set_mem_eof_return(x.toServer, -1);
    BIO_set_mem_eof_return(x.toClient, -1);
    SSL_set_bio(x.server, x.toServer, x.toClient);
    SSL_set_accept_state(x.server);
    x.input = data + 1;
    x.left = size - 1;

    BIO* transport = BIO_new(TransportMethod());
    BIO_set_data(transport, &x);
    BIO_set_init(transport, 1);

    TlsStream client;
    if (!client.Handshake(transport, "localhost")) std::abort();          // the server is good
    static const bool trusted = ::unlink(shared.trustFile.c_str()) == 0;  // the context has it
    (void)trusted;
    std::string received;
    long n;
    char buffer[700];
    for (size_t round = 0; (n = client.Read(buffer, 1 + round % sizeof buffer)) > 0; ++round)
        received.append(buffer, static_cast<size_t>(n));

    if (received.size() > x.sent.size() || x.sent.compare(0, received.size(), received) != 0)
        std::abort();                                             // bytes the server never sent
    if (n == 0 && !x.forged && received != x.sent) std::abort();  // a clean end lost data
    SSL_free(x.server);
    return 0;
}
