/*
 * Checks how the browser is looked up in the registry, how its command is cut into program and
 * parameters, and what is then handed to the shell. The registry lives in memory and the shell
 * records its calls, so no program is started and the answer to a start can be chosen. A lookup
 * goes from a file extension to its class and from there to the class's open command. OpenUrl and
 * SendMail put the target behind the parameters found, while BrowserFound looks for the program
 * file. The last tests drive the show-results button, which joins these steps and adds messages
 * for the user.
 */
#include "core/launch/go_to_web.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/launch/launch_support.h"
#include "core/publisher.h"

namespace findlark {
namespace {

using test::CommandCase;
using test::RegistryWithCommand;
using test::ShowResults;
using test::TempDir;

// Adds nothing to the base: each case brings a command with the program and parameters expected
// from it.
class WindowsCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(WindowsCommand, IsCutIntoProgramAndParameters) {
    const CommandCase& c = GetParam();
    MemoryRegistryView registry = RegistryWithCommand(c.command);
    RecordingShell shell;
    TGoToWeb web(registry, shell);
    // Set beforehand so that parameters left alone can be told from parameters set to nothing.
    BrowserParams = "left over";
    EXPECT_EQ(web.GetBrowser(), c.program);
    // An empty expected program means that none was found, and then the old parameters must still
    // be there.
    EXPECT_EQ(BrowserParams, *c.program ? c.params : "left over");
    // The lookup has to close each key it opens, also when it finds nothing.
    EXPECT_EQ(registry.OpenKeyCount(), 0u);
}

// The command is cut behind its last program ending, so a second one among the parameters draws
// everything before it into the program. In the parameters, quotes go and a "%" goes with the
// character after it, as "x%y z" becomes "x z". Blanks are then trimmed at the ends but kept
// inside, which leaves two in "-a  -b".
INSTANTIATE_TEST_SUITE_P(
    Examples, WindowsCommand,
    ::testing::Values(
        CommandCase{R"("C:\Program Files\Netscape\netscape.exe" -nohome)",
                    R"(C:\Program Files\Netscape\netscape.exe)", "-nohome"},
        CommandCase{R"(C:\PROGRA~1\PLUS!\MICROS~1\iexplore.exe -h "%1")",
                    R"(C:\PROGRA~1\PLUS!\MICROS~1\iexplore.exe)", "-h"},
        CommandCase{R"(C:\Browser\view.exe)", R"(C:\Browser\view.exe)", ""},
        CommandCase{R"("C:\B\b.exe" -a "%1" -b)", R"(C:\B\b.exe)", "-a  -b"},
        // Endings compare without regard to case; the last one decides.
        CommandCase{R"(c:\web\Start.Bat /x)", R"(c:\web\Start.Bat)", "/x"},
        CommandCase{R"(C:\DOS\VIEW.COM)", R"(C:\DOS\VIEW.COM)", ""},
        CommandCase{R"(C:\a.exe -config C:\b.bat)", R"(C:\a.exe -config C:\b.bat)", ""},
        CommandCase{R"("%ProgramFiles%\b.exe" %1 -x)", R"(%ProgramFiles%\b.exe)", "-x"},
        CommandCase{"C:\\b.exe\t\"%1%2\" x%y z\r\n", "C:\\b.exe", "x z"},
        CommandCase{R"(C:\b.exe %1)", R"(C:\b.exe)", ""}, CommandCase{".EXE", ".EXE", ""},
        // No program ending: nothing found, the parameters stay as they were.
        CommandCase{R"(C:\Browser\view -h "%1")", "", ""}, CommandCase{"EXE", "", ""},
        CommandCase{"", "", ""}));

TEST(FindBrowserCommand, TriesTheExtensionsInOrder) {
    MemoryRegistryView registry;
    registry.SetDefaultValue(".SHTM", "shtmfile");
    registry.SetDefaultValue("shtmfile\\shell\\open\\command", "C:\\s.exe");
    EXPECT_EQ(FindBrowserCommand(registry), "C:\\s.exe");

    // .SHTM is still registered, so the changed answer shows that .HTML is tried before it.
    registry.SetDefaultValue(".HTML", "htmlfile");
    registry.SetDefaultValue("htmlfile\\shell\\open\\command", "C:\\h.exe");
    EXPECT_EQ(FindBrowserCommand(registry), "C:\\h.exe");

    // An extension that names no class or a class without a command is passed over.
    registry.SetDefaultValue(".HTM", "nocommand");
    // Adds the key without a default value: the class has a command key but no command.
    registry.AddKey("nocommand\\shell\\open\\command");
    EXPECT_EQ(FindBrowserCommand(registry), "C:\\h.exe");
    EXPECT_EQ(registry.OpenKeyCount(), 0u);
}

TEST(FindBrowserCommand, FallsBackToTheExtensionsOwnCommand) {
    MemoryRegistryView registry;
    registry.SetDefaultValue(".HTM", "htmlfile");
    // The class exists but has no open command, so the lookup goes back to the extension's own.
    registry.AddKey("htmlfile");
    registry.SetDefaultValue(".HTM\\shell\\open\\command", "C:\\own.exe %1");
    EXPECT_EQ(FindBrowserCommand(registry), "C:\\own.exe %1");

    // An empty class name goes straight to the extension's command.
    registry.SetDefaultValue(".HTM", "");
    EXPECT_EQ(FindBrowserCommand(registry), "C:\\own.exe %1");

    // The class's own command wins when it has one.
    registry.SetDefaultValue(".HTM", "htmlfile");
    // The extension's own command is still set here, and the class's command must come first.
    registry.SetDefaultValue("htmlfile\\shell\\open\\command", "C:\\class.exe");
    EXPECT_EQ(FindBrowserCommand(registry), "C:\\class.exe");

    // Without a readable class name the extension is passed over, own command or not.
    MemoryRegistryView noDefault;
    // The key exists without a default value, which differs from the empty class name above: that
    // one still led to the extension's command.
    noDefault.AddKey(".HTM");
    noDefault.SetDefaultValue(".HTM\\shell\\open\\command", "C:\\own.exe");
    EXPECT_EQ(FindBrowserCommand(noDefault), "");
    EXPECT_EQ(registry.OpenKeyCount(), 0u);
    EXPECT_EQ(noDefault.OpenKeyCount(), 0u);
}

TEST(FindBrowserCommand, ReadsValuesThroughA1025ByteBuffer) {
    // 3 + 1017 + 4 characters make 1024, and the closing NUL fills the buffer of 1025 bytes
    // exactly.
    const std::string longest = "C:\\" + std::string(1017, 'x') + ".exe";  // 1024 + NUL
    ASSERT_EQ(longest.size(), 1024u);
    MemoryRegistryView registry = RegistryWithCommand(longest);
    EXPECT_EQ(FindBrowserCommand(registry), longest);

    // One character more no longer fits. The value is then treated as unreadable, not cut short,
    // since a shortened path could name another program.
    registry.SetDefaultValue("htmlfile\\shell\\open\\command", longest + "y");
    EXPECT_EQ(FindBrowserCommand(registry), "");

    // The same holds for the class name; a value is taken up to its first NUL.
    registry.SetDefaultValueBytes("htmlfile\\shell\\open\\command",
                                  std::string("C:\\b.exe\0junk", 13));
    EXPECT_EQ(FindBrowserCommand(registry), "C:\\b.exe");
    // 9 + 1016 = 1025 bytes still fit, and the name ends at its first NUL. With one more z below
    // the read fails, although the name itself is short.
    registry.SetDefaultValueBytes(".htm", std::string("htmlfile\0", 9) + std::string(1016, 'z'));
    EXPECT_EQ(FindBrowserCommand(registry), "C:\\b.exe");
    registry.SetDefaultValueBytes(".htm", std::string("htmlfile\0", 9) + std::string(1017, 'z'));
    EXPECT_EQ(FindBrowserCommand(registry), "");
    EXPECT_EQ(registry.OpenKeyCount(), 0u);
}

// A new object can be used without setting anything, and it opens windows maximised unless told
// otherwise.
TEST(TGoToWeb, StartsWithThePublishersDefaults) {
    MemoryRegistryView registry;
    RecordingShell shell;
    TGoToWeb web(registry, shell);
    EXPECT_EQ(web.Url(), PublisherHomePage);
    EXPECT_EQ(web.EMail(), PublisherMailAddress);
    EXPECT_EQ(web.EMailSubject(), "");
    EXPECT_EQ(web.BrowserState(), TBrowserState::gwMaximized);
}

TEST(TGoToWeb, OpenUrlHandsTheParametersABlankAndTheUrl) {
    MemoryRegistryView registry = RegistryWithCommand(R"(C:\IE\iexplore.exe -h "%1")");
    RecordingShell shell;
    TGoToWeb web(registry, shell);
    // The "%1" of the command is dropped, and the address is added at the end instead.
    web.SetUrl("/data/Suchergebnis.htm");
    EXPECT_TRUE(web.OpenUrl());
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].program, R"(C:\IE\iexplore.exe)");
    EXPECT_EQ(shell.calls[0].parameters, "-h /data/Suchergebnis.htm");
    EXPECT_EQ(shell.calls[0].mode, ShowMode::Maximized);

