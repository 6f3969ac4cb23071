#pragma once
// The real HTTP peers of the client tests, each in its own temporary folder on a free port:
// Python's http.server (HTTP/1.0), nginx (HTTP/1.1) and tinyproxy (a forward proxy).
#include <random>
#include <string>

#include "support/net/peer_process.h"

namespace findlark::test {

// A page of numbered hit lines, exactly `size` bytes long.
inline std::string PageOf(size_t size) {
    std::string page = "<html><body>\r\n";
    for (size_t i = 0; page.size() < size; ++i) page += "<P>hit " + std::to_string(i) + "</P>\r\n";
    page.resize(size);
    return page;
}

// ASCII letters in lower case, as header names are compared.
inline std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

inline std::string RandomToken() {
    std::random_device rd;
    return "ready-" + std::to_string(rd()) + "-" + std::to_string(rd());
}

// Serves the folder root/ of `dir`; the readiness probe fetches a file only this instance has.
class StaticOrigin {
  public:
    explicit StaticOrigin(const TempDir& dir) : dir_(dir), token_(RandomToken()) {
        dir_.Write("root/" + token_ + ".txt", token_);
    }
    uint16_t Port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::string Log() const { return process_.Log(); }

  protected:
    template <typename ArgvFor>
    bool StartOnFreePort(const std::string& logName, ArgvFor argvFor) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            port_ = FreePort();
            const std::vector<std::string> argv = argvFor(port_);
            const auto ready = [this] {
                return RawExchange(port_, "GET /" + token_ + ".txt HTTP/1.0\r\n\r\n")
                           .find(token_) != std::string::npos;
            };
            if (process_.Start(argv, dir_ / logName, ready)) return true;
        }
        return false;
    }

    const TempDir& dir_;
    std::string token_;
    uint16_t port_ = 0;
    PeerProcess process_;
};

class PythonOrigin : public StaticOrigin {
  public:
    using StaticOrigin::StaticOrigin;
    static std::optional<std::string> Program() { return FindProgram("python3"); }
    bool Start() {
        const std::string python = *Program();
        return StartOnFreePort("python.log", [&](uint16_t port) {
            return std::vector<std::string>{
                python,   "-m",        "http.server", std::to_string(port),
                "--bind", "127.0.0.1", "--directory", dir_ / "root"};
        });
    }
};

class NginxOrigin : public StaticOrigin {
  public:
    using StaticOrigin::StaticOrigin;
    static std::optional<std::string> Program() { return FindProgram("nginx"); }
    // `locations` is pasted into the server block; "@PORT@" in it stands for the port, and
    // "@TLSPORT@" for a second free port (TlsPort), for a TLS listener.
    bool Start(const std::string& locations = "") {
        const std::string nginx = *Program();
        return StartOnFreePort("nginx.log", [&](uint16_t port) {
            std::string extra = locations;
            for (size_t at; (at = extra.find("@PORT@")) != std::string::npos;) {
                extra.replace(at, 6, std::to_string(port));
            }
            tlsPort_ = FreePort();
            for (size_t at; (at = extra.find("@TLSPORT@")) != std::string::npos;) {
                extra.replace(at, 9, std::to_string(tlsPort_));
            }
            const std::string d = dir_.Path().string();
            // As root the workers would otherwise drop to an account that cannot read the
            // private temporary folder.
            const std::string user = RunningAsRoot() ? "user root;\n" : "";
            dir_.Write("nginx.conf", user + "worker_processes 1;\npid " + d +
                                         "/nginx.pid;\nerror_log " + d +
                                         "/error.log;\nevents { worker_connections 64; }\nhttp {\n"
                                         "  access_log " +
                                         d +
                                         "/access.log;\n"
                                         "  client_body_temp_path " +
                                         d +
                                         "/body;\n"
                                         "  proxy_temp_path " +
                                         d +
                                         "/proxy;\n"
                                         "  fastcgi_temp_path " +
                                         d +
                                         "/fastcgi;\n"
                                         "  uwsgi_temp_path " +
                                         d +
                                         "/uwsgi;\n"
                                         "  scgi_temp_path " +
                                         d +
                                         "/scgi;\n"
                                         "  types { text/html html; text/plain txt; }\n"
                                         "  default_type application/octet-stream;\n"
                                         "  server {\n    listen 127.0.0.1:" +
                                         std::to_string(port) +
                                         ";\n"
                                         "    root " +
                                         d + "/root;\n" + extra + "  }\n}\n");
            return std::vector<std::string>{
                nginx, "-p",         d, "-e", d + "/error.log", "-c", d + "/nginx.conf",
                "-g",  "daemon off;"};
        });
    }
    // Serves the same folder over TLS with the given certificate as well.
    bool StartWithTls(const std::string& certificate, const std::string& key,
                      const std::string& locations = "") {
        return Start("    listen 127.0.0.1:@TLSPORT@ ssl;\n    ssl_certificate " + certificate +
                     ";\n    ssl_certificate_key " + key + ";\n" + locations);
    }
    uint16_t TlsPort() const { return tlsPort_; }
    std::string HttpsUrl(const std::string& host, const std::string& path) const {
        return "https://" + host + ":" + std::to_string(tlsPort_) + path;
    }

