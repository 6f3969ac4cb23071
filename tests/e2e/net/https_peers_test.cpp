// The HTTP client over TLS against nginx, a scripted TLS server and tinyproxy's CONNECT
// tunnel, with certificates this process makes and trusts.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <numeric>
#include <thread>

#include "core/net/tcpip.h"
#include "core/run/watchdog.h"
#include "support/net/capture_server.h"
#include "support/net/real_servers.h"
#include "support/net/tls_peers.h"

namespace findlark {
namespace {

using namespace std::chrono_literals;
using test::Answer;
using test::CaptureServer;
using test::Lower;
using test::NginxOrigin;
using test::PageOf;
using test::Peer;
using test::TempDir;
using test::TestCertificates;
using test::Tinyproxy;
using test::TlsCaptureServer;
using test::TlsPeer;

// Makes a script that sends the same bytes on every connection, whatever was asked. The lambda
// owns the bytes, so a caller may pass a temporary.
TlsCaptureServer::Script TlsAnswer(std::string bytes) {
    return [bytes = std::move(bytes)](TlsPeer& p) { p.Send(bytes); };
}

const TestCertificates& Certificates() { return TestCertificates::Shared(); }

// nginx with a plain and a TLS port over the same files. A TLS record carries at most 16384 bytes
// of content, so page needs at least 13 records and form at least 5, and a body is whole only if
// the client reads on across records.
class NginxTls : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!NginxOrigin::Program()) GTEST_SKIP() << "nginx is not installed";
        dir.Write("root/page.html", page);
        dir.Write("root/form.html", form);
        ASSERT_TRUE(origin.StartWithTls(
            Certificates().Good(), Certificates().Key(),
            // A static file answers a POST as nginx answers a GET of it.
            "    location = /form.html { error_page 405 =200 $uri; }\n"
            "    location = /old { return 302 https://localhost:@TLSPORT@/page.html; }\n"))
            << origin.Log();
    }
    TempDir dir;
    NginxOrigin origin{dir};
    const std::string page = PageOf(200000);
    const std::string form = PageOf(70000);
};

TEST_F(NginxTls, GetAndPostFetchWholeBodiesByNameAndByAddress) {
    // One certificate has to match a host name, an IP address and a name in mixed case. The first
    // address also has its scheme in capitals.
    for (const std::string host : {"localhost", "127.0.0.1", "LocalHost"}) {
        T_HTTP http;
        http.URL = "HTTPS://" + host + ":" + std::to_string(origin.TlsPort()) + "/page.html";
        http.Action();
        EXPECT_EQ(http.ErrorCode, ecNone) << host << " " << http.TlsFailure;
        EXPECT_EQ(http.StatusCode, 200) << host;
        EXPECT_TRUE(http.Content.Bytes() == page) << host << " " << http.Content.Size();

        // The POST reuses the object that has just fetched page, so its content must be replaced,
        // not extended.
        http.URL = origin.HttpsUrl(host, "/form.html");
        http.LoadPostData("q=meta+search");
        http.Post();
        EXPECT_EQ(http.ErrorCode, ecNone) << host << " " << http.TlsFailure;
        EXPECT_TRUE(http.Content.Bytes() == form) << host << " " << http.Content.Size();
    }
    // The log shows what the client's own fields cannot: that a HEAD came before the GET, and that
    // the POST arrived as a POST although a static file answered it.
    const std::string log = test::ReadAll(dir / "access.log");
    EXPECT_NE(log.find("\"HEAD /page.html HTTP/1.0\" 200"), std::string::npos) << log;
    EXPECT_NE(log.find("\"POST /form.html HTTP/1.0\" 200"), std::string::npos) << log;
}

TEST_F(NginxTls, AHeadRedirectFromHttpToHttpsIsFollowed) {
    T_HTTP http;
    // This is the plain port; only the Location that answers the HEAD leads to the TLS port.
    http.URL = origin.Url("/old");
    http.Action();
    EXPECT_EQ(http.ErrorCode, ecNone) << http.TlsFailure;
    EXPECT_TRUE(http.Content.Bytes() == page);
    const std::string log = test::ReadAll(dir / "access.log");
    // The GET asks for the new path, so it was sent to the redirect's target and not to /old.
    EXPECT_NE(log.find("\"GET /page.html HTTP/1.0\" 200"), std::string::npos) << log;
}

