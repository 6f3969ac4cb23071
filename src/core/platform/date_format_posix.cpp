/*
 * Writes dates and times with strftime_l in a locale object of its own. The constructor looks up
 * once what the locale's codeset and time format are, and the formatting methods go by those
 * answers. Format fills a complete tm from the decoded fields; LongTime goes around it when the
 * locale's time is plain "%H:%M:%S".
 */
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/platform/date_format.h"
#include "core/text/cp1252.h"

namespace findlark {

struct DateTimeFormat::Impl {
    locale_t locale = static_cast<locale_t>(nullptr);
    // Set when strftime's texts come in UTF-8 and have to be turned into Windows-1252.
    bool utf8 = false;
    bool hoursMinutesSeconds = false;  // the long time is "%H:%M:%S", written without strftime
};

DateTimeFormat::DateTimeFormat(std::string_view localeName) : impl_(std::make_unique<Impl>()) {
    const std::string name(localeName.empty() ? "C" : localeName);
    // LC_CTYPE comes along so that the codeset of the time texts is known.
    const int mask = LC_TIME_MASK | LC_CTYPE_MASK;
    impl_->locale = ::newlocale(mask, name.c_str(), static_cast<locale_t>(nullptr));
    // newlocale gives null for a name the system does not know; should "C" fail as well, the texts
    // come out empty.
    if (!impl_->locale) impl_->locale = ::newlocale(mask, "C", static_cast<locale_t>(nullptr));
    if (impl_->locale) {
        const char* codeset = ::nl_langinfo_l(CODESET, impl_->locale);
        impl_->utf8 = codeset && std::strcmp(codeset, "UTF-8") == 0;
        const char* timeFormat = ::nl_langinfo_l(T_FMT, impl_->locale);
        impl_->hoursMinutesSeconds = timeFormat && std::strcmp(timeFormat, "%H:%M:%S") == 0;
    }
}

DateTimeFormat::~DateTimeFormat() {
    if (impl_->locale) ::freelocale(impl_->locale);
}

namespace {

// strftime does not work out the weekday or the day of the year, so both are computed here in case
// the locale's format shows them. The month must be 1 to 12, as it indexes the tables.
std::string Format(const DateTimeFormat::Impl& impl, const char* format, const DateTimeParts& p) {
    if (!impl.locale) return {};
    static constexpr int kMonthStart[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const bool leap = (p.year % 4 == 0 && p.year % 100 != 0) || p.year % 400 == 0;
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    // Counted from 0: 1 March 2024 gives 59 + 1 - 1 + 1 = 60.
    tm.tm_yday = kMonthStart[p.month - 1] + p.day - 1 + (leap && p.month > 2 ? 1 : 0);
    // Sakamoto's weekday rule; 0 is Sunday.
    static constexpr int kMonthShift[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the year before, so a leap day shifts only the dates after
    // it. For 1 March 2024 the sum is 2024 + 506 - 20 + 5 + 2 + 1 = 2518, and 2518 % 7 = 5, a
    // Friday.
    const int y = p.year - (p.month < 3 ? 1 : 0);
    tm.tm_wday = (y + y / 4 - y / 100 + y / 400 + kMonthShift[p.month - 1] + p.day) % 7;
    tm.tm_isdst = -1;
    char buf[256];
    // n is 0 when the text does not fit, which gives an empty string.
    const size_t n = ::strftime_l(buf, sizeof buf, format, &tm, impl.locale);
    const std::string text(buf, n);
    return impl.utf8 ? Utf8ToCp1252(text) : text;
}

}  // namespace

std::string DateTimeFormat::ShortDate(const DateTimeParts& p) const {
    return Format(*impl_, "%x", p);
}

std::string DateTimeFormat::LongTime(const DateTimeParts& p) const {
    if (!impl_->locale || !impl_->hoursMinutesSeconds) return Format(*impl_, "%X", p);
    // The overview page writes one time per archived search; strftime was most of that cost.
    char text[8];
    const int fields[] = {p.hour, p.minute, p.second};
    for (int i = 0; i < 3; ++i) {
        text[3 * i] = static_cast<char>('0' + fields[i] / 10);
        text[3 * i + 1] = static_cast<char>('0' + fields[i] % 10);
        if (i < 2) text[3 * i + 2] = ':';
    }
    return std::string(text, 8);
}

std::tm LocalTime(std::time_t moment) {
    std::tm tm{};
    localtime_r(&moment, &tm);
    return tm;
}

const DateTimeFormat& UserDateTimeFormat() {
    static const DateTimeFormat format([] {
        for (const char* var : {"LC_ALL", "LC_TIME", "LANG"}) {
            const char* v = std::getenv(var);
            // A variable that is set but empty counts as unset. The first one with a value
            // decides, even if the system does not know that locale; the constructor then falls
            // back to "C".
            if (v && *v) return std::string(v);
        }
        return std::string("C");
    }());
    return format;
}

}  // namespace findlark
