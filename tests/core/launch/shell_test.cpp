/*
 * Checks how a parameter string is split into words and quoted, then starts real programs through
 * the platform's shell object. The splitting and quoting tests work on strings alone. The
 * PosixShell tests start a script that records its arguments in a file, and wait for that file
 * because the script runs as a process of its own.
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
    // std::nullopt stands for text that cannot be split, such as an unclosed quote; blank text
    // gives an empty list instead.
    std::optional<Words> words;
};

class ShellWords : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ShellWords, SplitAsAShellSplitsThem) {
    EXPECT_EQ(SplitShellWords(GetParam().text), GetParam().words);
}

// Touching quoted and bare parts join, so 'a b'c is the one word "a bc", while '' still yields an
// empty word. Between double quotes a backslash goes only before $, `, " or \, so \x keeps its
// own.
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

TEST(ShellWords, QuotingKeepsAnyWordWhole) {
    for (const char* word :
         {"plain/path-1.htm", "", "with blank", "it's", "a\"b", "$(rm -rf x)", "back\\slash",
          "\xE4\xFC tab\there", "*?[x]", "mailto:a@b?subject=c d"}) {
        EXPECT_EQ(SplitShellWords(QuoteShellWord(word)), Words{word}) << word;
    }
    EXPECT_EQ(QuoteShellWord("/data/Suchergebnis.htm"), "/data/Suchergebnis.htm");
}

// The real start: a script records the arguments it was given.
class PosixShell : public ::testing::Test {
  protected:
    TempDir dir;
    // Declared after dir and before script, since members are initialised in this order and each
    // initialiser uses the earlier ones.
    std::string out = dir.str() + "/args.txt";
    std::string script = test::WriteFakeBrowser(dir, "bin/fake-browser", out);
    std::unique_ptr<ShellStarter> shell = MakePlatformShell();
};

TEST_F(PosixShell, StartsTheProgramWithTheSplitParameters) {
    const std::string params = "-h  " + shell->QuoteArgument("/my data/$x;it's.htm") + " 'a b'";
    ASSERT_TRUE(shell->Start(script, params, ShowMode::Maximized));
    EXPECT_EQ(test::WaitForFile(out), "-h\n/my data/$x;it's.htm\na b\n");
}

TEST_F(PosixShell, FindsABareNameInPath) {
    const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir.str() + "/bin:" + saved).c_str(), 1);
    // The result is kept so that PATH is put back before ASSERT_TRUE can leave the test.
    const bool started = shell->Start("fake-browser", " /p", ShowMode::Normal);
    ::setenv("PATH", saved.c_str(), 1);
    ASSERT_TRUE(started);
    EXPECT_EQ(test::WaitForFile(out), "/p\n");
}

TEST_F(PosixShell, FailsWhenNothingCanBeStarted) {
    EXPECT_FALSE(shell->Start(dir.str() + "/missing", " x", ShowMode::Normal));
    EXPECT_FALSE(shell->Start("findlark-no-such-program", "", ShowMode::Normal));
    EXPECT_FALSE(shell->Start("", "x", ShowMode::Normal));
    EXPECT_FALSE(shell->Start(dir.Write("plain.txt", "not a program"), "", ShowMode::Normal));
    // The program exists here, but its parameters cannot be split, so it must not run at all.
    EXPECT_FALSE(shell->Start(script, "'unclosed", ShowMode::Normal));
    EXPECT_FALSE(FileExists(out));
}

}  // namespace
}  // namespace findlark
