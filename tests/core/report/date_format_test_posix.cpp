/*
 * Compares the dates and times that DateTimeFormat writes with fixed texts and with strftime_l,
 * for values given as day numbers and as DateTimeParts. Checks that need the German locale ask
 * HasLocale first and are skipped when it is not installed. The tests of the process locale and of
 * the environment change global state, so the first puts the old locale back and the second does
 * its work in a forked child.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "core/platform/date_format.h"

namespace findlark {
namespace {

// Days since 1899-12-30, with the time of day as the fraction: 0.604166... times 24 is 14.5 hours,
// so 14:30.
const double kJune15 = 35961.604166666664;                           // 1998-06-15 14:30
// 36150 is 189 days after 35961, and the fraction is the number of seconds since midnight divided
// by the 86400 of a day.
const double kDec21 = 36150.0 + (14 * 3600 + 5 * 60 + 9) / 86400.0;  // 1998-12-21 14:05:09

// newlocale returns null for a name that the system does not have; the object made for a known one
// is freed at once, since just its existence matters.
bool HasLocale(const char* name) {
    locale_t l = ::newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
    if (l) ::freelocale(l);
    return l != nullptr;
}

TEST(DateTimeFormat, ShortDateAndLongTimeOfTheLocale) {
    const DateTimeFormat c("C");
    EXPECT_EQ(c.ShortDate(kJune15), "06/15/98");
    EXPECT_EQ(c.LongTime(kJune15), "14:30:00");
    EXPECT_EQ(c.ShortDate(kDec21), "12/21/98");
    EXPECT_EQ(c.LongTime(kDec21), "14:05:09");
    // Unknown names fall back to C.
    const DateTimeFormat unknown("xx_YY.UTF-8");
    EXPECT_EQ(unknown.ShortDate(kJune15), "06/15/98");

    if (!HasLocale("de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 not installed (scripts/setup.sh)";
    const DateTimeFormat de("de_DE.UTF-8");
    EXPECT_EQ(de.ShortDate(kDec21), "21.12.1998");
    EXPECT_EQ(de.LongTime(kDec21), "14:05:09");
    EXPECT_EQ(de.ShortDate(0.0), "30.12.1899");
    EXPECT_EQ(de.LongTime(0.75), "18:00:00");
}

TEST(DateTimeFormat, LongTimeIsWhatStrftimeWrites) {
    for (const char* name : {"C", "de_DE.UTF-8", "en_US.UTF-8", "en_US.ISO-8859-1"}) {
        if (!HasLocale(name)) continue;
        const DateTimeFormat format(name);
        locale_t l = ::newlocale(LC_TIME_MASK, name, static_cast<locale_t>(nullptr));
        ASSERT_NE(l, static_cast<locale_t>(nullptr));
        for (int h = 0; h < 24; ++h)
            for (const int m : {0, 7, 59})
                for (const int sec : {0, 9, 59}) {
                    // The same time goes in twice, as parts and as an encoded day number, so a
                    // second lost in rounding the fraction would show. struct tm counts years from
                    // 1900 and months from 0, hence 98 and 11 for December 1998.
                    DateTimeParts p;
                    p.year = 1998;
                    p.month = 12;
                    p.day = 21;
                    p.hour = h;
                    p.minute = m;
                    p.second = sec;
                    std::tm tm{};
                    tm.tm_year = 98;
                    tm.tm_mon = 11;
                    tm.tm_mday = 21;
                    tm.tm_hour = h;
                    tm.tm_min = m;
                    tm.tm_sec = sec;
                    char buf[64];
                    const size_t n = ::strftime_l(buf, sizeof buf, "%X", &tm, l);
                    EXPECT_EQ(format.LongTime(p), std::string(buf, n)) << name;
                    EXPECT_EQ(format.LongTime(EncodeDateTime(p)), std::string(buf, n)) << name;
                }
        ::freelocale(l);
    }
}

TEST(DateTimeFormat, ValuesThatAreNoDateGiveEmptyTexts) {
    const DateTimeFormat c("C");
    for (double v : {std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300,
                     std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(c.ShortDate(v), "") << v;
        EXPECT_EQ(c.LongTime(v), "") << v;
    }
}

TEST(DateTimeFormat, TheProcessLocaleDoesNotMatter) {
    if (!HasLocale("de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 not installed (scripts/setup.sh)";
    // Copied, because the text setlocale returns may be overwritten by the next call.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const DateTimeFormat c("C");
    EXPECT_EQ(c.ShortDate(kDec21), "12/21/98");
    std::setlocale(LC_ALL, old.c_str());
}

// Each environment needs a fresh process, since the user's format is made once.
bool UserFormatIn(const char* lcAll, const char* lcTime, const char* lang,
                  const std::string& want) {
    // The child changes its own copy of the environment, null meaning unset, and reports the
    // comparison as its exit code. _exit leaves without running the exit handlers or flushing the
    // output buffers inherited from the parent.
    const pid_t pid = ::fork();
    if (pid == 0) {
        auto set = [](const char* var, const char* value) {
            if (value)
                ::setenv(var, value, 1);
            else
                ::unsetenv(var);
        };
        set("LC_ALL", lcAll);
        set("LC_TIME", lcTime);
        set("LANG", lang);
        ::_exit(UserDateTimeFormat().ShortDate(kDec21) == want ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// LC_ALL goes before LC_TIME and LC_TIME before LANG; with none of them set the C form is used.
TEST(DateTimeFormat, TheUserFormatFollowsTheEnvironment) {
    EXPECT_TRUE(UserFormatIn(nullptr, nullptr, nullptr, "12/21/98"));
    EXPECT_TRUE(UserFormatIn("C", "de_DE.UTF-8", "de_DE.UTF-8", "12/21/98"));
    if (!HasLocale("de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 not installed (scripts/setup.sh)";
    EXPECT_TRUE(UserFormatIn(nullptr, "de_DE.UTF-8", "C", "21.12.1998"));
    EXPECT_TRUE(UserFormatIn(nullptr, nullptr, "de_DE.UTF-8", "21.12.1998"));
    EXPECT_TRUE(UserFormatIn("de_DE.UTF-8", "C", "C", "21.12.1998"));
}

}  // namespace
}  // namespace findlark