// Each kind of certificate nginx may show that must not be trusted.
struct BadCertificate {
    const char* name;
    // A pointer to the member function that gives the certificate, so that building the list of
    // cases does not yet call it.
    std::string (TestCertificates::*file)() const;
    // The host put into the address. The same certificate fails with another reason for a name
    // than for an IP address.
    const char* host;
    const char* reason;
};

// Adds nothing to the base; it exists so that TEST_P has a suite to hang the cases on. The test
// builds its own directory and server.
class NginxBadCertificate : public ::testing::TestWithParam<BadCertificate> {};

TEST_P(NginxBadCertificate, FailsTheHandshakeWith2BeforeAnyRequest) {
    if (!NginxOrigin::Program()) GTEST_SKIP() << "nginx is not installed";
    TempDir dir;
    NginxOrigin origin{dir};
    dir.Write("root/page.html", "secret page");
    // The parentheses around the .* expression are needed because a call binds more tightly. Every
    // certificate is used with the same key, so the key itself gives no cause for a failure.
    ASSERT_TRUE(origin.StartWithTls((Certificates().*GetParam().file)(), Certificates().Key()))
        << origin.Log();
    T_HTTP http;
    http.URL = origin.HttpsUrl(GetParam().host, "/page.html");
    http.Action();
    EXPECT_EQ(http.ErrorCode, ecSocket);
    EXPECT_EQ(http.TlsFailure, GetParam().reason);
    EXPECT_EQ(http.Content.Size(), 0u);
    // A POST sends no HEAD first, so this checks the handshake on the other way into the client.
    http.LoadPostData("q=x");
    http.Post();
    EXPECT_EQ(http.ErrorCode, ecSocket);
    EXPECT_EQ(http.TlsFailure, GetParam().reason);
    // The readiness probe is all that nginx logged.
    const std::string log = test::ReadAll(dir / "access.log");
    // One search covers HEAD, GET and POST, since each of them would have logged this path.
    EXPECT_EQ(log.find("page.html"), std::string::npos) << log;
}

// The lambda at the end makes the name a part of the test's name. GoogleTest wants these unique
// and without blanks, hence the joined words.
INSTANTIATE_TEST_SUITE_P(
    Kinds, NginxBadCertificate,
    ::testing::Values(BadCertificate{"Expired", &TestCertificates::Expired, "localhost",
                                     "certificate has expired"},
                      BadCertificate{"OtherHostName", &TestCertificates::OtherHost, "localhost",
                                     "hostname mismatch"},
                      BadCertificate{"OtherAddress", &TestCertificates::OtherHost, "127.0.0.1",
                                     "IP address mismatch"},
                      BadCertificate{"UnknownAuthority", &TestCertificates::UnknownAuthority,
                                     "localhost", "unable to get local issuer certificate"}),
    [](const auto& info) { return std::string(info.param.name); });