    // No parameters of its own: still the blank; the shell's answer is the result.
    registry.SetDefaultValue("htmlfile\\shell\\open\\command", R"("C:\B\b.exe")");
    // The browser is looked up again for each call, so the changed command and window state take
    // effect on the same object.
    web.SetBrowserState(TBrowserState::gwNormal);
    shell.answer = false;
    EXPECT_FALSE(web.OpenUrl());
    ASSERT_EQ(shell.calls.size(), 2u);
    EXPECT_EQ(shell.calls[1].program, R"(C:\B\b.exe)");
    // The leading blank is what remains of empty parameters followed by the separator.
    EXPECT_EQ(shell.calls[1].parameters, " /data/Suchergebnis.htm");
    EXPECT_EQ(shell.calls[1].mode, ShowMode::Normal);

    // A page in a folder with blanks stays one argument.
    web.SetUrl("/my data/it's/Suchergebnis.htm");
    web.OpenUrl();
    ASSERT_EQ(shell.calls.size(), 3u);
    // Splitting the line again the way a shell would tests the quoting by its effect: the blank
    // and the apostrophe must survive in a single word.
    EXPECT_EQ(SplitShellWords(shell.calls[2].parameters),
              std::vector<std::string>{"/my data/it's/Suchergebnis.htm"});

