#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "core/results/collated_lines.h"

namespace findlark {
namespace {

// Lines that share long beginnings, differ in case, accents and code page bytes 0x80-0x9F,
// and repeat, so that both ways of ordering meet ties and equal lines.
StringList TrickyLines(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    const char* pieces[] = {"a", "A", "\xE4", "\xC4", "b", "\x80", "\x9F", " ", "-", "ss", "\xDF", "1", "<P>",
                            "<P><A HREF=\"http://www.example/"};
    StringList lines;
    for (size_t i = 0; i < n; ++i) {
        std::string s = rng() % 2 ? "<P><A HREF=\"http://www.example.com/path/to/a/page/with/a/long/name/" : "";
        for (int k = rng() % 8; k > 0; --k) s += pieces[rng() % std::size(pieces)];
        lines.push_back(s);
    }
    return lines;
}

TEST(CollatedLines, BothWaysOfOrderingAgreeWithTheCollator) {
    const Collator de("de_DE");
    for (const size_t n : {size_t{500}, CollatedLines::kKeySortFrom + 500}) {
        const StringList lines = TrickyLines(n, static_cast<unsigned>(n));
        std::vector<bool> same;
        const std::vector<size_t> order = CollatedLines(lines, de).StableOrder(&same);

        std::vector<size_t> expected(n);
        std::iota(expected.begin(), expected.end(), size_t{0});
        std::stable_sort(expected.begin(), expected.end(),
                         [&](size_t a, size_t b) { return de.Compare(lines[a], lines[b]) < 0; });
        ASSERT_EQ(order, expected) << n;
        for (size_t k = 1; k < n; ++k)
            ASSERT_EQ(same[k], de.Compare(lines[order[k - 1]], lines[order[k]]) == 0) << n << " " << k;
    }
}

TEST(CollatedLines, StableSortUsesWhatIsKnownToBeInOrder) {
    const Collator de("de_DE");
    StringList lines = {"a", "c", "B", "e", "A"};
    // Lines 0, 1 and 3 are in order already; 2 and 4 changed.
    const std::vector<bool> unchanged = {true, true, false, true, false};
    StableSortLines(lines, de, &unchanged);
    EXPECT_EQ(lines, (StringList{"a", "A", "B", "c", "e"}));
    // A wrong hint is noticed.
    StringList wrong = {"c", "a", "b"};
    const std::vector<bool> all(3, true);
    StableSortLines(wrong, de, &all);
    EXPECT_EQ(wrong, (StringList{"a", "b", "c"}));
}

}  // namespace
}  // namespace findlark