// The scripted TLS server: exact request bytes and SNI.
TEST(ScriptedTls, TheRequestCarriesAHostLineAndTheNameGoesOutAsSni) {
    // The header part is 44 bytes long: 17 for the status line, 25 for the content type and 2 for
    // the empty line. The trace counts below build on that.
    const std::string answer = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n";
    const std::string body = PageOf(100000);
    TlsCaptureServer server(Certificates().Good(), Certificates().Key(), TlsAnswer(answer + body));
    const std::string port = std::to_string(server.Port());
    for (const std::string host : {"localhost", "127.0.0.1"}) {
        T_HTTP http;
        http.URL = "https://" + host + ":" + port + "/find?q=x";
        http.Agent = "Findlark/1.0";
        http.NoCache = true;
        http.SetBasicAuth("user", "secret");  // the proxy's: never sent to an engine
        std::vector<long> traces;
        // Each trace carries the size of one receipt as text. The sums are checked before the
        // POST, whose receipts would be added to the same list.
        http.OnTrace = [&](const std::string& s, TTraceLevel level) {
            EXPECT_EQ(level, kTraceReceived);
            traces.push_back(std::stol(s));
        };
        http.Action();
        EXPECT_EQ(http.ErrorCode, ecNone) << http.TlsFailure;
        EXPECT_TRUE(http.Content.Bytes() == body);
        // Counted after decryption: each header byte alone, then the body as it came.
        EXPECT_EQ(std::accumulate(traces.begin(), traces.end(), 0L),
                  static_cast<long>(2 * answer.size() + body.size()));
        // Exactly 88 receipts of one byte, which also means that no piece of the body came as a
        // single byte.
        EXPECT_EQ(std::count(traces.begin(), traces.end(), 1L),
                  static_cast<long>(2 * answer.size()));
        EXPECT_LE(*std::max_element(traces.begin(), traces.end()),
                  static_cast<long>(kReceiveBufferSize));

        http.LoadPostData("q=x");
        http.Post();
        EXPECT_EQ(http.ErrorCode, ecNone);
    }
    server.Stop();
    const std::vector<std::string> requests = server.Requests();
    // Two hosts with a HEAD, a GET and a POST each.
    ASSERT_EQ(requests.size(), 6u);
    const std::string rest = "User-Agent: Findlark/1.0\r\nPragma: no-cache\r\n";
    // Whole requests are compared, so an additional line such as the proxy's credentials would
    // fail here, and so would another order of the lines.
    EXPECT_EQ(requests[0],
              "HEAD /find?q=x HTTP/1.0\r\nHost: localhost:" + port + "\r\n" + rest + "\r\n");
    EXPECT_EQ(requests[1],
              "GET /find?q=x HTTP/1.0\r\nHost: localhost:" + port + "\r\n" + rest + "\r\n");
    // The length 3 is that of q=x, which follows the empty line without a line end of its own.
    EXPECT_EQ(requests[2], "POST /find?q=x HTTP/1.0\r\nHost: localhost:" + port + "\r\n" + rest +
                               "Content-Length: 3\r\n"
                               "Content-Type: application/x-www-form-urlencoded\r\n\r\nq=x");
    EXPECT_EQ(requests[3],
              "HEAD /find?q=x HTTP/1.0\r\nHost: 127.0.0.1:" + port + "\r\n" + rest + "\r\n");
    const std::vector<std::string> names = server.ServerNames();
    EXPECT_EQ(names, (std::vector<std::string>{"localhost", "localhost", "localhost", "", "", ""}));
}

TEST(ScriptedTls, AnHttpsLocationSendsTheGetOverTlsToTheNewPlace) {
    const std::string body = PageOf(40000);
    TlsCaptureServer target(Certificates().Good(), Certificates().Key(),
                            TlsAnswer("HTTP/1.0 200 OK\r\n\r\n" + body));
    const std::string location =
        "https://localhost:" + std::to_string(target.Port()) + "/moved?x=1";
    // The redirect is met once over TLS and once in plain; both must end at the same TLS target.
    const std::pair<std::string, std::string> starts[] = {{"https", "https"}, {"http", "http"}};
    for (const auto& [scheme, label] : starts) {
        // Only one of the two servers is made. Both pointers stand outside the branches so that
        // the server still runs when Action is called.
        std::unique_ptr<TlsCaptureServer> tlsFirst;
        std::unique_ptr<CaptureServer> plainFirst;
        const std::string redirect = "HTTP/1.0 302 Found\r\nLocation: " + location + "\r\n\r\n";
        uint16_t port;
        if (scheme == "https") {
            tlsFirst = std::make_unique<TlsCaptureServer>(
                Certificates().Good(), Certificates().Key(), TlsAnswer(redirect));
            port = tlsFirst->Port();
        } else {
            plainFirst = std::make_unique<CaptureServer>(Answer(redirect));
            port = plainFirst->Port();
        }
        T_HTTP http;
        http.URL = scheme + "://127.0.0.1:" + std::to_string(port) + "/start";
        http.Action();
        EXPECT_EQ(http.ErrorCode, ecNone) << label << " " << http.TlsFailure;
        EXPECT_TRUE(http.Content.Bytes() == body) << label;
    }
    target.Stop();
    const std::vector<std::string> requests = target.Requests();
    // One request for each start: the target sees the GET alone, with no second HEAD before it.
    ASSERT_EQ(requests.size(), 2u);
    for (const std::string& r : requests) {
        EXPECT_EQ(r, "GET /moved?x=1 HTTP/1.0\r\nHost: localhost:" + std::to_string(target.Port()) +
                         "\r\n\r\n");
    }
}

