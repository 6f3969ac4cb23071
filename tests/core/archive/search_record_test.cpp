/*
 * Pins down the stored form of a search, byte by byte, and the day numbers used for its start
 * time. Records are encoded and compared with hand-placed bytes, decoded again, and decoded from
 * bytes that no encoder would write. The date tests convert calendar parts to a number and back,
 * expecting exact equality, and check that numbers outside the calendar range are refused.
 */
#include "core/archive/search_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

namespace findlark {
namespace {

// The expected bytes are built from literal offsets, not from the header's constants.
TEST(SearchRecordLayout, EveryFieldAtItsOffset) {
    SearchRecord r;
    r.QueryText = std::string(300, 'q');  // cut to 251
    r.StartedAt = 35961.604166666664;
    r.MetaHitCount = 0x1234;
    r.EntryNames[1] = "Alpha";
    r.EntryPageIds[1] = "ABCDEFGHIJ";
    r.EntryNames[40] = "Twenty-five characters!!!";  // cut to 20
    r.EntryPageIds[40] = "KLMNOPQRSTUV";             // cut to 10
    r.EntryNames[73] = "Gesamtergebnis";
    r.EntryPageIds[73] = "ZYXWVUTSRQ";

    SearchRecordBytes want{};
    // Writes a length byte and then the characters, without a terminator. The rest of the field
    // stays zero from the initialisation of want, so leftover bytes in the encoder's output would
    // be noticed.
    auto put = [&](size_t at, std::string_view s) {
        want[at] = static_cast<unsigned char>(s.size());
        std::memcpy(&want[at + 1], s.data(), s.size());
    };
    put(0, std::string(251, 'q'));
    // The start time as a double with its lowest byte first; the hit count below follows the same
    // order.
    const unsigned char started[] = {0x55, 0x55, 0x55, 0x55, 0x33, 0x8F, 0xE1, 0x40};
    std::memcpy(&want[252], started, 8);
    want[260] = 0x34;
    want[261] = 0x12;
    put(262, "Alpha");
    // Names take 21 bytes each, a length and 20 characters, and slot 1 is at 262. Slot 40 is thus
    // 39 steps on, at 1081. Page ids take 11 bytes from 1795, which puts slot 40 at 2224.
    put(262 + 21 * 39, "Twenty-five characte");
    put(1774, "Gesamtergebnis");
    put(1795, "ABCDEFGHIJ");
    put(1795 + 11 * 39, "KLMNOPQRST");
    put(2587, "ZYXWVUTSRQ");
    // 2598 and 2599 stay zero.

    const SearchRecordBytes got = EncodeSearchRecord(r);
    for (size_t i = 0; i < kSearchRecordSize; ++i) ASSERT_EQ(got[i], want[i]) << "byte " << i;
}

TEST(SearchRecordLayout, HitCountIsCappedWhenStoredOnly) {
    SearchRecord r;
    // 65535 is the largest count two bytes hold. Without the cap, 65536 would be stored as 0.
    for (size_t count : {size_t{65535}, size_t{65536}, size_t{1000000}}) {
        r.MetaHitCount = count;
        const auto b = EncodeSearchRecord(r);
        EXPECT_EQ(b[260], 0xFF) << count;
        EXPECT_EQ(b[261], 0xFF) << count;
        EXPECT_EQ(DecodeSearchRecord(b.data()).MetaHitCount, 65535u);
        EXPECT_EQ(r.MetaHitCount, count);
    }
}

TEST(SearchRecordLayout, DecodeGivesBackWhatWasStored) {
    SearchRecord r;
    r.QueryText = "Haus \"am See\" \xE4\xF6\xFC";
    r.StartedAt = -1.25;
    r.MetaHitCount = 37;
    // Visits slots 1, 9, 17 and so on up to 73, so the first and last are covered. The slots
    // between stay empty and must come back empty.
    for (int k = 1; k <= 73; k += 8) {
        r.EntryNames[k] = "Engine " + std::to_string(k);
        r.EntryPageIds[k] = std::string(10, static_cast<char>('A' + k % 26));
    }
    const auto b = EncodeSearchRecord(r);
    const SearchRecord back = DecodeSearchRecord(b.data());
    EXPECT_EQ(back.QueryText, r.QueryText);
    EXPECT_EQ(back.StartedAt, r.StartedAt);
    EXPECT_EQ(back.MetaHitCount, r.MetaHitCount);
    EXPECT_EQ(back.EntryNames, r.EntryNames);
    EXPECT_EQ(back.EntryPageIds, r.EntryPageIds);
}

TEST(SearchRecordLayout, LengthBytesBeyondTheCapacityAreClamped) {
    SearchRecordBytes b;
    // Makes each length byte 255, more than the fields hold. Trusting it would read on into the
    // neighbouring fields. A double with all bits set is a NaN.
    b.fill(0xFF);
    const SearchRecord r = DecodeSearchRecord(b.data());
    EXPECT_EQ(r.QueryText.size(), 251u);
    EXPECT_EQ(r.EntryNames[1].size(), 20u);
    EXPECT_EQ(r.EntryNames[73].size(), 20u);
    EXPECT_EQ(r.EntryPageIds[73].size(), 10u);
    EXPECT_TRUE(std::isnan(r.StartedAt));
    EXPECT_EQ(r.MetaHitCount, 65535u);
}

// A calendar time and its day number, checked in both directions.
struct DateCase {
    DateTimeParts parts;
    double value;
};

TEST(DayNumber, EncodesAndDecodesLikeTheStoredField) {
    // Day 0 is 30 December 1899. Before it the fraction still counts forward through the day but
    // is added away from zero: 29 December at 6:00 is day -1 and a quarter, stored as -1.25 and
    // not -0.75.
    const DateCase cases[] = {
        {{1998, 6, 15, 14, 30, 0, 0}, 35961.604166666664},
        {{1899, 12, 30, 0, 0, 0, 0}, 0.0},
        {{1899, 12, 29, 6, 0, 0, 0}, -1.25},
        {{1900, 1, 1, 12, 0, 0, 0}, 2.5},
        {{1998, 12, 21, 14, 5, 9, 0}, 36150.0 + (14 * 3600 + 5 * 60 + 9) / 86400.0},
        {{2000, 2, 29, 0, 0, 0, 0}, 36585.0},
        {{1, 1, 1, 0, 0, 0, 0}, -693593.0},
        {{9999, 12, 31, 23, 59, 59, 999}, 2958465.0 + 86399999.0 / 86400000.0},
    };
    for (const auto& c : cases) {
        const double v = EncodeDateTime(c.parts);
        EXPECT_EQ(v, c.value) << c.parts.year << "-" << c.parts.month << "-" << c.parts.day;
        DateTimeParts p;
        // The time must be rounded to the millisecond. The first value lies a hair below 14:30, so
        // cutting it off would give 14:29:59.999.
        ASSERT_TRUE(DecodeDateTime(v, p)) << v;
        EXPECT_EQ(std::tie(p.year, p.month, p.day, p.hour, p.minute, p.second, p.millisecond),
                  std::tie(c.parts.year, c.parts.month, c.parts.day, c.parts.hour, c.parts.minute,
                           c.parts.second, c.parts.millisecond))
            << v;
    }
}

TEST(DayNumber, ValuesThatAreNoDateAreRefused) {
    // The last two are the nearest whole days outside the range: the day after 31 December 9999
    // and the day before 1 January of year 1.
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          1e300,
                          -1e300,
                          2958466.0,
                          -693594.0};
    for (double v : bad) {
        DateTimeParts p;
        EXPECT_FALSE(DecodeDateTime(v, p)) << v;
    }
}

TEST(DayNumber, NowIsTheLocalTime) {
    // Read before the call, and the expected value has zero milliseconds, so now cannot be smaller
    // unless the clock is set back. The upper bound allows five seconds for a slow run.
    const std::time_t before = std::time(nullptr);
    const double now = NowAsDateTime();
    const std::tm tm = *std::localtime(&before);
    const double expected = EncodeDateTime(
        {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0});
    EXPECT_GE(now, expected);
    EXPECT_LT(now - expected, 5.0 / 86400);
}

}  // namespace
}  // namespace findlark
