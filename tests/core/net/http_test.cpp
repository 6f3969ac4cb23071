// HTTP requests against a server of the test's own that records the exact request bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <numeric>
#include <thread>
#include <vector>

#include "core/limits.h"
#include "core/net/tcpip.h"
#include "support/net/capture_server.h"
#include "support/net/slow_look_up.h"

namespace findlark {
namespace {

using namespace std::chrono_literals;
using test::Answer;
using test::CaptureServer;
using test::Peer;
using test::RefusingPort;
using test::Silence;
using test::SlowLookUp;
using Scripts = std::vector<CaptureServer::Script>;

// A complete answer without headers or body: the blank line already ends the header block, so kOk
// followed by text is an answer with that text as its body.
const std::string kOk = "HTTP/1.0 200 OK\r\n\r\n";

// An address without a scheme, which the tests use both as a URL and as a proxy setting.
std::string HostPort(const CaptureServer& s) { return "127.0.0.1:" + std::to_string(s.Port()); }

TEST(Request, GetSendsHeadThenGetWithTheHeadersInOrderAndNoHost) {
    // The scripts are taken in the order of the connections: the HEAD gets the first, the GET the
    // second. Where a test passes a single answer instead of a list, that answer serves the HEAD
    // and the GET alike.
    CaptureServer server(Scripts{Answer(kOk), Answer("HTTP/1.0 200 OK\r\nContent-Type: text/html"
                                                     "\r\n\r\n<html>body</html>")});
    T_HTTP http;
    http.URL = HostPort(server);  // no scheme, no path
    http.Sender = "me@example.org";
    http.Reference = "http://ref.example/";
    http.Agent = "Findlark/1.0";
    http.NoCache = true;
    http.SetBasicAuth("user", "secret");  // proxy credentials: not for a direct connection
    http.Action();
    server.Stop();

    // Shared by both requests, since they differ in the method word alone. The target is "/"
    // although the URL names no path.
    const std::string headers =
        " / HTTP/1.0\r\nFrom: me@example.org\r\nReferer: http://ref.example/\r\n"
        "User-Agent: Findlark/1.0\r\nPragma: no-cache\r\n\r\n";
    EXPECT_EQ(server.Requests(), (std::vector<std::string>{"HEAD" + headers, "GET" + headers}));
    EXPECT_EQ(http.ErrorCode, ecNone);
    EXPECT_EQ(http.StatusCode, 200);
    EXPECT_EQ(http.StatusText, "OK");
    EXPECT_EQ(http.ContentType, "text/html");
    EXPECT_EQ(http.Content.Bytes(), "<html>body</html>");
    // The content is left rewound, so a reader starts at the first byte and not behind the last
    // one written.
    EXPECT_EQ(http.Content.Position(), 0u);
    EXPECT_EQ(http.SocketHandle(), kNoSocket);
}

TEST(Request, WithoutOptionalHeadersOnlyTheRequestLineIsSent) {
    CaptureServer server(Answer(kOk));
    T_HTTP http;
    http.URL = server.Url("/search?q=a+b&x=%22");
    http.Action();
    server.Stop();
    // The query goes out as written: "+" and "%22" are neither decoded nor escaped a second time.
    EXPECT_EQ(server.Requests(),
              (std::vector<std::string>{"HEAD /search?q=a+b&x=%22 HTTP/1.0\r\n\r\n",
                                        "GET /search?q=a+b&x=%22 HTTP/1.0\r\n\r\n"}));
}

TEST(Request, PostSendsLengthTypeAndTheBodyAfterTheHeaders) {
    const std::string body = "query=meta+search&lang=de&format=html&results=50&page=001";
    // Ties the body to the literal "Content-Length: 57" expected below; whoever edits the body
    // must change both numbers.
    ASSERT_EQ(body.size(), 57u);
    CaptureServer server(Answer("HTTP/1.0 200 OK\r\n\r\nresult page"));
    T_HTTP http;
    http.URL = server.Url("/cgi-bin/find");
    http.Agent = "A";
    http.NoCache = true;
    http.LoadPostData(body);
    http.Post();
    server.Stop();
    EXPECT_EQ(server.Requests(),
              std::vector<std::string>{"POST /cgi-bin/find HTTP/1.0\r\nUser-Agent: A\r\n"
                                       "Pragma: no-cache\r\nContent-Length: 57\r\n"
                                       "Content-Type: application/x-www-form-urlencoded\r\n\r\n" +
                                       body});
    EXPECT_EQ(http.ErrorCode, ecNone);
    EXPECT_EQ(http.Content.Bytes(), "result page");
}

TEST(Request, PostSendsALongBodyWholeAndNoTypeWhenNoneIsSet) {
    std::string body;
    // The alphabet repeats after 26 bytes, which does not divide a power of two: a block of 4096
    // bytes ends 14 letters into a round, so blocks sent in the wrong order would show up in the
    // comparison.
    for (int i = 0; i < 70000; ++i) body += static_cast<char>('a' + i % 26);
    CaptureServer server(Answer(kOk));
    T_HTTP http;
    http.URL = server.Url("/p");
    // With an empty type the Content-Type line is left out altogether instead of being sent
    // without a value.
    http.ContentTypePost = "";
    MemoryStream source(body);
    http.LoadPostData(source);
    source.Write("changed");  // the component keeps its own copy
    http.Post();
    server.Stop();
    EXPECT_EQ(server.Requests(),
              std::vector<std::string>{"POST /p HTTP/1.0\r\nContent-Length: 70000\r\n\r\n" + body});
}

// A CR or LF in the request line or a header value, from whatever source, would forge lines
// of its own: such a request is refused before any connection is made.
struct LineBreakCase {
    const char* name;
    // Spoils one part of a request that would otherwise succeed. It gets the server as well, so
    // that the URL or the proxy can lead there and a connection made in spite of the line break
    // would be counted.
    std::function<void(T_HTTP&, const CaptureServer&)> set;
    bool post;
};

// GoogleTest finds this overload through the type's namespace and prints the case by its name
// instead of dumping the bytes of the struct.
void PrintTo(const LineBreakCase& c, std::ostream* os) { *os << c.name; }

class LineBreak : public ::testing::TestWithParam<LineBreakCase> {};

TEST_P(LineBreak, RefusesTheRequestAndSendsNothing) {
    const LineBreakCase& c = GetParam();
    CaptureServer server(Answer(kOk));
    T_HTTP http;
    http.URL = server.Url("/find?q=a");
    // Runs after the default URL is set, because several cases replace that URL.
    c.set(http, server);
    if (c.post) {
        http.LoadPostData("q=a");
        http.Post();
    } else {
        http.Action();
    }
    server.Stop();
    EXPECT_EQ(http.ErrorCode, ecProtocol);
    // Counting connections is stricter than looking at the requests: a client that connected and
    // then sent nothing would fail here.
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(http.Content.Size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineBreak,
    ::testing::Values(
        LineBreakCase{"PathCrLf",
                      [](T_HTTP& h, const CaptureServer& s) {
                          h.URL = s.Url("/find?q=a\r\nX-Injected: yes\r\n\r\nGET /evil");
                      },
                      false},
        LineBreakCase{"PathLfOnly",  // an engine file line may hold a bare LF
                      [](T_HTTP& h, const CaptureServer& s) { h.URL = s.Url("/a\nb"); }, false},
        LineBreakCase{"PostPath", [](T_HTTP& h, const CaptureServer& s) { h.URL = s.Url("/a\rb"); },
                      true},
        LineBreakCase{"ProxyTarget",
                      [](T_HTTP& h, const CaptureServer& s) {
                          h.Proxy = HostPort(s);
                          h.URL = "http://www.example.org/a\r\nb";
                      },
                      false},
        LineBreakCase{"Agent", [](T_HTTP& h, const CaptureServer&) { h.Agent = "A\r\nX: y"; },
                      false},
        LineBreakCase{"Sender", [](T_HTTP& h, const CaptureServer&) { h.Sender = "a\nb"; }, false},
        LineBreakCase{"Reference", [](T_HTTP& h, const CaptureServer&) { h.Reference = "a\rb"; },
                      false},
        LineBreakCase{"Credentials",
                      [](T_HTTP& h, const CaptureServer& s) {
                          // Credentials go to a proxy alone, so without this setting the line
                          // break in them would never be part of the request.
                          h.Proxy = HostPort(s);
                          h.Authorization = "Basic x\r\nX: y";
                      },
                      false},
        LineBreakCase{"PostType",
                      [](T_HTTP& h, const CaptureServer&) { h.ContentTypePost = "text/a\nX: y"; },
                      true}),
    [](const ::testing::TestParamInfo<LineBreakCase>& info) { return info.param.name; });

TEST(LineBreak, ATypeWithALineBreakIsNoConcernOfAGet) {
    CaptureServer server(Answer(kOk));
    T_HTTP http;
    http.URL = server.Url("/");
    http.ContentTypePost = "text/a\nX: y";  // sent with a POST only
    http.Action();
    server.Stop();
    EXPECT_EQ(http.ErrorCode, ecNone);
    // The HEAD and the GET each make a connection of their own.
    EXPECT_EQ(server.Connections(), 2);
}

// Through a proxy the request line names the whole URL.
struct ProxyCase {
    bool post;
    const char* url;
    const char* requestTarget;
};

class ProxyRequest : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(ProxyRequest, NamesTheUrlAndSendsTheCredentialsToTheProxy) {
    const ProxyCase& c = GetParam();
    CaptureServer proxy(Answer(kOk));
    T_HTTP http;
    // The connection goes to this address, so the hosts named in the URLs need not exist.
    http.Proxy = HostPort(proxy);
    http.URL = c.url;
    http.Agent = "A";
    http.SetBasicAuth("user", "secret");
    if (c.post) {
        http.LoadPostData("a=1");
        http.Post();
    } else {
        http.Action();
    }
    proxy.Stop();
    // The Basic scheme's base64 form of the name and password set above. It is the last header for
    // both methods, which is why the blank line ending the block is part of this string.
    const std::string credentials = "Proxy-Authorization: Basic dXNlcjpzZWNyZXQ=\r\n\r\n";
    const std::string target =
        std::string(" ") + c.requestTarget + " HTTP/1.0\r\nUser-Agent: A\r\n";
    if (c.post) {
        EXPECT_EQ(proxy.Requests(),
                  std::vector<std::string>{"POST" + target + "Content-Length: 3\r\n" +
                                           "Content-Type: application/x-www-form-urlencoded\r\n" +
                                           credentials + "a=1"});
    } else {
        EXPECT_EQ(proxy.Requests(), (std::vector<std::string>{"HEAD" + target + credentials,
                                                              "GET" + target + credentials}));
    }
    EXPECT_EQ(http.ErrorCode, ecNone);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProxyRequest,
    ::testing::Values(
        ProxyCase{false, "www.example.org/find?q=x", "http://www.example.org/find?q=x"},
        ProxyCase{false, "http://www.example.org/find", "http://www.example.org/find"},
        ProxyCase{false, "ftp://ftp.example.org/pub", "ftp://ftp.example.org/pub"},
        ProxyCase{true, "www.example.org/cgi", "www.example.org/cgi"},
        ProxyCase{true, "http://www.example.org/cgi", "http://www.example.org/cgi"}));

TEST(Target, PortsComeFromTheUrlTheProxyOrTheDefaults) {
    {
        // A proxy address naming no port uses ProxyPortText; one given as a URL works too.
        CaptureServer proxy(Answer(kOk));
        // The first address has no port and depends on ProxyPortText. The second brings a scheme,
        // a port and a trailing slash, which must be taken off before connecting.
        for (const std::string& address :
             {std::string("127.0.0.1"), "http://" + HostPort(proxy) + "/"}) {
            T_HTTP http;
            http.Proxy = address;
            http.ProxyPortText = std::to_string(proxy.Port());
            http.URL = "http://www.example.org/";
            http.Action();
            EXPECT_EQ(http.ErrorCode, ecNone) << address;
            EXPECT_EQ(http.Port, proxy.Port()) << address;
        }
        proxy.Stop();
        // Two addresses, with a HEAD and a GET for each.
        EXPECT_EQ(proxy.Connections(), 4);
    }
    // Without a port a direct request goes to 80 (the empty host keeps it from connecting).
    for (const char* url : {"http:///x", "http://:/x"}) {
        // The second URL has a colon with nothing behind it, which counts as no port and not as a
        // malformed one.
        T_HTTP http;
        http.URL = url;
        http.Action();
        EXPECT_EQ(http.Port, 80) << url;
        EXPECT_EQ(http.ErrorCode, ecNoConnection) << url;
        EXPECT_TRUE(http.Hostname.empty()) << url;
    }
}

TEST(Target, APortThatIsNoNumberFailsAsAConnectionFailure) {
    CaptureServer proxy(Silence());
    // Three ways to be no usable port: letters, a number above 65535, and zero. In these cases
    // Port ends as 0 instead of falling back to 80.
    for (const char* url : {"http://127.0.0.1:abc/", "http://127.0.0.1:99999/", "127.0.0.1:0"}) {
        T_HTTP http;
        http.URL = url;
        http.Action();
        EXPECT_EQ(http.ErrorCode, ecSocket) << url;
        EXPECT_EQ(http.Port, 0) << url;
    }
    T_HTTP http;
    http.Proxy = "127.0.0.1";
    // A port text that merely begins with digits is refused as a whole; it is not read as 80.
    http.ProxyPortText = "80a";
    http.URL = "http://www.example.org/";
    http.Action();
    EXPECT_EQ(http.ErrorCode, ecSocket);
    proxy.Stop();
    EXPECT_EQ(proxy.Connections(), 0);
}

TEST(Target, ARefusedConnectionFailsWith2AndSendsNothing) {
    RefusingPort refusing;
    T_HTTP http;
    http.URL = "http://127.0.0.1:" + std::to_string(refusing.Port()) + "/";
    // Stands for the content of an earlier request. It must be gone after the failure, or a caller
    // could take it for the new page.
    http.Content.Write("old answer");
    http.Action();
    EXPECT_EQ(http.ErrorCode, ecSocket);
    EXPECT_EQ(http.SocketHandle(), kNoSocket);
    EXPECT_EQ(http.Content.Size(), 0u);
}

TEST(Redirect, TheHeadAnswerSendsTheGetElsewhereOnce) {
    CaptureServer target(Answer("HTTP/1.0 200 OK\r\n\r\nmoved page"));
    // The target is built first because its port, known only once it exists, goes into the
    // origin's Location header.
    CaptureServer origin(
        Answer("HTTP/1.0 302 Found\r\nLocation: " + target.Url("/new?x=1") + "\r\n\r\n"));
    T_HTTP http;
    http.URL = origin.Url("/old");
    http.Action();
    origin.Stop();
    target.Stop();
    EXPECT_EQ(http.ErrorCode, ecNone);
    EXPECT_EQ(http.Content.Bytes(), "moved page");
    // The origin sees the HEAD and nothing else: the Location is acted on before the GET is sent,
    // so the old address is not fetched.
    EXPECT_EQ(origin.Requests(), std::vector<std::string>{"HEAD /old HTTP/1.0\r\n\r\n"});
    EXPECT_EQ(target.Requests(), std::vector<std::string>{"GET /new?x=1 HTTP/1.0\r\n\r\n"});
    // Links of the page resolve against where it came from.
    EXPECT_EQ(http.PageAddress(), target.Url("/new?x=1"));
}

TEST(Redirect, ALocationWithoutPortKeepsThePort) {
    CaptureServer origin(
        Scripts{Answer("HTTP/1.0 301 Moved\r\nlocation: http://127.0.0.1/moved\r\n\r\n"),
                Answer("HTTP/1.0 200 OK\r\n\r\nhere")});
    T_HTTP http;
    http.URL = origin.Url("/old");
    http.Action();
    origin.Stop();
    EXPECT_EQ(http.Content.Bytes(), "here");
    EXPECT_EQ(http.Port, origin.Port());
    EXPECT_EQ(origin.Requests(), (std::vector<std::string>{"HEAD /old HTTP/1.0\r\n\r\n",
                                                           "GET /moved HTTP/1.0\r\n\r\n"}));
}

TEST(Redirect, APathOnlyLocationLeavesNoHostAndFailsWith1) {
    // The Location is read as a full address, and "/elsewhere" has no host part. The host
    // therefore ends up empty and the GET cannot connect, which leaves the HEAD's connection as
    // the only one.
    CaptureServer origin(Answer("HTTP/1.0 302 Found\r\nLocation: /elsewhere\r\n\r\n"));
    T_HTTP http;
    http.URL = origin.Url("/old");
    http.Action();
    origin.Stop();
    EXPECT_EQ(http.ErrorCode, ecNoConnection);
    EXPECT_TRUE(http.Hostname.empty());
    EXPECT_EQ(origin.Connections(), 1);
    EXPECT_EQ(http.Content.Size(), 0u);
}

TEST(Redirect, ThroughAProxyTheLocationBecomesTheRequestTarget) {
    CaptureServer proxy(Scripts{
        Answer("HTTP/1.0 302 Found\r\nLocation: http://other.example/new\r\n\r\n"), Answer(kOk)});
    T_HTTP http;
    // The redirect changes the request target and not the place connected to: the HEAD and the GET
    // both arrive at the proxy, the second naming the new URL.
    http.Proxy = HostPort(proxy);
    http.URL = "http://www.example.org/old";
    http.Action();
    proxy.Stop();
    EXPECT_EQ(proxy.Requests(),
              (std::vector<std::string>{"HEAD http://www.example.org/old HTTP/1.0\r\n\r\n",
                                        "GET http://other.example/new HTTP/1.0\r\n\r\n"}));
}

TEST(Redirect, ALocationInTheGetAnswerIsNotFollowed) {
    CaptureServer elsewhere(Answer(kOk));
    // The HEAD is answered plainly, so the Location first appears in the GET's answer. By then the
    // body is being read, and it is kept as the page together with the original address.
    CaptureServer origin(
        Scripts{Answer(kOk), Answer("HTTP/1.0 302 Found\r\nLocation: " + elsewhere.Url("/x") +
                                    "\r\n\r\nredirect page")});
    T_HTTP http;
    http.URL = origin.Url("/");
    http.Action();
    origin.Stop();
    elsewhere.Stop();
    EXPECT_EQ(http.ErrorCode, ecNone);
    EXPECT_EQ(http.Content.Bytes(), "redirect page");
    EXPECT_EQ(elsewhere.Connections(), 0);
    EXPECT_EQ(http.PageAddress(), origin.Url("/"));
}

TEST(Headers, NamesMatchInAnyCaseAndTheValueStartsTwoAfterTheColon) {
    CaptureServer target(Answer(kOk));
    // This list holds one script because the origin should be asked once: the GET goes to the
    // target.
    CaptureServer origin(Scripts{
        Answer("HTTP/1.0 302 Found\r\nLOCATION: " + target.Url("/c") + "\r\n\r\n"),
    });
    T_HTTP http;
    http.URL = origin.Url("/");
    http.Action();
    origin.Stop();
    target.Stop();
    EXPECT_EQ(target.Connections(), 1);

    CaptureServer server(
        Answer("HTTP/1.0 200 OK\r\nCONTENT-TYPE: text/plain\r\ncontent-LENGTH: 5\r\n"
               "Www-Authenticate: Basic realm=\"a\"\r\nno colon here\r\nX-Other: y\r\n"
               "WWW-AUTHENTICATE: Digest realm=\"b\"\r\n\r\nhello"));
    // The same component is used for several requests in this test, which also shows that the
    // header fields are filled anew for each answer.
    http.URL = server.Url("/");
    http.Action();
    EXPECT_EQ(http.ContentType, "text/plain");
    EXPECT_EQ(http.ContentLength, 5);
    // Both lines are kept in the order they arrived, although the names differ in case. The line
    // without a colon between them is skipped and does not end the block.
    EXPECT_EQ(http.AuthenticateHeaders, (StringList{"Basic realm=\"a\"", "Digest realm=\"b\""}));
    EXPECT_EQ(http.Content.Bytes(), "hello");

    // The value is cut at a fixed offset of two behind the colon, made for a colon and one blank.
    // With no blank there, the "t" of "text/html" falls into the skipped part.
    CaptureServer tight(Answer("HTTP/1.0 200 OK\r\nContent-Type:text/html\r\n\r\n"));
    http.URL = tight.Url("/");
    http.Action();
    EXPECT_EQ(http.ContentType, "ext/html");
    // Neither the challenges nor the length of the previous answer remain when the new one has no
    // such headers.
    EXPECT_TRUE(http.AuthenticateHeaders.empty());
    EXPECT_EQ(http.ContentLength, 0);
}

TEST(Headers, AContentLengthThatIsNoNumberCountsAsNone) {
    // Blanks around the digits are accepted. The last value is larger than an int32_t can hold
    // (2147483647) and gives 0, not a clamped or wrapped number.
    const std::pair<const char*, int32_t> cases[] = {
        {"12", 12}, {"12 ", 12}, {"  7", 7}, {"many", 0}, {"-5", 0}, {"", 0}, {"99999999999", 0}};
    for (const auto& [value, want] : cases) {
        CaptureServer server(
            Answer(std::string("HTTP/1.0 200 OK\r\nContent-Length: ") + value + "\r\n\r\n"));
        T_HTTP http;
        http.URL = server.Url("/");
        http.Action();
        EXPECT_EQ(http.ContentLength, want) << value;
        // An unusable length does not fail the request; the end of the connection marks the end of
        // the body.
        EXPECT_EQ(http.ErrorCode, ecNone) << value;
    }
}

// What the status line of the HEAD (or the GET) answer does to the request.
struct StatusCase {
    const char* name;
    // May contain the placeholder @ELSEWHERE@, which the test replaces with the URL of a second
    // server.
    std::string headAnswer;
    std::string getAnswer;
    // Kept as a plain number, so the table also pins the numeric values of the codes: 0 for
    // ecNone, 3 for a protocol failure.
    int32_t errorCode;
    int32_t statusCode;
    const char* statusText;
    // 1 when the HEAD's status ended the request, 2 when the GET was sent as well.
    int connections;
    const char* content;
};

class Status : public ::testing::TestWithParam<StatusCase> {};

TEST_P(Status, DecidesTheOutcome) {
    const StatusCase& c = GetParam();
    CaptureServer elsewhere(Answer(kOk));
    // The table is written without knowing the port of the second server, so the URL is filled in
    // here. 11 is the length of the placeholder "@ELSEWHERE@".
    auto fill = [&](std::string s) {
        const size_t at = s.find("@ELSEWHERE@");
        if (at != std::string::npos) s.replace(at, 11, elsewhere.Url("/x"));
        return s;
    };
    CaptureServer server(Scripts{Answer(fill(c.headAnswer)), Answer(fill(c.getAnswer))});
    T_HTTP http;
    http.URL = server.Url("/");
    http.Action();
    server.Stop();
    elsewhere.Stop();
    EXPECT_EQ(static_cast<int32_t>(http.ErrorCode.load()), c.errorCode);
    EXPECT_EQ(http.StatusCode, c.statusCode);
    EXPECT_EQ(http.StatusText, c.statusText);
    EXPECT_EQ(server.Connections(), c.connections);
    EXPECT_EQ(http.Content.Bytes(), c.content);
    // Holds even for the 405 and 501 answers that carry a Location: once the HEAD is disregarded,
    // so is its redirect.
    EXPECT_EQ(elsewhere.Connections(), 0);
}

// The text "Fine" differs from the usual "OK", so StatusText shows that it was the GET's status
// line that was read last.
const std::string kPage = "HTTP/1.0 200 Fine\r\n\r\npage";

// A 405 or 501 is forgiven for the HEAD only; Get405 fails with 3. Reading stops after a failing
// GET's status line, so everything behind it becomes content: Get405, which has no headers, leaves
// "\r\n", the blank line of its empty block. In NoDigits the text "Odd" is still taken although
// "4x4" gives code 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, Status,
    ::testing::Values(
        StatusCase{"Head404On10", "HTTP/1.0 404 Not Found\r\n\r\n", kPage, 3, 404, "Not Found", 1,
                   ""},
        StatusCase{"Head404On11", "HTTP/1.1 404 Not Found\r\n\r\n", kPage, 3, 404, "Not Found", 1,
                   ""},
        StatusCase{"Head500", "HTTP/1.0 500 Server Error\r\n\r\n", kPage, 3, 500, "Server Error", 1,
                   ""},
        // A server that knows no HEAD: the GET still goes out, to the original place.
        StatusCase{"Head405", "HTTP/1.1 405 Method Not Allowed\r\nLocation: @ELSEWHERE@\r\n\r\n",
                   kPage, 0, 200, "Fine", 2, "page"},
        StatusCase{"Head501", "HTTP/1.0 501 Not Implemented\r\nLocation: @ELSEWHERE@\r\n\r\n",
                   kPage, 0, 200, "Fine", 2, "page"},
        StatusCase{"Get405", kOk, "HTTP/1.1 405 Method Not Allowed\r\n\r\n", 3, 405,
                   "Method Not Allowed", 2, "\r\n"},
        // After a failing GET the rest of the answer is the content.
        StatusCase{"Get404", kOk,
                   "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n<h1>no</h1>", 3, 404,
                   "Not Found", 2, "Content-Type: text/html\r\n\r\n<h1>no</h1>"},
        StatusCase{"Get11Ok", "HTTP/1.1 200 OK\r\n\r\n", "HTTP/1.1 204 No Content\r\n\r\n", 0, 204,
                   "No Content", 2, ""},
        // Other versions are not recognised at all.
        StatusCase{"OtherVersions", "HTTP/2 404 Not Found\r\n\r\n", "HTTP/0.9 500 Bad\r\n\r\npage",
                   0, 0, "", 2, "page"},
        // Status digits that are no number: a protocol failure.
        StatusCase{"NoDigits", "HTTP/1.0 4x4 Odd\r\n\r\n", kPage, 3, 0, "Odd", 1, ""},
        StatusCase{"ShortLine", "HTTP/1.0 20\r\n\r\n", kPage, 3, 0, "", 1, ""}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return info.param.name; });

TEST(Body, EndsWithTheConnectionAndArrivesWholeChunkByChunk) {
    std::string body;
    // The pattern runs through the values 0 to 250 and repeats after 251 bytes, a prime, so it
    // does not line up with the receive chunks. It contains NUL, CR and LF, which must arrive
    // untouched.
    for (int i = 0; i < 300000; ++i) body += static_cast<char>(i * 31 % 251);
    const std::string head = "HTTP/1.0 200 OK\r\nContent-Length: 300000\r\n\r\n";
    // The HEAD's answer announces 300000 bytes but brings none, as is right for a HEAD; the client
    // must not wait for them.
    CaptureServer server(Scripts{Answer(head), Answer(head + body)});
    T_HTTP http;
    std::vector<long> counts;
    // A trace message is the number of bytes just received, as decimal text, which is why the
    // handler can add the messages up.
    http.OnTrace = [&](const std::string& s, int level) {
        EXPECT_EQ(level, 2);
        counts.push_back(std::stol(s));
    };
    http.URL = server.Url("/big");
    http.Action();
    EXPECT_EQ(http.ErrorCode, ecNone);
    ASSERT_EQ(http.Content.Size(), body.size());
    // Compared inside EXPECT_TRUE so that a failure does not print 300000 bytes twice.
    EXPECT_TRUE(http.Content.Bytes() == body);
    // Every byte received is traced once: headers a byte at a time, the body in chunks.
    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0L),
              static_cast<long>(2 * head.size() + body.size()));
    EXPECT_LE(*std::max_element(counts.begin(), counts.end()),
              static_cast<long>(kReceiveBufferSize));
    // Counts above 1 can come from the body alone, so this rules out a body that is also fetched
    // byte by byte.
    EXPECT_GE(std::count_if(counts.begin(), counts.end(), [](long n) { return n > 1; }), 10);
}