    // No browser: nothing is started.
    registry.SetDefaultValue("htmlfile\\shell\\open\\command", "C:\\B\\b");
    // The command has no program ending, so the call fails before the shell is asked and the count
    // stays at three.
    EXPECT_FALSE(web.OpenUrl());
    EXPECT_EQ(shell.calls.size(), 3u);
}

TEST(TGoToWeb, SendMailHandsAMailtoAddress) {
    MemoryRegistryView registry = RegistryWithCommand(R"(C:\M\mail.exe -compose "%1")");
    RecordingShell shell;
    TGoToWeb web(registry, shell);
    web.SetEMail("info@findlark.example");
    web.SetEMailSubject("Frage");
    EXPECT_TRUE(web.SendMail());
    ASSERT_EQ(shell.calls.size(), 1u);
    // The mail address goes to the registered browser command like a page would, with the subject
    // joined to it by "?subject=".
    EXPECT_EQ(SplitShellWords(shell.calls[0].parameters),
              (std::vector<std::string>{"-compose", "mailto:info@findlark.example?subject=Frage"}));
    shell.answer = false;
    EXPECT_FALSE(web.SendMail());
}

TEST(TGoToWeb, BrowserFoundNeedsAnExistingFile) {
    TempDir dir;
    // An empty file is enough, because its presence is what counts and not its content.
    const std::string program = dir.Write("b.exe", "");
    MemoryRegistryView registry = RegistryWithCommand("\"" + program + "\" %1");
    RecordingShell shell;
    TGoToWeb web(registry, shell);
    EXPECT_TRUE(web.BrowserFound());
    registry.SetDefaultValue("htmlfile\\shell\\open\\command", dir.str() + "/missing.exe");
    EXPECT_FALSE(web.BrowserFound());
    registry.SetDefaultValue("htmlfile\\shell\\open\\command", "iexplore.exe");
    EXPECT_FALSE(web.BrowserFound());
    // The path exists but is a directory, which must not pass for a browser.
    registry.SetDefaultValue("htmlfile\\shell\\open\\command", dir.str());
    EXPECT_FALSE(web.BrowserFound());
    // Looking for the browser must not start it.
    EXPECT_TRUE(shell.calls.empty());
}

