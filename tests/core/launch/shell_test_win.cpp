// The shell's start on Windows: a batch file stands in for the browser and writes down the
// parameters it was given.
#include <gtest/gtest.h>

#include "core/launch/launch_support.h"
#include "core/launch/shell.h"

namespace findlark {
namespace {

using test::TempDir;

class WindowsShell : public ::testing::Test {
  protected:
    TempDir dir;
    std::string out = dir.File("args.txt");
    // The batch file writes to a .part name and moves it when finished, so a waiting reader never
    // gets half a line.
    std::string script =
        dir.Write("fake browser.bat", "@echo off\r\necho %* > \"" + out + ".part\"\r\nmove \"" +
                                          out + ".part\" \"" + out + "\" > nul\r\n");
    std::unique_ptr<ShellStarter> shell = MakePlatformShell();
};

TEST_F(WindowsShell, StartsTheProgramWithItsParameters) {
    const std::string page = dir.File("my data\\Suchergebnis.htm");
    const std::string params = "-h " + shell->QuoteArgument(page);
    ASSERT_TRUE(shell->Start(script, params, ShowMode::Maximized));
    // The quotes survive because %* passes the parameters on as typed, and the blank before the
    // line end is the one standing between %* and the redirection in the script.
    EXPECT_EQ(test::WaitForFile(out), "-h \"" + page + "\" \r\n");
}

TEST_F(WindowsShell, QuotesOnlyWhatNeedsIt) {
    EXPECT_EQ(shell->QuoteArgument("C:\\data\\page.htm"), "C:\\data\\page.htm");
    // A backslash right before the closing quote is doubled, as \" would otherwise be read as a
    // literal quote and the argument would run on.
    EXPECT_EQ(shell->QuoteArgument("C:\\my data\\"), "\"C:\\my data\\\\\"");
    EXPECT_EQ(shell->QuoteArgument("a\"b"), "\"a\\\"b\"");
    EXPECT_EQ(shell->QuoteArgument(""), "\"\"");
}

TEST_F(WindowsShell, FailsWhenNothingCanBeStarted) {
    EXPECT_FALSE(shell->Start(dir.File("missing.exe"), "x", ShowMode::Normal));
    EXPECT_FALSE(shell->Start("", "x", ShowMode::Normal));
    EXPECT_FALSE(FileExists(out));
}

}  // namespace
}  // namespace findlark