// An https engine never goes plain: a HEAD location that is not https is not followed and
// the GET goes to the address asked, over TLS.
TEST(ScriptedTls, ALocationThatIsNotHttpsIsNotFollowed) {
    const std::string body = PageOf(3000);
    // A plain address elsewhere, a plain address with the server's own port, and a path without a
    // scheme. The last would lead to the same TLS server, but it is not followed either.
    for (const std::string location :
         {"http://127.0.0.1/moved", "http://localhost:@PORT@/moved", "/moved"}) {
        // The port is known only once the server exists, and the script needs the text before
        // that. So the script refers to this copy, which is completed below, before the first
        // request.
        std::string to = location;
        TlsCaptureServer server(Certificates().Good(), Certificates().Key(), [&](TlsPeer& p) {
            // Only the HEAD is redirected. A GET of any path gets the body, so the path has to be
            // checked in the recorded request.
            if (p.Request().rfind("HEAD ", 0) == 0)
                p.Send("HTTP/1.0 302 Found\r\nLocation: " + to + "\r\n\r\n");
            else
                p.Send("HTTP/1.0 200 OK\r\n\r\n" + body);
        });
        const std::string port = std::to_string(server.Port());
        // In the second address the mark starts at 17 and is 6 characters long; those 6 are
        // replaced by the port. The other two addresses stay as they are.
        if (const size_t at = to.find("@PORT@"); at != std::string::npos) to.replace(at, 6, port);
        T_HTTP http;
        http.URL = "https://localhost:" + port + "/start";
        http.Action();
        EXPECT_EQ(http.ErrorCode, ecNone) << location << " " << http.TlsFailure;
        EXPECT_TRUE(http.Content.Bytes() == body) << location;
        server.Stop();
        const std::vector<std::string> requests = server.Requests();
        ASSERT_EQ(requests.size(), 2u) << location;
        // The GET goes to the path first asked, on the server that sent the redirect.
        EXPECT_EQ(requests[1], "GET /start HTTP/1.0\r\nHost: localhost:" + port + "\r\n\r\n")
            << location;
    }
}

// Someone on the path can end the TCP connection; only the server can send close_notify.
TEST(ScriptedTls, AnEndWithoutCloseNotifyShortOfTheContentLengthFailsWith2) {
    // head holds additional header lines with their line ends, sent the number of body bytes, and
    // code the result expected of Action and Post alike.
    struct Case {
        const char* name;
        std::string head;
        size_t sent;
        bool closeNotify;
        TransferErrorCode code;
    };
    // Only the first case fails: 500 of 1000 bytes and no close_notify. With all 1000 bytes
    // nothing is missing, without a length nothing can be found missing, and with a close_notify
    // the server itself has declared the end, so 500 bytes are accepted.
    const Case cases[] = {
        {"cut short", "Content-Length: 1000\r\n", 500, false, ecSocket},
        {"whole", "Content-Length: 1000\r\n", 1000, false, ecNone},
        {"no length", "", 500, false, ecNone},
        {"close_notify before the length", "Content-Length: 1000\r\n", 500, true, ecNone},
    };
    for (const Case& c : cases) {
        const std::string answer =
            "HTTP/1.0 200 OK\r\n" + c.head + "\r\n" + std::string(c.sent, 'x');
        TlsCaptureServer server(Certificates().Good(), Certificates().Key(), [&](TlsPeer& p) {
            p.Send(answer);
            if (!c.closeNotify) p.EndWithoutCloseNotify();
        });
        T_HTTP http;
        http.URL = "https://localhost:" + std::to_string(server.Port()) + "/";
        http.Action();
        EXPECT_EQ(http.ErrorCode, c.code) << c.name;
        // The reason must be given exactly when the request fails, and stay empty in the three
        // cases that pass.
        EXPECT_EQ(http.TlsFailure, c.code == ecSocket ? kTlsEndedEarly : "") << c.name;
        // The same answer to a POST, which comes without a HEAD.
        http.LoadPostData("q=x");
        http.Post();
        EXPECT_EQ(http.ErrorCode, c.code) << c.name;
    }
}

