#pragma once
// TLS test peers: certificates made with the openssl command for this process, and a
// scripted TLS server that records SNI and the request bytes after decryption.
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/net/capture_server.h"
#include "support/net/peer_process.h"

namespace findlark::test {

// Runs a program to its end with its output going to logPath; true when it exited with 0.
inline bool RunToEnd(const std::vector<std::string>& argv, const std::string& logPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    int status = -1;
    const bool ran = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0 &&
                     ::waitpid(pid, &status, 0) == pid;
    posix_spawn_file_actions_destroy(&actions);
    return ran && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A certificate authority that the process trusts (through SSL_CERT_FILE, set before the
// first TLS use) and server certificates for 127.0.0.1 and "localhost": good, expired, for
// another host name, and signed by an authority nobody trusts. Made once per process.
class TestCertificates {
  public:
    static const TestCertificates& Shared() {
        static const TestCertificates certificates;
        return certificates;
    }

    std::string Key() const { return dir_ / "server.key"; }
    std::string Authority() const { return dir_ / "ca.pem"; }
    std::string Good() const { return dir_ / "good.pem"; }
    std::string Expired() const { return dir_ / "expired.pem"; }
    std::string OtherHost() const { return dir_ / "otherhost.pem"; }
    std::string UnknownAuthority() const { return dir_ / "unknown.pem"; }

  private:
    TestCertificates() {
        const std::string openssl = FindProgram("openssl").value_or("openssl");
        const std::string log = dir_ / "openssl.log";
        auto run = [&](std::vector<std::string> argv) {
            argv.insert(argv.begin(), openssl);
            if (!RunToEnd(argv, log)) throw std::runtime_error("openssl failed: " + ReadAll(log));
        };
        const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                                             "-nodes"};
        auto makeAuthority = [&](const std::string& name) {
            std::vector<std::string> argv = {"req", "-x509"};
            argv.insert(argv.end(), ec.begin(), ec.end());
            argv.insert(argv.end(),
                        {"-keyout", dir_ / (name + ".key"), "-out", dir_ / (name + ".pem"), "-days",
                         "2", "-subj", "/CN=Findlark test " + name, "-addext",
                         "basicConstraints=critical,CA:TRUE", "-addext",
                         "keyUsage=critical,keyCertSign,cRLSign"});
            run(argv);
        };
        makeAuthority("ca");
        makeAuthority("otherca");
        std::vector<std::string> request = {"req"};
        request.insert(request.end(), ec.begin(), ec.end());
        request.insert(request.end(),
                       {"-keyout", Key(), "-out", dir_ / "server.csr", "-subj", "/CN=localhost"});
        run(request);
        auto sign = [&](const std::string& name, const std::string& authority,
                        const std::string& days, const std::string& names) {
            dir_.Write(name + ".ext",
                       "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"
                       "subjectAltName=" +
                           names + "\n");
            run({"x509", "-req", "-in", dir_ / "server.csr", "-CA", dir_ / (authority + ".pem"),
                 "-CAkey", dir_ / (authority + ".key"), "-CAcreateserial", "-days", days,
                 "-extfile", dir_ / (name + ".ext"), "-out", dir_ / (name + ".pem")});
        };
        const std::string local = "DNS:localhost,IP:127.0.0.1";
        sign("good", "ca", "2", local);
        sign("expired", "ca", "-1", local);
        sign("otherhost", "ca", "2", "DNS:other.example");
        sign("unknown", "otherca", "2", local);
        ::setenv("SSL_CERT_FILE", Authority().c_str(), 1);
        // The server side writes with write(); a client that went away must not end the test.
        ::signal(SIGPIPE, SIG_IGN);
    }

    TempDir dir_;
};

// One accepted TLS connection, as a script sees it.
class TlsPeer {
  public:
    TlsPeer(SSL* ssl, Peer& plain) : ssl_(ssl), plain_(plain) {}
    const std::string& Request() const { return request_; }
    void Send(std::string_view bytes) {
        size_t written = 0;
        SSL_write_ex(ssl_, bytes.data(), bytes.size(), &written);
    }
    // Reads the header block and the body its Content-Length names.
    bool ReadRequest() {
        char buf[4096];
        size_t headerEnd = std::string::npos;
        size_t bodyWanted = 0;
        while (headerEnd == std::string::npos || request_.size() < headerEnd + bodyWanted) {
            size_t n = 0;
            if (SSL_read_ex(ssl_, buf, sizeof buf, &n) != 1) return false;
            request_.append(buf, n);
            if (headerEnd == std::string::npos) {
                const size_t at = request_.find("\r\n\r\n");
                if (at == std::string::npos) continue;
                headerEnd = at + 4;
                bodyWanted = Peer::ContentLengthOf(request_.substr(0, headerEnd));
            }
        }
        return true;
    }
    // Sends `bytes` as one record whose bytes go out one at a time, `pause` after each.
    void Drip(std::string_view bytes, std::chrono::milliseconds pause) {
        BIO* wire = SSL_get_wbio(ssl_);
        BIO_up_ref(wire);
        BIO* record = BIO_new(BIO_s_mem());
        SSL_set0_wbio(ssl_, record);
        size_t written = 0;
        SSL_write_ex(ssl_, bytes.data(), bytes.size(), &written);
        char* data = nullptr;
        const long size = BIO_get_mem_data(record, &data);
        const std::string raw(data, static_cast<size_t>(size));
        SSL_set0_wbio(ssl_, wire);
        plain_.Trickle(raw, pause);
    }
    // The connection ends without close_notify, as if it had been cut on its way.
    void EndWithoutCloseNotify() { SSL_set_quiet_shutdown(ssl_, 1); }
    // Asks the client for a new handshake (TLS 1.2); true when the client went through with
    // it. The client's handshake messages are taken in by a read that then waits 200 ms for
    // data that does not come.
    bool Renegotiate() {
        if (SSL_renegotiate(ssl_) != 1 || SSL_do_handshake(ssl_) != 1) return false;
        timeval shortWait{0, 200000}, usual{10, 0};
        ::setsockopt(plain_.Fd(), SOL_SOCKET, SO_RCVTIMEO, &shortWait, sizeof shortWait);
        char c;
        size_t n;
        SSL_read_ex(ssl_, &c, 1, &n);
        ::setsockopt(plain_.Fd(), SOL_SOCKET, SO_RCVTIMEO, &usual, sizeof usual);
        ERR_clear_error();
        return SSL_renegotiate_pending(ssl_) == 0;
    }
    // Waits until the client closes its side (or the 10-second receive limit passes).
    void WaitForClose() {
        char c;
        size_t n;
        while (SSL_read_ex(ssl_, &c, 1, &n) == 1) {
        }
    }

  private:
    SSL* ssl_;
    Peer& plain_;
    std::string request_;
};

// A TLS server on 127.0.0.1 with the given certificate: each connection is accepted, its
// SNI and request recorded, and then answered by the script. A `beforeTls` step runs on the
// plain connection first (a proxy's CONNECT exchange, say).
class TlsCaptureServer {
  public:
    using Script = std::function<void(TlsPeer&)>;

    TlsCaptureServer(const std::string& certificate, const std::string& key, Script script,
                     CaptureServer::Script beforeTls = nullptr)
        : ctx_(SSL_CTX_new(TLS_server_method())),
          script_(std::move(script)),
          beforeTls_(std::move(beforeTls)) {
        if (!ctx_ || SSL_CTX_use_certificate_chain_file(ctx_.get(), certificate.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx_.get(), key.c_str(), SSL_FILETYPE_PEM) != 1) {
            throw std::runtime_error("TLS capture server: cannot load the certificate");
        }
        server_ = std::make_unique<CaptureServer>([this](Peer& p) { Serve(p); }, false);
    }
    ~TlsCaptureServer() { Stop(); }

    uint16_t Port() const { return server_->Port(); }
    void Stop() { server_->Stop(); }
    // TLS 1.2 at most: the version in which a server can ask for a renegotiation.
    void LimitToTls12() { SSL_CTX_set_max_proto_version(ctx_.get(), TLS1_2_VERSION); }
    int Connections() const { return server_->Connections(); }
    // One entry per connection whose handshake succeeded.
    std::vector<std::string> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::vector<std::string> ServerNames() const {
        std::lock_guard lock(mutex_);
        return names_;
    }

  private:
    struct SslFree {
        void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
        void operator()(SSL* s) const { SSL_free(s); }
    };

    void Serve(Peer& peer) {
        timeval limit{10, 0};
        ::setsockopt(peer.Fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        if (beforeTls_) beforeTls_(peer);
        std::unique_ptr<SSL, SslFree> ssl(SSL_new(ctx_.get()));
        SSL_set_fd(ssl.get(), peer.Fd());
        if (SSL_accept(ssl.get()) != 1) {
            ERR_clear_error();
            return;
        }
        TlsPeer tls(ssl.get(), peer);
        tls.ReadRequest();
        {
            std::lock_guard lock(mutex_);
            const char* name = SSL_get_servername(ssl.get(), TLSEXT_NAMETYPE_host_name);
            names_.push_back(name ? name : "");
            requests_.push_back(tls.Request());
        }
        script_(tls);
        SSL_shutdown(ssl.get());
        ERR_clear_error();
    }

    std::unique_ptr<SSL_CTX, SslFree> ctx_;
    Script script_;
    CaptureServer::Script beforeTls_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::vector<std::string> names_;
    std::unique_ptr<CaptureServer> server_;
};

}  // namespace findlark::test
