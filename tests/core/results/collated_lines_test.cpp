/*
 * Checks the ordering of hit lines by ICU collation, with Collator::Compare, or ICU itself, as the
 * measure for the rest. Collator::AsciiRanks offers a table of ranks for ASCII characters, or null
 * where the locale does not allow one; CollatedLines compares lines by index, and StableOrder and
 * StableSortLines put whole lists in that order. Random lines come from fixed seeds, so a failure
 * can be repeated. Comparison results are reduced to their sign before they are matched.
 */
#include "core/results/collated_lines.h"

#include <gtest/gtest.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/ucol.h>
#include <unicode/uniset.h>
#include <unicode/usetiter.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>

namespace findlark {
namespace {

// Lines that share long beginnings, differ in case, accents and code page bytes 0x80-0x9F,
// and repeat, so that both ways of ordering meet ties and equal lines.
StringList TrickyLines(size_t n, unsigned seed, const std::string& sharedStart = "") {
    std::mt19937 rng(seed);
    // "aa" is there because da_DK sorts it as one unit, and the bytes from 0x80 up because a table
    // of ASCII ranks alone cannot order them.
    const char* pieces[] = {
        "a", "A",     "\xE4", "\xC4", "b",  "\x80", "\x9F",
        " ", "-",     "ss",   "\xDF", "1",  "<P>",  "<P><A HREF=\"http://www.example/",
        "L", "l\xB7", "\x01", "\t",   "aa", "ch",   "\xAD",
        "~"};
    StringList lines;
    for (size_t i = 0; i < n; ++i) {
        // About half of the lines share the long link as well as sharedStart; 0 to 7 pieces
        // follow, so short and equal lines turn up too.
        std::string s =
            sharedStart +
            (rng() % 2 ? "<P><A HREF=\"http://www.example.com/path/to/a/page/with/a/long/name/"
                       : "");
        for (int k = rng() % 8; k > 0; --k) s += pieces[rng() % std::size(pieces)];
        lines.push_back(s);
    }
    return lines;
}

TEST(Collator, AsciiRanksOnlyWhereNoTwoAsciiCharactersContract) {
    EXPECT_NE(Collator("de_DE").AsciiRanks(), nullptr);
    EXPECT_NE(Collator("").AsciiRanks(), nullptr);
    EXPECT_EQ(Collator("da_DK").AsciiRanks(), nullptr);  // "aa" sorts after "z"
    EXPECT_EQ(Collator("cs_CZ").AsciiRanks(), nullptr);  // "ch" is a letter of its own
    const Collator de("de_DE");
    const auto* ranks = de.AsciiRanks();
    ASSERT_NE(ranks, nullptr);
    // Letters that differ only in case share a rank. Rank 0 marks a character that the table does
    // not order, such as control character 1 below.
    EXPECT_EQ((*ranks)['a'], (*ranks)['A']);
    EXPECT_LT((*ranks)['a'], (*ranks)['b']);
    EXPECT_EQ((*ranks)['\x01'], 0);
}

// What AsciiRanks relies on, checked against ICU's whole contraction and expansion set of
// the collation: no contraction joins two ASCII characters, no ranked character expands, and
// the ranks order single characters as the collator does.
void ExpectRanksSound(const std::string& locale) {
    SCOPED_TRACE(locale);
    const Collator collator(locale);
    const auto* ranks = collator.AsciiRanks();
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::Collator> icuCollator(icu::Collator::createInstance(
        icu::Locale(locale.empty() ? "root" : locale.c_str()), status));
    ASSERT_TRUE(U_SUCCESS(status));
    icu::UnicodeSet contractions, expansions;
    ucol_getContractionsAndExpansions(icuCollator->toUCollator(), contractions.toUSet(),
                                      expansions.toUSet(), true, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    bool asciiPair = false;
    // A contraction of one character has no pair, so the inner loop skips it. One ASCII pair
    // anywhere is enough: a rank per character could not tell that the two sort as one.
    for (icu::UnicodeSetIterator it(contractions); it.next();) {
        const icu::UnicodeString& c = it.getString();
        for (int32_t k = 0; k + 1 < c.length(); ++k) asciiPair |= c[k] < 0x80 && c[k + 1] < 0x80;
    }
    if (locale.empty()) {  // the root collation, whose sets AsciiRanks does not walk
        EXPECT_FALSE(asciiPair);
        for (char16_t c = 0x20; c < 0x7F; ++c) EXPECT_FALSE(expansions.contains(c)) << int(c);
        ASSERT_NE(ranks, nullptr);
    }
    if (!ranks) return;
    EXPECT_FALSE(asciiPair);
    for (int a = 0; a < 128; ++a) {
        if ((*ranks)[a] == 0) continue;
        EXPECT_FALSE(expansions.contains(static_cast<UChar32>(a))) << a;
        for (int b = 0; b < 128; ++b) {
            if ((*ranks)[b] == 0) continue;
            const int c = collator.Compare(std::string(1, char(a)), std::string(1, char(b)));
            // Both sides are reduced to -1, 0 or 1, as only the sign of a comparison counts.
            ASSERT_EQ((c > 0) - (c < 0), ((*ranks)[a] > (*ranks)[b]) - ((*ranks)[a] < (*ranks)[b]))
                << a << " " << b;
        }
    }
}

TEST(Collator, AsciiRanksHoldForEveryLocaleOfIcu) {
    ExpectRanksSound("");
    int32_t count = 0;
    const icu::Locale* locales = icu::Collator::getAvailableLocales(count);
    int withRanks = 0;
    for (int32_t i = 0; i < count; ++i) {
        ExpectRanksSound(locales[i].getName());
        withRanks += Collator(locales[i].getName()).AsciiRanks() != nullptr;
    }
    // Without this, an AsciiRanks that returned null for each locale but the root would pass.
    EXPECT_GT(withRanks, count / 2);
}

TEST(CollatedLines, ComparesAsTheCollatorDoes) {
    for (const char* locale : {"de_DE", "", "da_DK", "sv_SE"}) {
        const Collator collator(locale);
        StringList lines = TrickyLines(300, 17);
        // Octal \255 is byte 0xAD; written as a hex escape it would swallow the b that follows.
        for (const char* l : {"L\xB7", "L\xB7x", "Lb", "M", "l", "L", "ab", "a\255b", "a", ""})
            lines.push_back(l);
        const CollatedLines view(lines, collator);
        for (size_t i = 0; i < lines.size(); ++i)
            for (size_t j = 0; j < lines.size(); ++j) {
                const int expected = collator.Compare(lines[i], lines[j]);
                const int got = view.Compare(i, j);
                ASSERT_EQ((got > 0) - (got < 0), (expected > 0) - (expected < 0))
                    << locale << ": '" << lines[i] << "' '" << lines[j] << "'";
            }
    }
}

TEST(CollatedLines, EveryWayOfOrderingAgreesWithTheCollator) {
    for (const char* locale : {"de_DE", "da_DK"})
        for (const char* start : {"", "<P><A HREF=\""})
            for (const size_t n : {size_t{500}, CollatedLines::kKeySortFrom + 500}) {
                const Collator de(locale);
                // The second size lies past kKeySortFrom, so lists on that side of the limit are
                // checked too. The seed is n, which gives each size its own lines.
                const StringList lines = TrickyLines(n, static_cast<unsigned>(n), start);
                std::vector<bool> same;
                const std::vector<size_t> order = CollatedLines(lines, de).StableOrder(&same);

                std::vector<size_t> expected(n);
                std::iota(expected.begin(), expected.end(), size_t{0});
                // Sorting indexes stably keeps equal lines in input order. StableOrder must give
                // the very same indexes, not just lines that compare equal.
                std::stable_sort(expected.begin(), expected.end(), [&](size_t a, size_t b) {
                    return de.Compare(lines[a], lines[b]) < 0;
                });
                ASSERT_EQ(order, expected) << locale << " " << n;
                // same[k] tells whether the line in place k equals the one before it, so checking
                // starts at 1.
                for (size_t k = 1; k < n; ++k)
                    ASSERT_EQ(same[k], de.Compare(lines[order[k - 1]], lines[order[k]]) == 0)
                        << n << " " << k;
            }
}

TEST(CollatedLines, StableSortUsesWhatIsKnownToBeInOrder) {
    const Collator de("de_DE");
    StringList lines = {"a", "c", "B", "e", "A"};
    // Lines 0, 1 and 3 are in order already; 2 and 4 changed.
    const std::vector<bool> unchanged = {true, true, false, true, false};
    // The flagged lines a, c and e are in order among themselves, so only B and A have to be
    // placed. A goes behind a, its equal, because it came later.
    StableSortLines(lines, de, &unchanged);
    EXPECT_EQ(lines, (StringList{"a", "A", "B", "c", "e"}));
    // Equal neighbours are told, unchanged ones as well as changed ones.
    StringList withEqual = {"a", "c", "B", "C", "e", "A"};
    const std::vector<bool> hint = {true, true, false, true, true, false};
    std::vector<bool> same;
    StableSortLines(withEqual, de, &hint, &same);
    EXPECT_EQ(withEqual, (StringList{"a", "A", "B", "c", "C", "e"}));
    EXPECT_EQ(same, (std::vector<bool>{false, true, false, false, true, false}));
    // A wrong hint is noticed.
    StringList wrong = {"c", "a", "b"};
    // All three are flagged although c stands before a, and the sort still has to come out right.
    const std::vector<bool> all(3, true);
    StableSortLines(wrong, de, &all);
    EXPECT_EQ(wrong, (StringList{"a", "b", "c"}));
}

}  // namespace
}  // namespace findlark
