#include <gtest/gtest.h>

#include "core/run/run_texts.h"
#include "core/run/watchdog.h"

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
    const std::pair<const char*, int32_t> cases[] = {
        {"1", 0}, {"2", 2}, {"1460", 1460}, {"19999", 19999}, {"20000", 0}, {"32512", 0}, {"0", 0}, {"x", 0}};
    for (const auto& [text, added] : cases) {
        std::atomic<bool> abort{false};
        Watchdog w(abort);
        w.IdleSeconds = 7;
        w.trace(text);
        EXPECT_EQ(w.BytesReceived, added) << text;
        EXPECT_EQ(w.IdleSeconds, 0) << text;
    }
}

TEST(RunTexts, QueryEncodingAndMessages) {
    EXPECT_EQ(EncodeQuery("a \"b c\""), "a+%22b+c%22");
    EXPECT_EQ(EncodeQuery("&=%\xE4\xFC"), "&=%\xE4\xFC");
    EXPECT_EQ(ElapsedTimeText(85), "1 Min 25 Sek");
    EXPECT_EQ(ElapsedTimeText(0), "0 Min 0 Sek");
    EXPECT_EQ(MessageFor(1), "Kann keine Verbindung herstellen");
    EXPECT_EQ(MessageFor(2), "Socket-Fehler");
    EXPECT_EQ(MessageFor(3), "Protokoll-Fehler");
    EXPECT_EQ(MessageFor(5), "TimeOut-Fehler");
}

}  // namespace
}  // namespace findlark
