// The Windows formats: the locale's own through GetDateFormatEx and GetTimeFormatEx, the C
// locale as the C library writes it on Linux.
#include <gtest/gtest.h>

#include <limits>

#include "core/platform/date_format.h"

namespace findlark {
namespace {

// Days since 1899-12-30 with the time of day as the fraction: 0.604166... of 24 hours is 14:30.
const double kJune15 = 35961.604166666664;                           // 1998-06-15 14:30
const double kDec21 = 36150.0 + (14 * 3600 + 5 * 60 + 9) / 86400.0;  // 1998-12-21 14:05:09

TEST(DateTimeFormat, ShortDateAndLongTimeOfTheLocale) {
    struct Case {
        const char* locale;
        double value;
        const char* date;
        const char* time;
    };
    // An unknown name gives the C texts. The German names are accepted with "_" or "-", with or
    // without the ".UTF-8" ending, and 0.0 is 1899-12-30 at midnight, so 0.75 is 18:00 of that
    // day.
    const Case cases[] = {
        {"C", kJune15, "06/15/98", "14:30:00"},
        {"C", kDec21, "12/21/98", "14:05:09"},
        {"xx_YY.UTF-8", kJune15, "06/15/98", "14:30:00"},
        {"de_DE.UTF-8", kDec21, "21.12.1998", "14:05:09"},
        {"de-DE", 0.0, "30.12.1899", "00:00:00"},
        {"de_DE", 0.75, "30.12.1899", "18:00:00"},
    };
    for (const Case& c : cases) {
        const DateTimeFormat format(c.locale);
        EXPECT_EQ(format.ShortDate(c.value), c.date) << c.locale;
        EXPECT_EQ(format.LongTime(c.value), c.time) << c.locale;
    }
}

TEST(DateTimeFormat, ValuesThatAreNoDateGiveEmptyTexts) {
    const DateTimeFormat de("de-DE");
    for (double v : {std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300,
                     std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(de.ShortDate(v), "") << v;
        EXPECT_EQ(de.LongTime(v), "") << v;
    }
}

// The text depends on the settings of the machine, so the test can ask for no more than a date and
// a time that are not empty.
TEST(DateTimeFormat, TheUserFormatIsOneOfTheSystem) {
    EXPECT_FALSE(UserDateTimeFormat().ShortDate(kDec21).empty());
    EXPECT_FALSE(UserDateTimeFormat().LongTime(kDec21).empty());
}

}  // namespace
}  // namespace findlark