// The show-results button, with the registry in memory and the starts recorded.
TEST_F(ShowResults, WithoutAPageSaysSoAndStartsNothing) {
    std::filesystem::remove(page);
    EXPECT_TRUE(Click(""));
    // The page is checked first, so a configured browser makes no difference.
    EXPECT_TRUE(Click("/usr/bin/browser"));
    EXPECT_EQ(notices, (std::vector<std::string>(2, "Kein Ergebnis zum Anzeigen vorhanden!")));
    EXPECT_TRUE(shell.calls.empty());
}

TEST_F(ShowResults, TheRegisteredBrowserGetsItsParametersAndThePage) {
    // The program has to exist on disk here, since a missing one brings the message even when the
    // start succeeds.
    const std::string program = data.Write("IE/iexplore.exe", "");
    registry.SetDefaultValue(".htm", "htmlfile");
    registry.SetDefaultValue("htmlfile\\shell\\open\\command", program + " -h \"%1\"");
    web.SetBrowserState(TBrowserState::gwNormal);
    // False means that no message was shown; the clicks that bring one return true.
    EXPECT_FALSE(Click(""));
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].program, program);
    EXPECT_EQ(shell.calls[0].parameters, "-h " + shell.QuoteArgument(page));
    EXPECT_EQ(shell.calls[0].mode, ShowMode::Normal);
    // The click also stores the page as the object's address.
    EXPECT_EQ(web.Url(), page);
    EXPECT_TRUE(notices.empty());
}

TEST_F(ShowResults, NoRegisteredBrowserOrAMissingProgramFileBringsTheMessage) {
    const char* message =
        "Es wurde kein Browser gefunden, bitte machen Sie dementsprechende Einstellungen "
        "(Optionen) oder laden Sie das Suchergebnis manuell!";
    EXPECT_TRUE(Click(""));  // nothing registered
    registry.SetDefaultValue(".htm", "htmlfile");
    registry.SetDefaultValue("htmlfile\\shell\\open\\command", "C:\\Browser\\view -h %1");
    EXPECT_TRUE(Click(""));  // no program ending
    EXPECT_TRUE(shell.calls.empty());

    // The file is missing, yet the start is asked for and succeeds: the message all the same.
    registry.SetDefaultValue("htmlfile\\shell\\open\\command", data.str() + "/gone.exe");
    // A successful start does not suppress the message, because the shell's answer does not show
    // whether the file is there.
    EXPECT_TRUE(Click(""));
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].program, data.str() + "/gone.exe");
    EXPECT_EQ(shell.calls[0].parameters, " " + shell.QuoteArgument(page));
    // One message for each of the three clicks, so none is shown twice.
    EXPECT_EQ(notices, (std::vector<std::string>(3, message)));
}

}  // namespace
}  // namespace findlark