  private:
    uint16_t tlsPort_ = 0;
};

// A forward proxy, with Basic credentials unless the user is empty. The readiness probe
// goes through it to a tiny origin of its own.
class Tinyproxy {
  public:
    Tinyproxy(const TempDir& dir, std::string user, std::string password)
        : dir_(dir), user_(std::move(user)), password_(std::move(password)) {}
    static std::optional<std::string> Program() { return FindProgram("tinyproxy"); }
    uint16_t Port() const { return port_; }
    std::string Log() const { return process_.Log() + ReadAll(dir_ / "tinyproxy.log"); }

    // probeUrl must answer with a body holding probeToken; probeAuthorization is the
    // "Basic ..." value that opens the proxy. A connectPort other than 0 is the one port
    // that CONNECT may open tunnels to.
    bool Start(const std::string& probeUrl, const std::string& probeToken,
               const std::string& probeAuthorization, uint16_t connectPort = 0) {
        const std::string tinyproxy = *Program();
        const std::string d = dir_.Path().string();
        for (int attempt = 0; attempt < 5; ++attempt) {
            port_ = FreePort();
            const std::string account = RunningAsRoot() ? "User root\nGroup root\n" : "";
            dir_.Write(
                "tinyproxy.conf",
                account + "Port " + std::to_string(port_) + "\nListen 127.0.0.1\n" +
                    "Timeout 30\nPidFile \"" + d + "/tinyproxy.pid\"\nLogFile \"" + d +
                    "/tinyproxy.log\"\nLogLevel Info\nMaxClients 20\n" +
                    (user_.empty() ? "" : "BasicAuth " + user_ + " " + password_ + "\n") +
                    (connectPort ? "ConnectPort " + std::to_string(connectPort) + "\n" : ""));
            const std::string credentials =
                probeAuthorization.empty() ? ""
                                           : "Proxy-Authorization: " + probeAuthorization + "\r\n";
            const auto ready = [&] {
                return RawExchange(port_,
                                   "GET " + probeUrl + " HTTP/1.0\r\n" + credentials + "\r\n")
                           .find(probeToken) != std::string::npos;
            };
            if (process_.Start({tinyproxy, "-d", "-c", dir_ / "tinyproxy.conf"},
                               dir_ / "tinyproxy.out", ready)) {
                return true;
            }
        }
        return false;
    }

  private:
    const TempDir& dir_;
    std::string user_;
    std::string password_;
    uint16_t port_ = 0;
    PeerProcess process_;
};

}  // namespace findlark::test