TEST(ScriptedTls, AServerThatAsksForRenegotiationsGetsNone) {
    // Atomic because the script counts while this thread is still inside Action.
    std::atomic<int> renegotiated{0};
    TlsCaptureServer server(Certificates().Good(), Certificates().Key(), [&](TlsPeer& p) {
        p.Send("HTTP/1.0 200 OK\r\n\r\nbefore");
        // Up to ten attempts, ended by the first that is not granted. A client that agreed would
        // raise the counter and get a dot for each.
        for (int i = 0; i < 10 && p.Renegotiate(); ++i) {
            ++renegotiated;
            p.Send(".");
        }
    });
    // TLS 1.3 has no renegotiation, so the server must be held to 1.2 for its request to mean
    // anything. This has to happen before the client connects.
    server.LimitToTls12();
    T_HTTP http;
    http.URL = "https://localhost:" + std::to_string(server.Port()) + "/";
    http.Action();
    EXPECT_EQ(renegotiated, 0);
    // How the transfer ends is left open; what came before the first attempt must have arrived.
    EXPECT_EQ(http.Content.Bytes().substr(0, 6), "before");
}

// A link slower than one record per time-out: over TLS the silence is measured in bytes too.
TEST(ScriptedTls, BytesDrippingInsideOneRecordKeepTheTransferAlive) {
    TlsCaptureServer server(Certificates().Good(), Certificates().Key(), [](TlsPeer& p) {
        // The headers arrive at once, so the HEAD is quick; only the GET's body drips. Even one
        // byte of content is wrapped in a 5-byte record header and authentication data, so the
        // record takes well over the 3 seconds allowed, while the pauses between its bytes stay
        // near one second.
        p.Send("HTTP/1.0 200 OK\r\n\r\n");
        if (p.Request().rfind("GET ", 0) == 0) p.Drip("x", 1s);  // one byte a second
    });
    T_HTTP http;
    // All settings are made before the worker starts. While it runs, this thread only ticks the
    // watchdog and may cancel; the results are read after the join.
    Watchdog watchdog(http.Abort);
    watchdog.ActiveTimeout = 3;
    watchdog.Follow(http);
    http.URL = "https://localhost:" + std::to_string(server.Port()) + "/";
    std::atomic<bool> done{false};
    std::thread worker([&] {
        http.Action();
        done = true;
    });
    // The driver's part: a tick a second, and giving up once the watchdog says so.
    bool timedOut = false;
    // Looks every 50 ms whether the request is done and ticks when a second is over. Adding 1s to
    // next, not to the current time, avoids drift: a tick noticed at 1.04 s is still followed by
    // one due at 2 s.
    for (auto next = std::chrono::steady_clock::now() + 1s; !done;) {
        std::this_thread::sleep_for(50ms);
        if (std::chrono::steady_clock::now() < next) continue;
        next += 1s;
        watchdog.tick();
        if (watchdog.TimedOut) {
            timedOut = true;
            // Needed before leaving the loop, or the join below would wait for the transfer to end
            // by itself.
            http.Cancel();
            break;
        }
    }
    worker.join();
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(http.ErrorCode, ecNone) << http.TlsFailure;
    EXPECT_EQ(http.Content.Bytes(), "x");
}

