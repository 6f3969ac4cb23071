/*
 * Checks the Windows-1252 conversions, the trimming and upper-casing rules and the whole-number
 * parser against fixed inputs. The text tests compare single calls with literal bytes, while the
 * number cases run as one parameterised suite in which an empty optional stands for rejected text.
 * The tests share no state, so their order does not matter.
 */
#include "core/text/text.h"

#include <gtest/gtest.h>

#include "core/text/cp1252.h"
#include "core/text/number.h"

namespace findlark {
namespace {

// Windows-1252 leaves five byte values unassigned. They are part of the loop, so they too must
// survive the way there and back.
TEST(Cp1252, RoundTripsEveryByteThroughUtf8AndUtf16) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
    EXPECT_EQ(Utf16ToCp1252(Cp1252ToUtf16(all)), all);
}

TEST(Cp1252, MapsTheHighRangeAndReplacesWhatItCannotHold) {
    EXPECT_EQ(Cp1252ToUtf8("\x80\xE4\xDF\x9F"), "\u20AC\u00E4\u00DF\u0178");
    // The expected text is split because a hex escape swallows the hex digits after it: \xDF
    // followed by e would read as \xDFe. The em dash becomes 0x97, and the emoji gives one
    // question mark although it takes four bytes in UTF-8.
    EXPECT_EQ(Utf8ToCp1252("Gr\u00FC\u00DFe \u2014 \u4E2D\U0001F600"),
              "Gr\xFC\xDF"
              "e \x97 ??");
    // Bytes that do not decode as UTF-8 are taken as Windows-1252 as they stand.
    EXPECT_EQ(Utf8ToCp1252("M\xFC"
                           "nchen \xC3"),
              "M\xFC"
              "nchen \xC3");
    EXPECT_EQ(Utf8ToCp1252("\xE0\x80\x80"), "\xE0\x80\x80");  // overlong form
    // A surrogate pair is one character, so one question mark replaces both units.
    EXPECT_EQ(Utf16ToCp1252(u"\xD83D\xDE00x"), "?x");
}

TEST(TextRules, UpperCasingAndTrimming) {
    EXPECT_EQ(UpperAscii("abz\xE4\xFC <a href>"), "ABZ\xE4\xFC <A HREF>");
    EXPECT_EQ(Trim("\t\x01  a b \r\n"), "a b");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a \x1F"), "  a");
    EXPECT_EQ(Trim("\xA0x\xA0"), "\xA0x\xA0");  // only codes up to 32 are trimmed
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(BareFileName("/a/b/ENGINES.CFG"), "ENGINES.CFG");
    EXPECT_EQ(BareFileName("ENGINES.CFG"), "ENGINES.CFG");
}

struct NumberCase {
    const char* text;
    std::optional<int32_t> value;
};

class WholeNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(WholeNumber, Parses) { EXPECT_EQ(ParseWholeNumber(GetParam().text), GetParam().value); }

// The dollar sign starts a hexadecimal number that fills 32 bits, so $FFFFFFFF is -1 and a ninth
// digit fails. Leading spaces pass; a leading tab or a trailing space does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, WholeNumber,
    testing::Values(NumberCase{"3", 3}, NumberCase{"  3", 3}, NumberCase{"+7", 7},
                    NumberCase{"-1", -1}, NumberCase{"$10", 16}, NumberCase{"$fF", 255},
                    NumberCase{"$FFFFFFFF", -1}, NumberCase{"2147483647", INT32_MAX},
                    NumberCase{"-2147483648", INT32_MIN}, NumberCase{"007", 7},
                    NumberCase{"3 ", std::nullopt}, NumberCase{"", std::nullopt},
                    NumberCase{"   ", std::nullopt}, NumberCase{"-", std::nullopt},
                    NumberCase{"$", std::nullopt}, NumberCase{"-$10", std::nullopt},
                    NumberCase{"$100000000", std::nullopt}, NumberCase{"2147483648", std::nullopt},
                    NumberCase{"-2147483649", std::nullopt},
                    NumberCase{"99999999999999999999", std::nullopt},
                    NumberCase{"1x", std::nullopt}, NumberCase{"\t3", std::nullopt}),
    [](const testing::TestParamInfo<NumberCase>& info) {
        return "Case" + std::to_string(info.index);
    });

TEST(WholeNumberBits, NarrowFieldsKeepTheLowBits) {
    EXPECT_EQ(Low16(-1), 65535);
    // 70000 - 65536 = 4464, and below 300 - 256 = 44.
    EXPECT_EQ(Low16(70000), 4464);
    EXPECT_EQ(Low8(300), 44);
    EXPECT_EQ(Low16(0), 0);
}

}  // namespace
}  // namespace findlark
