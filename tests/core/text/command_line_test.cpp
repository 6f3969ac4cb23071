/*
 * Checks the option parser against a small table with one option of each kind: a required value, a
 * plain switch, an optional value and the double dash. Parse runs ParseCommandLine on that table,
 * and the tests read the error, the options and the operands from the result. The help texts come
 * from the same table, so a changed row also changes the strings expected in the last test.
 */
#include "core/text/command_line.h"

#include <gtest/gtest.h>

#include <array>

namespace findlark {
namespace {

// An empty second field means that the option takes no value; true in the fourth means that its
// value may be left out.
constexpr std::array kTable{
    CommandOption{"--dir", "DIR", "where"},
    CommandOption{"--quiet", "", "say less"},
    CommandOption{"--out", "FILE", "write there", true},
    CommandOption{"--", "", "the rest are words"},
};

CommandLine Parse(std::vector<std::string> args) { return ParseCommandLine(kTable, args); }

TEST(CommandLine, ReadsOptionsInEitherSpellingAndKeepsTheOperandsInOrder) {
    // The first = ends the option's name, so --dir=b=c has the value b=c. A lone dash is an
    // operand, and options are still read after operands.
    const CommandLine line = Parse({"--dir", "a", "x", "--quiet", "-", "--dir=b=c", "y"});
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.Value("--dir"), "b=c");  // the last one counts
    EXPECT_TRUE(line.Has("--quiet"));
    EXPECT_FALSE(line.Has("--out"));
    EXPECT_EQ(line.operands, (std::vector<std::string>{"x", "-", "y"}));
}

TEST(CommandLine, EverythingAfterTheDoubleDashIsAnOperand) {
    const CommandLine line = Parse({"w", "--", "--dir", "-q"});
    EXPECT_EQ(line.error, "");
    EXPECT_FALSE(line.Has("--dir"));
    EXPECT_EQ(line.operands, (std::vector<std::string>{"w", "--dir", "-q"}));
}

TEST(CommandLine, AnOptionalValueIsTakenOnlyWhenNoOptionFollows) {
    EXPECT_EQ(Parse({"--out", "f.json", "w"}).Value("--out"), "f.json");
    // The double dash counts as an option here, so --out stays without a value, and it does not
    // appear among the operands itself.
    const CommandLine alone = Parse({"--out", "--", "w"});
    EXPECT_TRUE(alone.Has("--out"));
    EXPECT_EQ(alone.Value("--out"), "");
    EXPECT_EQ(alone.operands, (std::vector<std::string>{"w"}));
    EXPECT_TRUE(Parse({"w", "--out"}).Has("--out"));
}

TEST(CommandLine, MissingValuesAndUnknownOptionsAreErrors) {
    EXPECT_EQ(Parse({"--dir"}).error, "--dir needs DIR");
    EXPECT_EQ(Parse({"-x", "w"}).error, "unknown option -x");
    EXPECT_EQ(Parse({"--dirt=1"}).error, "unknown option --dirt=1");
    // After the first operand an unknown dash word is one more operand.
    EXPECT_EQ(Parse({"w", "-x"}).operands, (std::vector<std::string>{"w", "-x"}));
}

TEST(CommandLine, HelpAndSynopsisComeFromTheTable) {
    // The 12 is the width of the option column after the two leading spaces: "--dir DIR" has 9
    // characters and gets 3 spaces. "--out [FILE]" already has 12 and still gets one space.
    EXPECT_EQ(OptionHelp(kTable, 12),
              "  --dir DIR   where\n"
              "  --quiet     say less\n"
              "  --out [FILE] write there\n"
              "  --          the rest are words\n");
    EXPECT_EQ(OptionSynopsis(kTable), " [--dir DIR] [--quiet] [--out [FILE]] [--]");
}

}  // namespace
}  // namespace findlark