// A proxy of the test's own that opens the tunnel itself: the exact CONNECT bytes, and the
// Host line of an address without a port (443, left out of the line).
TEST(ScriptedTls, TheTunnelNamesTheOriginAndCarriesOnlyTheProxyItsCredentials) {
    // Filled by the server's script, one entry for each connection, under the lock.
    std::vector<std::string> connects;
    std::mutex guard;
    TlsCaptureServer proxy(Certificates().Good(), Certificates().Key(),
                           TlsAnswer("HTTP/1.0 200 OK\r\n\r\nthrough the tunnel"), [&](Peer& p) {
                               // Runs in plain before TLS starts: it reads the CONNECT, keeps it
                               // and answers that the tunnel is open. The TLS handshake then
                               // follows on the same connection, so this one server is both proxy
                               // and origin.
                               p.ReadRequest();
                               std::lock_guard lock(guard);
                               connects.push_back(p.Request());
                               p.Send("HTTP/1.0 200 Connection established\r\n\r\n");
                           });
    T_HTTP http;
    http.Proxy = "127.0.0.1:" + std::to_string(proxy.Port());
    http.URL = "https://localhost/find?q=x";
    http.SetBasicAuth("findlark", "s3cret.pw");
    http.Action();
    EXPECT_EQ(http.ErrorCode, ecNone) << http.TlsFailure;
    EXPECT_EQ(http.Content.Bytes(), "through the tunnel");
    proxy.Stop();
    // The CONNECT always names a port, 443 here, while the Host line inside the tunnel leaves it
    // out.
    const std::string connect =
        "CONNECT localhost:443 HTTP/1.0\r\nProxy-Authorization: " + http.Authorization + "\r\n\r\n";
    // The same text twice, because the HEAD and the GET each open a tunnel of their own.
    EXPECT_EQ(connects, (std::vector<std::string>{connect, connect}));
    const std::vector<std::string> requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Inside the tunnel there is no line with credentials; those went out with the CONNECT alone.
    EXPECT_EQ(requests[0], "HEAD /find?q=x HTTP/1.0\r\nHost: localhost\r\n\r\n");
    EXPECT_EQ(requests[1], "GET /find?q=x HTTP/1.0\r\nHost: localhost\r\n\r\n");
}

TEST(ScriptedTls, ATunnelThatIsNotOpenedFailsWith2Or3) {
    // A refusal by status is a protocol error. A redirect from the proxy is not followed and
    // counts as a socket error, like an answer that breaks off before its empty line or has no
    // status line.
    const std::pair<std::string, TransferErrorCode> cases[] = {
        {"HTTP/1.0 403 Forbidden\r\n\r\n", ecProtocol},
        {"HTTP/1.0 302 Found\r\nLocation: https://elsewhere/\r\n\r\n", ecSocket},
        {"HTTP/1.0 200 Connection established\r\n", ecSocket},  // closed before the empty line
        {"no status line\r\n\r\n", ecSocket},
    };
    for (const auto& [answer, code] : cases) {
        CaptureServer proxy(Answer(answer));
        T_HTTP http;
        http.Proxy = "127.0.0.1:" + std::to_string(proxy.Port());
        http.URL = "https://localhost/";
        http.Action();
        EXPECT_EQ(http.ErrorCode, code) << answer;
        // The reason stays empty because TLS never began; the failure lies before the handshake.
        EXPECT_EQ(http.TlsFailure, "") << answer;
        proxy.Stop();
        // The failed HEAD ends the request, so no second connection is made for a GET.
        EXPECT_EQ(proxy.Connections(), 1) << answer;
    }
}

// Peers that break the handshake: the request fails with 2 and no request byte goes out.
TEST(ScriptedTls, AResetOrAPlainHttpPeerFailsTheHandshakeWith2) {
    struct Case {
        const char* name;
        CaptureServer::Script script;
    };
    // Three ways to fail a handshake: a reset, an answer that is not TLS, and a script that
    // returns without sending anything.
    const Case cases[] = {
        {"reset", [](Peer& p) { p.ResetAfterFirstBytes(); }},
        {"plain HTTP", Answer("HTTP/1.0 200 OK\r\n\r\nplain page")},
        {"silent close", [](Peer&) {}},
    };
    for (const Case& c : cases) {
        CaptureServer server(c.script, false);
        T_HTTP http;
        http.URL = "https://localhost:" + std::to_string(server.Port()) + "/";
        http.Action();
        EXPECT_EQ(http.ErrorCode, ecSocket) << c.name;
        // Only that there is a reason is checked, since the three peers fail in different ways.
        EXPECT_NE(http.TlsFailure, "") << c.name;
        EXPECT_EQ(http.Content.Size(), 0u) << c.name;
        server.Stop();
        EXPECT_EQ(server.Connections(), 1) << c.name;  // the GET after the failed HEAD stays home
    }
}

