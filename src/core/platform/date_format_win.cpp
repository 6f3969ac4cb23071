// Dates and times in a Windows locale through GetDateFormatEx and GetTimeFormatEx (the mingw
// runtime has no strftime with a locale of its own). The C locale is written as the C
// library writes it, so both platforms agree on it.
#include <windows.h>

#include <cstdio>

#include "core/platform/date_format.h"
#include "core/platform/wide_win.h"

namespace findlark {

struct DateTimeFormat::Impl {
    std::wstring locale;  // a Windows locale name; empty for the C locale
};

namespace {

// "de_DE.UTF-8@euro" as Windows names it: "de-DE".
std::wstring WindowsLocaleName(std::string_view name) {
    name = name.substr(0, std::min(name.find('.'), name.find('@')));
    std::wstring out;
    for (const char c : name) out += c == '_' ? L'-' : static_cast<wchar_t>(c);
    return out;
}

SYSTEMTIME SystemTime(const DateTimeParts& p) {
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(p.year);
    t.wMonth = static_cast<WORD>(p.month);
    t.wDay = static_cast<WORD>(p.day);
    t.wHour = static_cast<WORD>(p.hour);
    t.wMinute = static_cast<WORD>(p.minute);
    t.wSecond = static_cast<WORD>(p.second);
    return t;
}

std::string Digits(const char* format, int a, int b, int c) {
    char text[32];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

}  // namespace

DateTimeFormat::DateTimeFormat(std::string_view localeName) : impl_(std::make_unique<Impl>()) {
    const std::wstring name = WindowsLocaleName(localeName);
    if (!name.empty() && name != L"C" && name != L"POSIX" && IsValidLocaleName(name.c_str()))
        impl_->locale = name;
}

DateTimeFormat::~DateTimeFormat() = default;

std::string DateTimeFormat::ShortDate(const DateTimeParts& p) const {
    if (!impl_->locale.empty()) {
        const SYSTEMTIME t = SystemTime(p);
        wchar_t text[128];
        const int n =
            GetDateFormatEx(impl_->locale.c_str(), DATE_SHORTDATE, &t, nullptr, text, 128, nullptr);
        if (n > 0) return FromWide(std::wstring_view(text, static_cast<size_t>(n - 1)));
    }
    return Digits("%02d/%02d/%02d", p.month, p.day, p.year % 100);
}

std::string DateTimeFormat::LongTime(const DateTimeParts& p) const {
    if (!impl_->locale.empty()) {
        const SYSTEMTIME t = SystemTime(p);
        wchar_t text[128];
        const int n = GetTimeFormatEx(impl_->locale.c_str(), 0, &t, nullptr, text, 128);
        if (n > 0) return FromWide(std::wstring_view(text, static_cast<size_t>(n - 1)));
    }
    return Digits("%02d:%02d:%02d", p.hour, p.minute, p.second);
}

std::tm LocalTime(std::time_t moment) {
    std::tm tm{};
    localtime_s(&tm, &moment);
    return tm;
}

const DateTimeFormat& UserDateTimeFormat() {
    static const DateTimeFormat format([] {
        wchar_t name[LOCALE_NAME_MAX_LENGTH];
        const int n = GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
        return n > 1 ? FromWide(std::wstring_view(name, static_cast<size_t>(n - 1))) : "C";
    }());
    return format;
}

}  // namespace findlark
