#include "core/run/watchdog.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/run/run_texts.h"

namespace findlark {
namespace {

TEST(Watchdog, TimesOutAtTheTickThatPassesTheLimitAndAbortFollows) {
    std::atomic<bool> abort{false};
    Watchdog w(abort);
    w.ActiveTimeout = 30;
    for (int i = 0; i < 30; ++i) w.tick();
    EXPECT_FALSE(w.TimedOut);
    EXPECT_FALSE(abort);
    w.tick();  // the 31st second of silence
    EXPECT_TRUE(w.TimedOut);
    EXPECT_TRUE(abort);
    EXPECT_EQ(w.ElapsedSeconds, 31);
    // Reset by the driver: the next tick clears the abort flag again.
    w.IdleSeconds = 0;
    w.TimedOut = false;
    w.tick();
    EXPECT_FALSE(abort);
}

TEST(Watchdog, ATrickleOfDataNeverTimesOut) {
    std::atomic<bool> abort{false};
    Watchdog w(abort);
    w.ActiveTimeout = 30;
    for (int second = 1; second <= 200; ++second) {
        w.tick();
        EXPECT_FALSE(w.TimedOut) << second;
        if (second % 20 == 0) w.trace("1");
    }
    EXPECT_EQ(w.BytesReceived, 0);
}

TEST(Watchdog, TheByteCountGoesPastTwoGigabytesWithoutWrapping) {
    std::atomic<bool> abort{false};
    Watchdog w(abort);
    constexpr int64_t kTraces = 120000;  // 19999 bytes each: about 2.4 GB
    for (int64_t i = 0; i < kTraces; ++i) w.trace("19999");
    EXPECT_EQ(w.BytesReceived, kTraces * 19999);
}

TEST(Watchdog, IdleCounterWrapsAt16Bits) {
    std::atomic<bool> abort{false};
    Watchdog w(abort);
    w.ActiveTimeout = 65535;
    w.IdleSeconds = 65535;
    w.tick();
    EXPECT_EQ(w.IdleSeconds, 0);
    EXPECT_FALSE(w.TimedOut);
}

TEST(Watchdog, TraceCountsOnlyChunksBetweenOneAnd20000Bytes) {
    const std::pair<const char*, int32_t> cases[] = {{"1", 0},         {"2", 2},     {"1460", 1460},
                                                     {"19999", 19999}, {"20000", 0}, {"32512", 0},
                                                     {"0", 0},         {"x", 0}};
    for (const auto& [text, added] : cases) {
        std::atomic<bool> abort{false};
        Watchdog w(abort);
        w.IdleSeconds = 7;
        w.trace(text);
        EXPECT_EQ(w.BytesReceived, added) << text;
        EXPECT_EQ(w.IdleSeconds, 0) << text;
    }
}

TEST(RunTexts, TheFormEncodingIsUtf8AndEscapesAllButTheUnreservedBytes) {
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
    EXPECT_EQ(EncodeQuery(std::string("\x00\x01\t\x1F\x7F\x80~", 7)), "%00%01%09%1F%7F\x80~");
    // An engine on plain http gets exactly these bytes, whatever they are.
    EngineDefinition plain;
    plain.RequestUrl = "http://example.test/?q=";
    EXPECT_EQ(EncodeQueryFor(plain, "C++ & \xE4=%#?"), "C+++&+\xE4=%#?");
    EXPECT_EQ(ElapsedTimeText(85), "1 Min 25 Sek");
    EXPECT_EQ(ElapsedTimeText(0), "0 Min 0 Sek");
    EXPECT_EQ(MessageFor(ecNoConnection), "Kann keine Verbindung herstellen");
    EXPECT_EQ(MessageFor(ecSocket), "Socket-Fehler");
    EXPECT_EQ(MessageFor(ecProtocol), "Protokoll-Fehler");
    EXPECT_EQ(MessageFor(ecTimeout), "TimeOut-Fehler");
}

// The tick on one thread, traces on another: a reset is never lost. After a trace the idle
// count can only hold the ticks that came since (plus the one under way); a tick that read the
// count before the reset and wrote it back after would leave far more.
TEST(Watchdog, AResetByATraceIsNeverLostToAConcurrentTick) {
    std::atomic<bool> abort{false};
    Watchdog w(abort);
    w.ActiveTimeout = 65535;
    std::atomic<bool> stop{false};
    std::thread ticker([&] {
        while (!stop) w.tick();
    });
    while (w.ElapsedSeconds == 0) std::this_thread::yield();
    int lost = 0;
    for (int i = 0; i < 3000000 && lost == 0; ++i) {
        const int32_t before = w.ElapsedSeconds;
        w.trace("1");
        const int idle = w.IdleSeconds;
        const int32_t after = w.ElapsedSeconds;
        if (idle > after - before + 1) ++lost;
    }
    stop = true;
    ticker.join();
    EXPECT_EQ(lost, 0);
}

}  // namespace
}  // namespace findlark