// Giving up ends a handshake or a TLS read on a silent peer within a second.
class TlsGiveUp : public ::testing::Test {
  protected:
    // Runs request on a second thread, cancels it from this one and measures how long it takes to
    // return. The outcome must show no error, only an ended request.
    void RunAndCancel(std::function<void()> request) {
        std::promise<void> done;
        std::thread worker([&] {
            request();
            done.set_value();
        });
        // Gives the request time to get stuck in its handshake or read, so that the cancel meets a
        // waiting call and not one about to start.
        std::this_thread::sleep_for(300ms);
        auto finished = done.get_future();
        const auto start = std::chrono::steady_clock::now();
        http.Cancel();
        const bool returned = finished.wait_for(1s) == std::future_status::ready;
        took = std::chrono::steady_clock::now() - start;
        // The worker uses done and request by reference, so this function may not return before it
        // has ended, however late that is.
        if (!returned) finished.wait();
        worker.join();
        EXPECT_TRUE(returned);
        EXPECT_LT(took, 1s);
        EXPECT_EQ(http.ErrorCode, ecNone);  // the watcher records the time-out itself
        EXPECT_EQ(http.TlsFailure, "");
        // The object is used again by the next call, which must not start out cancelled.
        http.ResetCancel();
    }
    T_HTTP http;
    std::chrono::steady_clock::duration took{};
};

TEST_F(TlsGiveUp, DuringTheHandshake) {
    // The connection is accepted but the handshake gets no answer, so the client waits for the
    // server's first bytes.
    CaptureServer server(test::Silence(), false);
    http.URL = "https://localhost:" + std::to_string(server.Port()) + "/";
    RunAndCancel([&] { http.Action(); });
    http.LoadPostData("q=x");
    RunAndCancel([&] { http.Post(); });
}

TEST_F(TlsGiveUp, DuringATlsReadOfTheAnswer) {
    // Here the handshake succeeds and the server then waits without answering, so the cancel meets
    // a read inside TLS.
    TlsCaptureServer server(Certificates().Good(), Certificates().Key(),
                            [](TlsPeer& p) { p.WaitForClose(); });
    http.URL = "https://localhost:" + std::to_string(server.Port()) + "/";
    RunAndCancel([&] { http.Action(); });
    EXPECT_EQ(http.Content.Size(), 0u);
}

// Through tinyproxy's CONNECT tunnel to the scripted TLS server.
class TunnelPeer : public ::testing::Test {
  protected:
    // Only checks for the program. The proxy starts in Start, because the tests differ in whether
    // it asks for credentials.
    void SetUp() override {
        if (!Tinyproxy::Program()) GTEST_SKIP() << "tinyproxy is not installed";
    }
    // Has to run before Configure, which reads the port through the proxy pointer, null until
    // then. An empty user gives a proxy without credentials, and the probe is then sent without
    // them too.
    void Start(const std::string& user, const std::string& password) {
        proxy = std::make_unique<Tinyproxy>(dir, user, password);
        T_HTTP credentials;
        if (!user.empty()) credentials.SetBasicAuth(user, password);
        ASSERT_TRUE(
            proxy->Start(probe.Url("/probe"), "probe-ok", credentials.Authorization, origin.Port()))
            << proxy->Log();
    }
    // The user name is fixed; a test varies only the password, and an empty one sends no
    // credentials.
    void Configure(T_HTTP& http, const std::string& password) {
        http.Proxy = "127.0.0.1:" + std::to_string(proxy->Port());
        http.URL = "https://localhost:" + std::to_string(origin.Port()) + "/find?q=meta+search";
        http.Agent = "Findlark/1.0";
        if (!password.empty()) http.SetBasicAuth("findlark", password);
    }
    void ExpectNoCredentialsAtTheOrigin() {
        for (const std::string& request : origin.Requests()) {
            EXPECT_EQ(Lower(request).find("authorization"), std::string::npos) << request;
        }
    }
    // Must stay ahead of origin: members are initialised in the order of their declaration, and
    // origin's script is built from this text.
    const std::string body = PageOf(50000);
    TempDir dir;
    CaptureServer probe{Answer("HTTP/1.0 200 OK\r\n\r\nprobe-ok")};
    TlsCaptureServer origin{Certificates().Good(), Certificates().Key(),
                            TlsAnswer("HTTP/1.0 200 OK\r\n\r\n" + body)};
    std::unique_ptr<Tinyproxy> proxy;
};

