/*
 * Fixes the texts that a search run sends and shows: encoded search words, elapsed time and error
 * messages. EncodeFormQuery writes the words as UTF-8 with web form escapes, while EncodeQuery
 * leaves umlauts and signs such as & and % as they are. EncodeQueryFor picks one of the two from
 * the engine's option or, failing that, from the scheme of its URL.
 */
#include "core/run/run_texts.h"

#include <gtest/gtest.h>

namespace findlark {
namespace {

TEST(RunTexts, TheFormEncodingIsUtf8AndEscapesAllButTheUnreservedBytes) {
    // Input is single-byte text: \xE4 leaves as the two UTF-8 bytes %C3%A4, and \x80, the euro
    // sign, as three.
    const std::pair<std::string, std::string> cases[] = {
        {"K\xE4se M\xFCller & S\xF6hne", "K%C3%A4se+M%C3%BCller+%26+S%C3%B6hne"},
        {"C++ AT&T 100% #1", "C%2B%2B+AT%26T+100%25+%231"},
        {"\"a=b?\"", "%22a%3Db%3F%22"},
        {"Stra\xDF"
         "e \x80",
         "Stra%C3%9Fe+%E2%82%AC"},
        {"a\r\nb\t\x7F", "a%0D%0Ab%09%7F"},
        {"-._*~'/", "-._*%7E%27%2F"},
        {"", ""},
    };
    for (const auto& [words, sent] : cases) EXPECT_EQ(EncodeFormQuery(words), sent) << words;
}

TEST(RunTexts, TheEncodingOfAnEngineGoesByItsSchemeUnlessItsOptionsSayOtherwise) {
    struct Case {
        const char* url;
        QueryEncoding option;
        bool form;
    };
    // Form and Plain override the scheme. ByScheme ignores upper and lower case, and an empty URL
    // counts as not https.
    const Case cases[] = {
        {"https://example.test/?q=", QueryEncoding::ByScheme, true},
        {"HTTPS://example.test/?q=", QueryEncoding::ByScheme, true},
        {"http://example.test/?q=", QueryEncoding::ByScheme, false},
        {"http://example.test/?q=", QueryEncoding::Form, true},
        {"https://example.test/?q=", QueryEncoding::Plain, false},
        {"", QueryEncoding::ByScheme, false},
    };
    for (const Case& c : cases) {
        EngineDefinition e;
        e.RequestUrl = c.url;
        e.Options.Query = c.option;
        EXPECT_EQ(EncodeQueryFor(e, "K\xE4se &"), c.form ? "K%C3%A4se+%26" : "K\xE4se+&")
            << c.url << " " << static_cast<int>(c.option);
    }
}

TEST(RunTexts, QueryEncodingAndMessages) {
    EXPECT_EQ(EncodeQuery("a \"b c\""), "a+%22b+c%22");
    EXPECT_EQ(EncodeQuery("&=%\xE4\xFC"), "&=%\xE4\xFC");
    // Control bytes cannot reach the request line as they are.
    EXPECT_EQ(EncodeQuery("a\r\nX-Injected: yes\r\n\r\nGET /evil"),
              "a%0D%0AX-Injected:+yes%0D%0A%0D%0AGET+/evil");
    // The explicit length keeps the leading NUL in the string. Bytes below 0x20 and 0x7F are
    // escaped, \x80 is not.
    EXPECT_EQ(EncodeQuery(std::string("\x00\x01\t\x1F\x7F\x80~", 7)), "%00%01%09%1F%7F\x80~");
    // An engine on plain http gets exactly these bytes, whatever they are.
    EngineDefinition plain;
    plain.RequestUrl = "http://example.test/?q=";
    EXPECT_EQ(EncodeQueryFor(plain, "C++ & \xE4=%#?"), "C+++&+\xE4=%#?");
    // 85 = 1 * 60 + 25.
    EXPECT_EQ(ElapsedTimeText(85), "1 Min 25 Sek");
    EXPECT_EQ(ElapsedTimeText(0), "0 Min 0 Sek");
    EXPECT_EQ(MessageFor(ecNoConnection), "Kann keine Verbindung herstellen");
    EXPECT_EQ(MessageFor(ecSocket), "Socket-Fehler");
    EXPECT_EQ(MessageFor(ecProtocol), "Protokoll-Fehler");
    EXPECT_EQ(MessageFor(ecTimeout), "TimeOut-Fehler");
}

}  // namespace
}  // namespace findlark
