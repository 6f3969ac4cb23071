#include "core/run/watchdog.h"

#include <gtest/gtest.h>

#include <thread>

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
