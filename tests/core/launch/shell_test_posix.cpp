/*
 * Starts real scripts through the platform's shell object and checks which arguments reached them.
 * The fixture writes a script that records its arguments in a file; a test calls Start and then
 * polls for that file. Where a start must fail, the missing file shows that the script did not
 * run.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>

#include "core/launch/launch_support.h"
#include "core/launch/shell.h"

namespace findlark {
namespace {

using test::TempDir;

// The real start: a script records the arguments it was given.
class PosixShell : public ::testing::Test {
  protected:
    TempDir dir;
    std::string out = dir.str() + "/args.txt";
    // Members are initialised in the order they are declared, so dir and out must stay above
    // script.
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
    const bool started = shell->Start("fake-browser", " /p", ShowMode::Normal);
    ::setenv("PATH", saved.c_str(), 1);
    // Asserted only after PATH is restored, because a failing ASSERT leaves the test at once.
    ASSERT_TRUE(started);
    EXPECT_EQ(test::WaitForFile(out), "/p\n");
}

TEST_F(PosixShell, FailsWhenNothingCanBeStarted) {
    EXPECT_FALSE(shell->Start(dir.str() + "/missing", " x", ShowMode::Normal));
    EXPECT_FALSE(shell->Start("findlark-no-such-program", "", ShowMode::Normal));
    EXPECT_FALSE(shell->Start("", "x", ShowMode::Normal));
    EXPECT_FALSE(shell->Start(dir.Write("plain.txt", "not a program"), "", ShowMode::Normal));
    // The script exists here; it is the unclosed quote that yields no word list and stops the
    // start.
    EXPECT_FALSE(shell->Start(script, "'unclosed", ShowMode::Normal));
    EXPECT_FALSE(FileExists(out));
}

}  // namespace
}  // namespace findlark
