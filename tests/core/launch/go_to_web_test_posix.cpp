// The freedesktop form of a browser command, whose bare program name is looked up in PATH, and
// a configured browser found on PATH only: both with shell scripts as the programs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>

#include "core/launch/go_to_web.h"
#include "core/launch/launch_support.h"

namespace findlark {
namespace {

using test::CommandCase;
using test::RegistryWithCommand;
using test::ShowResults;
using test::TempDir;

class ExecCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ExecCommand, NamesItsProgramByTheFirstWord) {
    const CommandCase& c = GetParam();
    TempDir bin("bin");
    test::WriteFakeBrowser(bin, "webview", bin.str() + "/out");
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", ("/nonexistent::" + bin.str()).c_str(), 1);

    std::string command = c.command;
    std::string program = c.program;
    if (const size_t at = program.find("{bin}"); at != std::string::npos) {
        program.replace(at, 5, bin.str());
    }
    MemoryRegistryView registry = RegistryWithCommand(command, CommandForm::Exec);
    RecordingShell shell;
    TGoToWeb web(registry, shell);
    BrowserParams = "left over";
    EXPECT_EQ(web.GetBrowser(), program);
    EXPECT_EQ(BrowserParams, !program.empty() ? c.params : "left over");
    ::setenv("PATH", savedPath.c_str(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ExecCommand,
    ::testing::Values(CommandCase{"webview %u", "{bin}/webview", ""},
                      CommandCase{"  webview --new-window %U", "{bin}/webview", "--new-window"},
                      CommandCase{"/usr/bin/www-browser -a \"%f\" -b", "/usr/bin/www-browser",
                                  "-a  -b"},
                      CommandCase{R"("/opt/My Browser/run" -p "%f")", "/opt/My Browser/run", "-p"},
                      CommandCase{R"("/opt/a\"b\\c/run")", R"(/opt/a"b\c/run)", ""},
                      // Not found in PATH: the bare name, for the shell's own search.
                      CommandCase{"no-such-browser %u", "no-such-browser", ""},
                      // No Windows program ending is needed here.
                      CommandCase{"/opt/browser.exe.sh --x", "/opt/browser.exe.sh", "--x"},
                      CommandCase{"\"\" %u", "", ""}));

TEST_F(ShowResults, AConfiguredBrowserGetsThePageAloneAndTheRegistryIsNotAsked) {
    // A relative path is found on PATH only: the programs in the working folder (which is
    // the data folder here) and the relative PATH entries are never started.
    TempDir programs;
    const std::string firefox = programs.Write("firefox", "#!/bin/sh\n");
    const std::string run = programs.Write("bin/run", "#!/bin/sh\n");
    data.Write("werkzeug", "#!/bin/sh\n");
    for (const std::string& file : {firefox, run, data.str() + "/werkzeug"})
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(data.str());
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (".::" + programs.str() + ":bin").c_str(), 1);

    shell.answer = false;  // its outcome is not examined
    for (const char* configured :
         {"/opt/browser/run", "firefox", "bin/run", "./werkzeug", "werkzeug", "nowhere"})
        EXPECT_FALSE(Click(configured)) << configured;
    ::setenv("PATH", oldPath.c_str(), 1);
    std::filesystem::current_path(cwd);
    ASSERT_EQ(shell.calls.size(), 3u);
    EXPECT_EQ(shell.calls[0].program, "/opt/browser/run");
    EXPECT_EQ(shell.calls[0].parameters, page);
    EXPECT_EQ(shell.calls[0].mode, ShowMode::Normal);
    EXPECT_EQ(shell.calls[1].program, firefox);
    EXPECT_EQ(shell.calls[2].program, run);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(registry.OpenCalls(), 0u);
}

}  // namespace
}  // namespace findlark