TEST(Body, ASlowTrickleArrivesWhole) {
    const std::string answer = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nslow but steady";
    // The answer comes in small pieces with pauses, so header lines and the body are spread over
    // many receives. A short receive must not be taken for the end.
    CaptureServer server(Scripts{Answer(kOk), [&](Peer& p) { p.Trickle(answer, 2ms); }});
    T_HTTP http;
    http.URL = server.Url("/");
    http.Action();
    EXPECT_EQ(http.ErrorCode, ecNone);
    EXPECT_EQ(http.ContentType, "text/plain");
    EXPECT_EQ(http.Content.Bytes(), "slow but steady");
}

TEST(Body, AConnectionEndingInTheHeadersLeavesNoBody) {
    // The connection closes in the middle of a header name. The piece "Content-Ty" is dropped, and
    // because the status line was read the request still counts as answered.
    CaptureServer server(Scripts{Answer(kOk), Answer("HTTP/1.0 200 OK\r\nContent-Ty")});
    T_HTTP http;
    http.URL = server.Url("/");
    http.Action();
    EXPECT_EQ(http.ErrorCode, ecNone);
    EXPECT_EQ(http.Content.Size(), 0u);
    EXPECT_EQ(http.ContentType, "");
}

// Hostile servers: headers and bodies that never end. A request that has not returned within
// `limit` is given up on, so a missing limit fails the test instead of hanging it.
bool ReturnsWithin(T_HTTP& http, std::function<void()> request, std::chrono::seconds limit = 60s) {
    // The launch policy matters: a deferred task would not start during wait_for, and the request
    // would look as if it had never returned.
    auto done = std::async(std::launch::async, std::move(request));
    const bool returned = done.wait_for(limit) == std::future_status::ready;
    if (!returned) http.Cancel();
    // The wait is needed after a cancel too, since the task still uses http and whatever the
    // caller's lambda refers to.
    done.wait();
    return returned;
}

