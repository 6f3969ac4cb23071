/*
 * Turns a search record into its stored bytes and back, and calendar times into fractional day
 * numbers and back. Encoding writes the fields at the header's offsets into a zeroed array;
 * decoding goes through SearchRecordView, which bounds the text lengths, and copies the texts into
 * strings that own them. The time functions share one day count: NowAsDateTime fills the parts and
 * hands them to EncodeDateTime, and DecodeDateTime reverses that.
 */
#include "core/archive/search_record.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

#include "core/platform/date_format.h"

namespace findlark {

namespace {

// The length byte holds at most 251, the largest capacity passed in. Bytes behind a shorter text
// are left as they were, so the caller supplies a zeroed field.
void PutShortString(unsigned char* field, std::string_view text, size_t capacity) {
    const size_t n = std::min(text.size(), capacity);
    field[0] = static_cast<unsigned char>(n);
    std::memcpy(field + 1, text.data(), n);
}

void PutLe(unsigned char* at, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint64_t GetLe(const unsigned char* at, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(at[i]) << (8 * i);
    return v;
}

// Days between 1970-01-01 and the given civil date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Years are counted from March, which puts the leap day at the end: January 2000 belongs to
    // year 1999 here.
    y -= m <= 2;
    // Rounds down for negative years as well: -1 gives era -1, where plain division would give 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing. For the last day of an era, 146096 - 100 + 4 - 1 =
    // 145999, which gives year 399; without the last term it would be 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

constexpr int64_t kDayZeroFromUnix = -25569;  // 1899-12-30
constexpr int64_t kMsPerDay = 86400000;

}  // namespace

SearchRecordBytes EncodeSearchRecord(const SearchRecord& record) {
    SearchRecordBytes b{};
    PutShortString(&b[kQueryTextOffset], record.QueryText, kQueryTextCapacity);
    PutLe(&b[kStartedAtOffset], std::bit_cast<uint64_t>(record.StartedAt), 8);
    // Capped before it is narrowed to two bytes: 70000 is stored as 65535, not as 4464.
    PutLe(&b[kMetaHitCountOffset], std::min<size_t>(record.MetaHitCount, kStoredHitCountMax), 2);
    for (int k = 1; k <= kSearchEntries; ++k) {
        PutShortString(&b[EntryNameOffset(k)], record.EntryNames[k], kEntryNameCapacity);
        PutShortString(&b[EntryPageIdOffset(k)], record.EntryPageIds[k], kEntryPageIdCapacity);
    }
    return b;
}

double SearchRecordView::StartedAt() const {
    return std::bit_cast<double>(GetLe(bytes_ + kStartedAtOffset, 8));
}

size_t SearchRecordView::MetaHitCount() const {
    return static_cast<size_t>(GetLe(bytes_ + kMetaHitCountOffset, 2));
}

SearchRecord DecodeSearchRecord(const unsigned char* b) {
    const SearchRecordView v(b);
    SearchRecord r;
    r.QueryText = v.QueryText();
    r.StartedAt = v.StartedAt();
    r.MetaHitCount = v.MetaHitCount();
    for (int k = 1; k <= kSearchEntries; ++k) {
        r.EntryNames[k] = v.EntryName(k);
        r.EntryPageIds[k] = v.EntryPageId(k);
    }
    return r;
}

double EncodeDateTime(const DateTimeParts& p) {
    const auto day = static_cast<double>(DaysFromCivil(p.year, p.month, p.day) - kDayZeroFromUnix);
    const double time =
        static_cast<double>(((p.hour * 60 + p.minute) * 60 + p.second) * 1000 + p.millisecond) /
        static_cast<double>(kMsPerDay);
    // Before day zero the fraction counts away from zero too: -1.25 is 1899-12-29 06:00.
    return day >= 0 ? day + time : day - time;
}

bool DecodeDateTime(double value, DateTimeParts& p) {
    // Written as a negated range so that NaN fails too. The bounds also keep the product below
    // within int64_t.
    if (!(value > -693594.0 && value < 2958466.0)) return false;
    // Rounded, because most milliseconds have no exact binary fraction and cutting off could lose
    // one.
    const auto ms = static_cast<int64_t>(std::nearbyint(value * static_cast<double>(kMsPerDay)));
    const int64_t day = ms / kMsPerDay;  // towards zero, like the fraction's sign rule above
    int64_t time = ms % kMsPerDay;
    // For -1.25 the day is -1 and the rest -21600000 ms, so dropping the sign gives 06:00 on
    // 1899-12-29.
    if (time < 0) time = -time;
    int64_t year;
    CivilFromDays(day + kDayZeroFromUnix, year, p.month, p.day);
    // Rounding can carry a value just inside the bounds into year 0 or 10000. Month and day are
    // already overwritten when this returns false.
    if (year < 1 || year > 9999) return false;
    p.year = static_cast<int>(year);
    p.millisecond = static_cast<int>(time % 1000);
    time /= 1000;
    p.second = static_cast<int>(time % 60);
    time /= 60;
    p.minute = static_cast<int>(time % 60);
    p.hour = static_cast<int>(time / 60);
    return true;
}

double NowAsDateTime() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    // Rounding down keeps the milliseconds between 0 and 999.
    const auto whole = floor<seconds>(now);
    const std::time_t t = system_clock::to_time_t(whole);
    const auto ms = duration_cast<milliseconds>(now - whole).count();
    const std::tm tm = LocalTime(t);
    DateTimeParts p;
    p.year = tm.tm_year + 1900;
    p.month = tm.tm_mon + 1;
    p.day = tm.tm_mday;
    p.hour = tm.tm_hour;
    p.minute = tm.tm_min;
    p.second = std::min(tm.tm_sec, 59);  // a leap second stays in its minute
    p.millisecond = static_cast<int>(ms);
    return EncodeDateTime(p);
}

}  // namespace findlark
