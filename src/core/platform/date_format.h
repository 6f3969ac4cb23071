#pragma once
// The locale's short date and long time of a stored day number. The locale is a private one
// (on POSIX made from the environment), so it works the same whether or not the front end has
// called setlocale, and never changes the process's locale.
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "core/archive/search_record.h"

namespace findlark {

class DateTimeFormat {
  public:
    // A locale name as the environment writes it ("de_DE.UTF-8", "C"; on Windows "de-DE"); an
    // unknown name gives the C locale (on Windows the invariant one).
    explicit DateTimeFormat(std::string_view localeName);
    ~DateTimeFormat();
    DateTimeFormat(const DateTimeFormat&) = delete;
    DateTimeFormat& operator=(const DateTimeFormat&) = delete;

    // Windows-1252 texts; empty for a value that is no date (see DecodeDateTime).
    std::string ShortDate(double dateTime) const;
    std::string LongTime(double dateTime) const;
    // The same for a value already decoded.
    std::string ShortDate(const DateTimeParts& parts) const;
    std::string LongTime(const DateTimeParts& parts) const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// The calendar fields of a moment in the local time zone.
std::tm LocalTime(std::time_t moment);

// The user's locale, made once on first use: on POSIX the LC_TIME locale of the environment
// (LC_ALL, LC_TIME or LANG, the first one set), on Windows the user's default locale.
const DateTimeFormat& UserDateTimeFormat();

}  // namespace findlark