struct HostileCase {
    const char* name;
    std::string start;  // sent once
    std::string again;  // then sent until the client goes away; empty: the answer ends
    TransferErrorCode errorCode;
    size_t contentSize;
    // Whether bytes of the body were dropped. A body that exactly fills the limit is complete, so
    // it is false there.
    bool cut;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class Limits : public ::testing::TestWithParam<HostileCase> {};

TEST_P(Limits, EndTheExchange) {
    const HostileCase& c = GetParam();
    // Sends the opening once and then, if the case has a repeated part, goes on with it. With an
    // empty `again` the script returns and the answer ends.
    auto hostile = [&](Peer& p) {
        if (p.Send(c.start) && !c.again.empty()) p.SendForever(c.again);
    };
    for (const bool post : {false, true}) {
        // A POST makes one connection and so meets the hostile script first. For a GET the HEAD is
        // answered normally, so the hostile script meets the GET, whose body is kept.
        CaptureServer server(Scripts{post ? hostile : Answer(kOk), hostile});
        T_HTTP http;
        http.URL = server.Url("/");
        http.LoadPostData("q=x");
        ASSERT_TRUE(ReturnsWithin(http, [&] { post ? http.Post() : http.Action(); })) << post;
        server.Stop();
        EXPECT_EQ(http.ErrorCode, c.errorCode) << post;
        EXPECT_EQ(http.Content.Size(), c.contentSize) << post;
        EXPECT_EQ(http.BodyCut, c.cut) << post;
        EXPECT_EQ(http.SocketHandle(), kNoSocket) << post;
    }
}

// Unlike kOk this stops after the status line, leaving the header block open for a case to extend.
const std::string kHead = "HTTP/1.0 200 OK\r\n";

// LineAtTheLimit adds up as 3 bytes for "X: ", kMaxHeaderLine - 4 letters and 1 for the CR, which
// is exactly kMaxHeaderLine; one letter more fails. LyingLength announces 2000000000 bytes and
// sends "short": the content is the 5 bytes received, and the missing rest is no error.
INSTANTIATE_TEST_SUITE_P(
    Cases, Limits,
    ::testing::Values(
        // A header line of exactly the limit (its CR included) is still read; one byte more
        // fails.
        HostileCase{"LineAtTheLimit",
                    kHead + "X: " + std::string(kMaxHeaderLine - 4, 'a') + "\r\n\r\nbody", "",
                    ecNone, 4, false},
        HostileCase{"LineOverTheLimit",
                    kHead + "X: " + std::string(kMaxHeaderLine - 3, 'a') + "\r\n\r\nbody", "",
                    ecProtocol, 0, false},
        HostileCase{"EndlessLine", kHead + "X: ", std::string(4096, 'a'), ecProtocol, 0, false},
        HostileCase{"EndlessCarriageReturns", kHead, std::string(4096, '\r'), ecProtocol, 0, false},
        HostileCase{"EndlessBlock", kHead, "X-Filler: abcdefghijklmnopqrstuvwxyz\r\n", ecProtocol,
                    0, false},
        HostileCase{"EndlessStatusLine", "HTTP/1.0 200 ", std::string(4096, 'O'), ecProtocol, 0,
                    false},
        // The body is kept up to the limit; past it the transfer ends as if the server had
        // closed, and the request counts as answered.
        HostileCase{"EndlessBody", kHead + "\r\n", std::string(kReceiveBufferSize, 'x'), ecNone,
                    kMaxBody, true},
        HostileCase{"BodyAtTheLimit", kHead + "\r\n" + std::string(kMaxBody, 'x'), "", ecNone,
                    kMaxBody, false},
        HostileCase{"LyingLength", kHead + "Content-Length: 2000000000\r\n\r\nshort", "", ecNone, 5,
                    false}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

TEST(Failure, AnExceptionFromTheTraceHandlerEndsTheRequestAsAFailure) {
    CaptureServer server(Answer(kOk));
    T_HTTP http;
    // The handler is called as bytes come in, so the exception strikes in the middle of an
    // exchange with the socket open. Action must close it and turn the exception into an error
    // code.
    http.OnTrace = [](const std::string&, int) { throw std::runtime_error("handler broke"); };
    http.URL = server.Url("/");
    EXPECT_NO_THROW(http.Action());
    EXPECT_EQ(http.ErrorCode, ecSocket);
    EXPECT_EQ(http.SocketHandle(), kNoSocket);
    // The same component is used again, now for a POST, to show that the first failure leaves it
    // able to run and report another request.
    http.LoadPostData("x=1");
    EXPECT_NO_THROW(http.Post());
    EXPECT_EQ(http.ErrorCode, ecSocket);
}

// Giving up on a request from another thread, as the search run does after a time-out.
class GiveUp : public ::testing::Test {
  protected:
    // Runs the request on a worker, cancels it once `ready` holds (the server has seen what the
    // client had to send) and waits for the worker.
    void RunAndCancel(std::function<void()> request, const std::function<bool()>& ready) {
        std::promise<void> done;
        std::thread worker([&] {
            request();
            done.set_value();
        });
        // Polls for at most about ten seconds, then cancels regardless, so a request that never
        // reaches the server cannot hang the test here.
        for (int i = 0; i < 10000 && !ready(); ++i) std::this_thread::sleep_for(1ms);
        auto finished = done.get_future();
        // The clock starts right before the cancel, so `took` measures how fast the request gives
        // up and not how long it had been running.
        const auto start = std::chrono::steady_clock::now();
        http.Cancel();
        const bool returned = finished.wait_for(1s) == std::future_status::ready;
        took = std::chrono::steady_clock::now() - start;
        if (!returned) finished.wait();  // keep the test from crashing; it has failed anyway
        // The worker refers to locals of this function, and destroying a thread that has not been
        // joined would terminate the program.
        worker.join();
        EXPECT_TRUE(returned);
    }
    T_HTTP http;
    std::chrono::steady_clock::duration took{};
};

TEST_F(GiveUp, ASilentHeadEndsPromptlyAndTheGetConnectsNowhere) {
    // The server takes the request and never answers, so nothing but the cancel can end the HEAD.
    CaptureServer server(Silence());
    http.URL = server.Url("/");
    RunAndCancel([&] { http.Action(); }, [&] { return server.Requests().size() == 1; });
    EXPECT_LT(took, 1s);
    server.Stop();
    // The cancel outlives the HEAD it interrupts: the GET that would normally follow makes no
    // connection.
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_EQ(http.ErrorCode, ecNone);  // the watcher records the time-out itself
    EXPECT_EQ(http.Content.Size(), 0u);
}

TEST_F(GiveUp, ASilentBodyKeepsWhatArrivedSoFar) {
    // WaitForStop keeps the connection open after the first part. The body therefore has no
    // natural end, and what is in Content was there when the cancel came.
    CaptureServer server(Scripts{Answer(kOk), [](Peer& p) {
                                     p.Send("HTTP/1.0 200 OK\r\n\r\nfirst part");
                                     p.WaitForStop();
                                 }});
    http.URL = server.Url("/");
    // Header bytes are traced one by one; the first longer receive is the GET's first part.
    std::atomic<bool> bodyArrived{false};
    // The request calls this while the test's own thread polls the flag, hence the atomic.
    http.OnTrace = [&](const std::string& s, int) {
        if (s != "1") bodyArrived = true;
    };
    RunAndCancel([&] { http.Action(); }, [&] { return bodyArrived.load(); });
    EXPECT_EQ(http.Content.Bytes(), "first part");
}

TEST_F(GiveUp, ASilentPostEndsPromptly) {
    CaptureServer server(Silence());
    http.URL = server.Url("/");
    http.LoadPostData("q=x");
    RunAndCancel([&] { http.Post(); }, [&] { return server.Requests().size() == 1; });
    EXPECT_EQ(http.ErrorCode, ecNone);
}

TEST_F(GiveUp, ACancelBeforeTheWorkerStartsKeepsItFromConnecting) {
    CaptureServer server(Answer(kOk));
    http.URL = server.Url("/");
    // No request is running yet, so the cancel has to be remembered by the component until
    // ResetCancel. Otherwise a worker that starts late would carry out a request already given up.
    http.Cancel();
    std::thread worker([&] { http.Action(); });
    worker.join();
    EXPECT_EQ(server.Connections(), 0);
    // Reset, the component serves the next request.
    http.ResetCancel();
    http.Action();
    server.Stop();
    // Both connections belong to the request after the reset, as the count was still 0 before it.
    EXPECT_EQ(server.Connections(), 2);
    EXPECT_EQ(http.ErrorCode, ecNone);
}

// A give-up during the host-name look-up ends the request at once, while the look-up itself is
// still held; the request then looks nothing up and connects nowhere (not even for the GET
// after the HEAD), and leaves no error code.
class GiveUpDuringLookUp : public ::testing::TestWithParam<bool> {};

TEST_P(GiveUpDuringLookUp, EndsTheRequestAtOnceAndAsksNothingMore) {
    const bool post = GetParam();
    CaptureServer server(Answer(kOk));
    SlowLookUp slow;
    T_HTTP http;
    // Replaces the component's own look-up with one whose answer the test holds back and counts.
    http.LookUp = slow.Function();
    http.URL = "http://slow.test:" + std::to_string(server.Port()) + "/";
    if (post) http.LoadPostData("q=x");
    std::promise<void> done;
    std::thread worker([&] {
        post ? http.Post() : http.Action();
        done.set_value();
    });
    // The cancel must come while the look-up is under way; an earlier one would only repeat the
    // case of a cancel before the start.
    ASSERT_TRUE(slow.WaitForCalls(1));
    http.Cancel();
    // The hold is 5 s: a request that waited for the look-up would return only after it.
    const bool returned = done.get_future().wait_for(4s) == std::future_status::ready;
    // Checked before anything releases the look-up: the request has come back although its
    // question was still unanswered.
    EXPECT_EQ(slow.Answered(), 0);
    worker.join();
    EXPECT_TRUE(returned);
    // For a GET this shows that the second request, after the HEAD, did not ask for the name
    // again.
    EXPECT_EQ(slow.Calls(), 1);
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_EQ(http.ErrorCode, ecNone);

    // Reset, the next request looks up and connects as usual.
    slow.Release();
    http.ResetCancel();
    post ? http.Post() : http.Action();
    server.Stop();
    // The count includes the cancelled look-up. A connection asks once, so a POST makes 1 + 1 = 2
    // and a HEAD with its GET makes 1 + 2 = 3.
    EXPECT_EQ(slow.Calls(), post ? 2 : 3);
    EXPECT_EQ(server.Connections(), post ? 1 : 2);
    EXPECT_EQ(http.ErrorCode, ecNone);
}

INSTANTIATE_TEST_SUITE_P(GetAndPost, GiveUpDuringLookUp, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Post" : "Get"; });

// The sum of the traced counts that add to the received bytes.
struct TracedBytes {
    // The handler keeps a pointer to this object, which must therefore stay in place for as long
    // as the component may trace.
    void Attach(T_HTTP& http) {
        http.OnTrace = [this](const std::string& s, int) {
            const long n = std::stol(s);
            // Header bytes are reported one at a time as "1", so leaving those out gives the body
            // bytes. A body chunk of a single byte would be left out too.
            if (n > 1) total += n;
        };
    }
    std::atomic<long> total{0};
};

struct EarlyCase {
    const char* name;
    std::string location;  // of the HEAD answer; "TARGET": the other server, "SELF": the same
    int status;            // of the HEAD answer
    // Whether the GET sent along with the HEAD supplies the page. If not, its answer is dropped.
    bool earlyUsed;
};

class EarlyGet : public ::testing::TestWithParam<EarlyCase> {};

TEST_P(EarlyGet, TheGetGoesWithTheHeadAndIsUsedUnlessTheHeadLeadsElsewhere) {
    const EarlyCase& c = GetParam();
    const std::string early = "early answer of the first place";
    const std::string moved = "the moved page";
    CaptureServer target(Answer(kOk + moved));
    // The HEAD is answered once the early GET has arrived, so that the server sees both
    // whatever the HEAD's answer makes of the early GET.
    std::atomic<int> heads{0};
    // The script refers to the server being built here; that works because it runs only when a
    // connection arrives.
    CaptureServer origin(
        [&](Peer& p) {
            // rfind with position 0 tests for a prefix. The early GET is answered at once, without
            // waiting for the HEAD.
            if (p.Request().rfind("HEAD ", 0) != 0) return void(p.Send(kOk + early));
            ++heads;
            // The HEAD's answer waits until both requests are recorded, for at most about ten
            // seconds. Without the wait, a HEAD that makes the early GET useless could end it
            // before the server had seen it.
            for (int i = 0; i < 10000 && origin.Requests().size() < 2; ++i)
                std::this_thread::sleep_for(1ms);
            std::string location = c.location == "TARGET" ? target.Url("/new")
                                   : c.location == "SELF" ? "http://" + HostPort(origin) + "/old"
                                                          : c.location;
            p.Send("HTTP/1.0 " + std::to_string(c.status) + " X\r\n" +
                   (location.empty() ? "" : "Location: " + location + "\r\n") + "\r\n");
        },
        true, /*concurrent=*/true);
    T_HTTP http;
    TracedBytes traced;
    traced.Attach(http);
    http.EarlyGet = true;
    http.URL = origin.Url("/old");
    http.Action();
    origin.Stop();
    target.Stop();

    // The origin saw both requests as they are sent one after the other.
    std::vector<std::string> seen = origin.Requests();
    // The two requests travel at the same time and may arrive in either order. Sorting puts the
    // GET first.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"GET /old HTTP/1.0\r\n\r\n",
                                              "HEAD /old HTTP/1.0\r\n\r\n"}));
    EXPECT_EQ(heads, 1);
    if (c.earlyUsed) {
        EXPECT_EQ(http.ErrorCode, ecNone);
        EXPECT_EQ(http.Content.Bytes(), early);
        // The bytes of the early answer are reported once, although they may have arrived before
        // it was clear that they would be used.
        EXPECT_EQ(traced.total, static_cast<long>(early.size()));
        // This covers the 405 case, whose Location points at the target and is disregarded because
        // the server knows no HEAD.
        EXPECT_EQ(target.Connections(), 0);
    } else if (c.status >= 400) {
        // As without the early GET: the failed HEAD leaves no content.
        EXPECT_EQ(http.ErrorCode, ecProtocol);
        EXPECT_EQ(http.Content.Size(), 0u);
        // The origin did send the early page, but its bytes must not be counted for a request that
        // failed.
        EXPECT_EQ(traced.total, 0);
        EXPECT_EQ(target.Connections(), 0);
    } else {
        EXPECT_EQ(http.ErrorCode, ecNone);
        EXPECT_EQ(http.Content.Bytes(), moved);
        EXPECT_EQ(target.Requests(), std::vector<std::string>{"GET /new HTTP/1.0\r\n\r\n"});
        EXPECT_EQ(traced.total, static_cast<long>(moved.size()));  // none of the early bytes
        EXPECT_EQ(http.PageAddress(), target.Url("/new"));
    }
    EXPECT_EQ(http.SocketHandle(), kNoSocket);
}

// Two cases turn on the address and not on the status: both answer 302, but "SELF" leads back to
// the address already being fetched, so the early GET stands, while "TARGET" makes a new GET
// necessary.
INSTANTIATE_TEST_SUITE_P(Heads, EarlyGet,
                         ::testing::Values(EarlyCase{"NoLocation", "", 200, true},
                                           EarlyCase{"TheSameAddress", "SELF", 302, true},
                                           EarlyCase{"NoHeadKnown", "TARGET", 405, true},
                                           EarlyCase{"AnotherAddress", "TARGET", 302, false},
                                           EarlyCase{"AFailedHead", "", 404, false}),
                         [](const ::testing::TestParamInfo<EarlyCase>& info) {
                             return info.param.name;
                         });

TEST_F(GiveUp, ACancelEndsTheEarlyGetToo) {
    // Both requests arrive, neither gets an answer.
    CaptureServer server(Silence(), true, /*concurrent=*/true);
    http.EarlyGet = true;
    http.URL = server.Url("/");
    // Waits for two requests, so that the cancel meets the HEAD and the early GET while both are
    // open. Ending only one of them would leave Action waiting for the other.
    RunAndCancel([&] { http.Action(); }, [&] { return server.Requests().size() == 2; });
    EXPECT_LT(took, 1s);
    server.Stop();
    EXPECT_EQ(server.Connections(), 2);
    EXPECT_EQ(http.ErrorCode, ecNone);
    EXPECT_EQ(http.Content.Size(), 0u);
}

TEST(LookUp, ANameGoesToTheSystemResolverOnItsOwnThread) {
    CaptureServer server(Scripts{Answer(kOk), Answer(kOk + "body")});
    T_HTTP http;
    // No look-up function is set in this test, so the name goes through the component's default.
    http.URL = "http://localhost:" + std::to_string(server.Port()) + "/";
    http.Action();
    EXPECT_EQ(http.ErrorCode, ecNone);
    EXPECT_EQ(http.IpAddress, 0x7F000001u);
    EXPECT_EQ(http.Content.Bytes(), "body");
}

}  // namespace
}  // namespace findlark
