// The HTTP client against real servers and a real proxy, each started by the test.
#include <gtest/gtest.h>

#include "core/net/tcpip.h"
#include "support/net/capture_server.h"
#include "support/net/real_servers.h"

namespace findlark {
namespace {

using test::Answer;
using test::CaptureServer;
using test::Lower;
using test::NginxOrigin;
using test::PageOf;
using test::PythonOrigin;
using test::TempDir;
using test::Tinyproxy;

// Serves the files under dir with Python's own web server. The members are built in the order dir,
// origin, page, and destroyed in reverse, so the directory outlives the server that reads from it.
class PythonPeer : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so a test never meets an origin
        // that was not started.
        if (!PythonOrigin::Program()) GTEST_SKIP() << "python3 is not installed";
        dir.Write("root/page.html", page);
        ASSERT_TRUE(origin.Start()) << origin.Log();
    }
    TempDir dir;
    PythonOrigin origin{dir};
    const std::string page = PageOf(100000);
};

TEST_F(PythonPeer, GetFetchesTheFileWhole) {
    T_HTTP http;
    http.URL = origin.Url("/page.html");
    http.Agent = "Findlark/1.0";
    http.Action();
    EXPECT_EQ(http.ErrorCode, ecNone);
    EXPECT_EQ(http.StatusCode, 200);
    EXPECT_EQ(http.ContentType, "text/html");
    EXPECT_EQ(http.ContentLength, static_cast<int32_t>(page.size()));
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both 100000-byte bodies, as
    // EXPECT_EQ would.
    EXPECT_TRUE(http.Content.Bytes() == page);
}

TEST_F(PythonPeer, AMissingFileAndAnUnsupportedPostFailWith3) {
    T_HTTP http;
    http.URL = origin.Url("/missing.html");
    http.Action();
    EXPECT_EQ(http.ErrorCode, ecProtocol);
    EXPECT_EQ(http.StatusCode, 404);
    // The server's error page is not kept as content.
    EXPECT_EQ(http.Content.Size(), 0u);

    // http.server answers 501 to a POST; only a HEAD may be refused that way.
    http.URL = origin.Url("/page.html");
    // The same object goes on after a failed request. The status must change from 404 to 501,
    // which shows that the values checked below belong to the POST.
    http.LoadPostData("q=x");
    http.Post();
    EXPECT_EQ(http.ErrorCode, ecProtocol);
    EXPECT_EQ(http.StatusCode, 501);
}

class NginxPeer : public ::testing::Test {
  protected:
    // Two locations are added to the static files: /old answers with a redirect to the origin's
    // own port, written as a placeholder, and /nohead.html refuses a HEAD but serves a GET.
    void SetUp() override {
        if (!NginxOrigin::Program()) GTEST_SKIP() << "nginx is not installed";
        dir.Write("root/page.html", page);
        dir.Write("root/big.txt", big);
        ASSERT_TRUE(origin.Start(
            "    location = /old { return 302 http://127.0.0.1:@PORT@/page.html; }\n"
            "    location = /nohead.html { if ($request_method = HEAD) { return 405; } }\n"))
            << origin.Log();
        // nginx looks a static file up when it is asked for, so this one may be written after the
        // start.
        dir.Write("root/nohead.html", "served to GET only");
    }
    TempDir dir;
    NginxOrigin origin{dir};
    const std::string page = PageOf(5000);
    // 3145745 bytes, an odd number, so no read buffer with a power-of-two size divides it and the
    // last piece is a partial one.
    const std::string big = PageOf(3 * 1024 * 1024 + 17);
};

TEST_F(NginxPeer, GetFetchesFilesWholeOverHttp11) {
    T_HTTP http;
    http.URL = origin.Url("/page.html");
    http.Action();
    EXPECT_EQ(http.ErrorCode, ecNone);
    EXPECT_EQ(http.StatusCode, 200);
    EXPECT_EQ(http.Content.Bytes(), page);

    http.URL = origin.Url("/big.txt");
    http.Action();
    EXPECT_EQ(http.ErrorCode, ecNone);
    EXPECT_EQ(http.ContentType, "text/plain");
    // Asserted before the bytes are compared, so a short transfer ends the test with two sizes.
    // The content must also no longer hold anything of page, fetched before with the same object.
    ASSERT_EQ(http.Content.Size(), big.size());
    EXPECT_TRUE(http.Content.Bytes() == big);
}

TEST_F(NginxPeer, A404OnHttp11FailsWith3) {
    T_HTTP http;
    http.URL = origin.Url("/missing.html");
    http.Action();
    EXPECT_EQ(http.ErrorCode, ecProtocol);
    EXPECT_EQ(http.StatusCode, 404);
    EXPECT_EQ(http.StatusText, "Not Found");
}

// Action sends a HEAD before its GET. The HEAD is answered with 302 and the GET goes to the
// Location; a GET of /old itself would be redirected again and could not give page.
TEST_F(NginxPeer, TheHeadRedirectIsFollowedOnce) {
    T_HTTP http;
    http.URL = origin.Url("/old");
    http.Action();
    EXPECT_EQ(http.ErrorCode, ecNone);
    EXPECT_EQ(http.Content.Bytes(), page);
}

