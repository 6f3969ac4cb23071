#include "core/net/ip_misc.h"

#include <gtest/gtest.h>

#include "core/net/tcpip.h"

namespace findlark {
namespace {

struct UrlCase {
    const char* url;
    UrlParts want;
};

class SplitUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(SplitUrlTest, TakesTheUrlApart) {
    const UrlParts got = SplitUrl(GetParam().url);
    const UrlParts& want = GetParam().want;
    EXPECT_EQ(got.protocol, want.protocol);
    EXPECT_EQ(got.user, want.user);
    EXPECT_EQ(got.password, want.password);
    EXPECT_EQ(got.host, want.host);
    EXPECT_EQ(got.port, want.port);
    EXPECT_EQ(got.path, want.path);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitUrlTest,
    ::testing::Values(
        // The query may hold ":" and "@": only the authority is searched for them.
        UrlCase{"http://www.example.org/search?q=a:b@c",
                {"http", "", "", "www.example.org", "", "/search?q=a:b@c"}},
        UrlCase{"http://host:8000/x", {"http", "", "", "host", "8000", "/x"}},
        UrlCase{"www.example.org", {"", "", "", "www.example.org", "", ""}},
        UrlCase{"host:8000", {"", "", "", "host", "8000", ""}},
        UrlCase{"http://user:pw@host:81/p", {"http", "user", "pw", "host", "81", "/p"}},
        UrlCase{"http://user@host/p", {"http", "user", "", "host", "", "/p"}},
        // The last ":" lies before the "@": no port.
        UrlCase{"http://user:pw@host/p", {"http", "user", "pw", "host", "", "/p"}},
        UrlCase{"ftp://a:b:c@h:1/", {"ftp", "a", "b:c", "h", "1", "/"}},
        UrlCase{"MailTo:someone@example.org", {"mailto", "someone", "", "example.org", "", ""}},
        UrlCase{"/only/path", {"", "", "", "", "", "/only/path"}},
        UrlCase{"http://host:/x", {"http", "", "", "host", "", "/x"}},
        UrlCase{"", {"", "", "", "", "", ""}}));

TEST(LastPos, FindsTheLastOccurrenceOneBased) {
    EXPECT_EQ(LastPos("a", "banana"), 6u);
    EXPECT_EQ(LastPos("an", "banana"), 4u);
    EXPECT_EQ(LastPos("x", "banana"), 0u);
    EXPECT_EQ(LastPos("", "abc"), 0u);
    EXPECT_EQ(LastPos("abc", "ab"), 0u);
}

TEST(Base64, EncodesWithPaddingInTheStandardAlphabet) {
    const std::pair<std::string, std::string> cases[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"},
                                                         {"\xff\xfe", "//4="},
                                                         {std::string("\0\0\0", 3), "AAAA"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(EncodeBase64(in), out) << in;
}

TEST(Base64, LinesAreBlocksOf45BytesFromTheStart) {
    std::string bytes;
    for (int i = 0; i < 100; ++i) bytes += static_cast<char>(i * 7);
    MemoryStream stream(bytes);
    stream.Seek(stream.Size());  // the encoder rewinds
    const StringList lines = EncodeBase64Lines(stream);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 60u);
    EXPECT_EQ(lines[0], EncodeBase64(bytes.substr(0, 45)));
    EXPECT_EQ(lines[1], EncodeBase64(bytes.substr(45, 45)));
    EXPECT_EQ(lines[2], EncodeBase64(bytes.substr(90)));
    MemoryStream empty;
    EXPECT_TRUE(EncodeBase64Lines(empty).empty());
}

TEST(SetBasicAuth, EncodesUserColonPasswordWhole) {
    T_HTTP http;
    http.SetBasicAuth("Aladdin", "open sesame");
    EXPECT_EQ(http.Authorization, "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    http.SetBasicAuth("user", "");
    EXPECT_EQ(http.Authorization, "Basic dXNlcjo=");
}

TEST(ResolveHost, LooksUpOnlyNamesThatAreNotDottedAddresses) {
    std::vector<std::string> asked;
    auto lookUp = [&](const std::string& name) -> std::optional<IpV4Address> {
        asked.push_back(name);
        if (name == "known.test") return 0x0A000001u;
        if (name == "throws.test") throw std::runtime_error("resolver broke");
        return std::nullopt;
    };
    EXPECT_EQ(ResolveHost("", lookUp), kNoIpAddress);
    EXPECT_EQ(ResolveHost("127.0.0.1", lookUp), 0x7F000001u);
    EXPECT_EQ(ResolveHost("192.168.10.20", lookUp), 0xC0A80A14u);
    EXPECT_TRUE(asked.empty());

    EXPECT_EQ(ResolveHost("known.test", lookUp), 0x0A000001u);
    EXPECT_EQ(ResolveHost("unknown.test", lookUp), kNoIpAddress);
    EXPECT_EQ(ResolveHost("throws.test", lookUp), kNoIpAddress);
    EXPECT_EQ(asked, (std::vector<std::string>{"known.test", "unknown.test", "throws.test"}));
}

TEST(ResolveHost, AsksTheSystemResolver) {
    EXPECT_EQ(ResolveHost("localhost"), 0x7F000001u);
    EXPECT_EQ(IpV4ToText(0x7F000001u), "127.0.0.1");
}

TEST(ParsePort, AcceptsWholeNumbersFrom1To65535) {
    const std::pair<const char*, std::optional<uint16_t>> cases[] = {
        {"80", 80},          {" 8080", 8080},         {"$50", 80},          {"65535", 65535},
        {"0", std::nullopt}, {"65536", std::nullopt}, {"-1", std::nullopt}, {"abc", std::nullopt},
        {"", std::nullopt},  {"80x", std::nullopt}};
    for (const auto& [text, port] : cases) EXPECT_EQ(ParsePort(text), port) << text;
}

TEST(MemoryStream, WritesAtThePositionAndReadsFromIt) {
    MemoryStream s;
    s.Write("hello world");
    s.Seek(6);
    s.Write("there!");
    EXPECT_EQ(s.Bytes(), "hello there!");
    s.Rewind();
    char buf[5];
    EXPECT_EQ(s.Read(buf, 5), 5u);
    EXPECT_EQ(std::string(buf, 5), "hello");
    s.Seek(100);
    EXPECT_EQ(s.Read(buf, 5), 0u);
}

}  // namespace
}  // namespace findlark
