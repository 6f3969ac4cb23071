// The freedesktop form of a browser command, whose bare program name is looked up in PATH.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>

#include "core/launch/go_to_web.h"
#include "core/launch/launch_support.h"

namespace findlark {
namespace {

using test::CommandCase;
using test::RegistryWithCommand;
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

}  // namespace
}  // namespace findlark
