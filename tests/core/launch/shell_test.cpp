/*
 * Checks the splitting of a parameter string into words by POSIX shell rules, and the quoting that
 * reverses it for a single word. A table sends texts through SplitShellWords, where nullopt stands
 * for a quote left open. The last test passes words through QuoteShellWord and back, which holds
 * the two functions to each other.
 */
#include "core/launch/shell.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/launch/launch_support.h"

namespace findlark {
namespace {

using test::TempDir;
using Words = std::vector<std::string>;

struct SplitCase {
    const char* text;
    std::optional<Words> words;
};

class ShellWords : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ShellWords, SplitAsAShellSplitsThem) {
    EXPECT_EQ(SplitShellWords(GetParam().text), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShellWords,
    ::testing::Values(SplitCase{"", Words{}}, SplitCase{"  \t ", Words{}},
                      SplitCase{" /data/Suchergebnis.htm", Words{"/data/Suchergebnis.htm"}},
                      SplitCase{"-a  -b /p", Words{"-a", "-b", "/p"}},
                      SplitCase{"'a b'c \"d e\"", Words{"a bc", "d e"}},
                      SplitCase{"'' \"\"", Words{"", ""}},
                      SplitCase{R"('it'\''s' a\ b)", Words{"it's", "a b"}},
                      SplitCase{R"("\$\`\"\\\x")", Words{R"($`"\\x)"}},
                      SplitCase{"'$HOME' `x` ;|&", Words{"$HOME", "`x`", ";|&"}},
                      SplitCase{"'open", std::nullopt}, SplitCase{"\"open", std::nullopt}));

// The empty word must come back as one empty word, not as an empty list, so quoting has to give it
// a visible form.
TEST(ShellWords, QuotingKeepsAnyWordWhole) {
    for (const char* word :
         {"plain/path-1.htm", "", "with blank", "it's", "a\"b", "$(rm -rf x)", "back\\slash",
          "\xE4\xFC tab\there", "*?[x]", "mailto:a@b?subject=c d"}) {
        EXPECT_EQ(SplitShellWords(QuoteShellWord(word)), Words{word}) << word;
    }
    // The round trip would also accept needless quotes; this pins that a plain path stays bare.
    EXPECT_EQ(QuoteShellWord("/data/Suchergebnis.htm"), "/data/Suchergebnis.htm");
}

}  // namespace
}  // namespace findlark