TEST_F(NginxPeer, AHeadRefusedWith405StillGetsThePage) {
    T_HTTP http;
    http.URL = origin.Url("/nohead.html");
    http.Action();
    EXPECT_EQ(http.ErrorCode, ecNone);
    EXPECT_EQ(http.StatusCode, 200);
    EXPECT_EQ(http.Content.Bytes(), "served to GET only");
    // Without this check the test would also pass if no HEAD had been sent at all.
    const std::string log = test::ReadAll(dir / "access.log");
    EXPECT_NE(log.find("\"HEAD /nohead.html HTTP/1.0\" 405"), std::string::npos) << log;

    // A POST to a static file is refused with 405, and that is a failure.
    http.LoadPostData("q=x");
    http.URL = origin.Url("/page.html");
    http.Post();
    EXPECT_EQ(http.ErrorCode, ecProtocol);
    EXPECT_EQ(http.StatusCode, 405);
}

// Through tinyproxy with BasicAuth to an origin that records what reaches it.
class ProxyPeer : public ::testing::Test {
  protected:
    // The T_HTTP here sends nothing; it only turns the name and password into the Authorization
    // text for the start. The start asks a separate probe server, so the origin's counts hold the
    // tests' own requests alone.
    void SetUp() override {
        if (!Tinyproxy::Program()) GTEST_SKIP() << "tinyproxy is not installed";
        T_HTTP credentials;
        credentials.SetBasicAuth("findlark", "s3cret.pw");
        ASSERT_TRUE(proxy.Start(probe.Url("/probe"), "probe-ok", credentials.Authorization))
            << proxy.Log();
    }
    // An empty password means no credentials at all, not credentials with an empty password.
    void Configure(T_HTTP& http, const std::string& password) {
        http.Proxy = "127.0.0.1:" + std::to_string(proxy.Port());
        http.URL = origin.Url("/find?q=meta+search");
        http.Agent = "Findlark/1.0";
        if (!password.empty()) http.SetBasicAuth("findlark", password);
    }
    // Lower makes the search independent of case, and the word also matches inside
    // Proxy-Authorization. An empty list passes, so a caller has to check the number of requests
    // itself.
    void ExpectNoCredentialsAtTheOrigin() {
        for (const std::string& request : origin.Requests()) {
            EXPECT_EQ(Lower(request).find("authorization"), std::string::npos) << request;
        }
    }
    TempDir dir;
    CaptureServer probe{Answer("HTTP/1.0 200 OK\r\n\r\nprobe-ok")};
    CaptureServer origin{Answer("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\nresults")};
    Tinyproxy proxy{dir, "findlark", "s3cret.pw"};
};

TEST_F(ProxyPeer, TheRightCredentialsPassAndStayAtTheProxy) {
    T_HTTP http;
    Configure(http, "s3cret.pw");
    http.Action();
    EXPECT_EQ(http.ErrorCode, ecNone) << proxy.Log();
    EXPECT_EQ(http.Content.Bytes(), "results");
    http.LoadPostData("q=meta+search");
    http.Post();
    EXPECT_EQ(http.ErrorCode, ecNone);
    EXPECT_EQ(http.Content.Bytes(), "results");
    // Stopped before its record is read, so that the count below is final.
    origin.Stop();
    const std::vector<std::string> requests = origin.Requests();
    // The HEAD and GET of Action, then the POST. The assertion also guards the three indexes.
    ASSERT_EQ(requests.size(), 3u);
    // rfind from position 0 can match only at the start, which makes it a prefix test. The minor
    // version is left open because the line has passed through the proxy.
    EXPECT_EQ(requests[0].rfind("HEAD /find?q=meta+search HTTP/1.", 0), 0u) << requests[0];
    EXPECT_EQ(requests[1].rfind("GET /find?q=meta+search HTTP/1.", 0), 0u) << requests[1];
    EXPECT_EQ(requests[2].rfind("POST /find?q=meta+search HTTP/1.", 0), 0u) << requests[2];
    EXPECT_NE(requests[2].find("\r\n\r\nq=meta+search"), std::string::npos) << requests[2];
    ExpectNoCredentialsAtTheOrigin();
}

TEST_F(ProxyPeer, MissingOrWrongCredentialsFailWith3) {
    // The proxy answers missing credentials with 407 and wrong ones with 401; the client must
    // report both as ecProtocol.
    const std::pair<std::string, int32_t> cases[] = {{"", 407}, {"wrong", 401}};
    for (const auto& [password, status] : cases) {
        T_HTTP http;
        Configure(http, password);
        http.Action();
        EXPECT_EQ(http.ErrorCode, ecProtocol) << password;
        EXPECT_EQ(http.StatusCode, status) << password;
        EXPECT_EQ(http.Content.Size(), 0u) << password;
    }
    origin.Stop();
    // Both requests were refused at the proxy, so not even a connection reached the origin.
    EXPECT_EQ(origin.Connections(), 0);
}

}  // namespace
}  // namespace findlark