TEST_F(TunnelPeer, WithoutCredentialsTheTunnelCarriesGetAndPost) {
    Start("", "");
    T_HTTP http;
    Configure(http, "");
    http.Action();
    // The proxy's log is added because a failed tunnel can have its cause on that side.
    EXPECT_EQ(http.ErrorCode, ecNone) << http.TlsFailure << proxy->Log();
    EXPECT_TRUE(http.Content.Bytes() == body);
    http.LoadPostData("q=meta+search");
    http.Post();
    EXPECT_EQ(http.ErrorCode, ecNone);
    EXPECT_TRUE(http.Content.Bytes() == body);
    origin.Stop();
    const std::vector<std::string> requests = origin.Requests();
    // HEAD, GET and POST, each through the tunnel; the indexes below depend on the count.
    ASSERT_EQ(requests.size(), 3u);
    const std::string host = "Host: localhost:" + std::to_string(origin.Port()) + "\r\n";
    // Compared whole: the origin sees the request as if there were no proxy, with a path and not a
    // full address in the first line.
    EXPECT_EQ(requests[0],
              "HEAD /find?q=meta+search HTTP/1.0\r\n" + host + "User-Agent: Findlark/1.0\r\n\r\n");
    EXPECT_EQ(requests[1].rfind("GET /find?q=meta+search HTTP/1.0\r\n" + host, 0), 0u);
    EXPECT_EQ(requests[2].rfind("POST /find?q=meta+search HTTP/1.0\r\n" + host, 0), 0u);
    // The name sent in the handshake is that of the origin, not the proxy's address.
    EXPECT_EQ(origin.ServerNames()[0], "localhost");
}

TEST_F(TunnelPeer, TheRightCredentialsOpenTheTunnelAndStayAtTheProxy) {
    Start("findlark", "s3cret.pw");
    T_HTTP http;
    Configure(http, "s3cret.pw");
    http.Action();
    EXPECT_EQ(http.ErrorCode, ecNone) << http.TlsFailure << proxy->Log();
    EXPECT_TRUE(http.Content.Bytes() == body);
    http.LoadPostData("q=meta+search");
    http.Post();
    EXPECT_EQ(http.ErrorCode, ecNone);
    origin.Stop();
    // Without this count the check below would also pass on an empty list.
    EXPECT_EQ(origin.Requests().size(), 3u);
    ExpectNoCredentialsAtTheOrigin();
}

TEST_F(TunnelPeer, MissingOrWrongCredentialsFailWith3AndTheStatusText) {
    Start("findlark", "s3cret.pw");
    for (const std::string password : {"", "wrong"}) {
        T_HTTP http;
        Configure(http, password);
        http.Action();
        EXPECT_EQ(http.ErrorCode, ecProtocol) << password;
        // The exact status is left open; it only has to be an error, and its text has to reach the
        // caller.
        EXPECT_GE(http.StatusCode, 400) << password;
        EXPECT_NE(http.StatusText, "") << password;
        EXPECT_EQ(http.Content.Size(), 0u) << password;
        // The POST opens its own tunnel, so it has to be refused by itself and not by the HEAD
        // before a GET.
        http.LoadPostData("q=x");
        http.Post();
        EXPECT_EQ(http.ErrorCode, ecProtocol) << password;
    }
    origin.Stop();
    // The proxy refused every CONNECT before it turned to the origin, so no TLS handshake was
    // tried there.
    EXPECT_EQ(origin.Connections(), 0);
}

}  // namespace
}  // namespace findlark
