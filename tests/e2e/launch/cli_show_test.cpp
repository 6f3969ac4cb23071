// findlark-cli show, run as a user would run it, on a desktop laid out in a temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include "core/launch/launch_support.h"
#include "test_config.h"

extern char** environ;

namespace findlark {
namespace {

using test::TempDir;

// A status of -1 means that the program was not started or did not exit by itself, so it cannot be
// mistaken for one of the exit codes the tests expect.
struct CliRun {
    int status = -1;
    std::string err;
};

class CliShow : public ::testing::Test {
  protected:
    // No browser is registered or configured here. Each test adds what it needs, so that the
    // failing look-ups can start from an empty desktop.
    void SetUp() override {
        dataDir = root.str() + "/daten";
        page = root.Write("daten/Suchergebnis.htm", "<HTML></HTML>\r\n");
        browser = test::WriteFakeBrowser(root, "bin/fake-browser", out);
    }

    void Register(const std::string& exec) {
        root.Write("data/applications/fake.desktop",
                   "[Desktop Entry]\nType=Application\nName=Fake\nExec=" + exec +
                       "\nMimeType=text/html;\n");
        root.Write("config/mimeapps.list", "[Default Applications]\ntext/html=fake.desktop\n");
    }

    // ZEB.CFG with BrowserPath at its place in the 2216-byte record.
    void ConfigureBrowser(const std::string& path) {
        std::string record(2216, '\0');
        // One length byte, then the characters. The replacement overwrites as many zeros as the
        // path is long, so the record keeps its 2216 bytes; the length byte limits the path to
        // 255.
        record[1024] = static_cast<char>(path.size());
        record.replace(1025, path.size(), path);
        root.Write("daten/ZEB.CFG", record);
    }

    CliRun Show(std::vector<std::string> extra = {}) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            // The caller's own HOME and XDG settings are left out, so that the browsers installed
            // on the machine running the test do not decide the result.
            if (entry.rfind("XDG_", 0) != 0 && entry.rfind("HOME=", 0) != 0) env.push_back(entry);
        }
        for (const char* dir : {"HOME=/home", "XDG_CONFIG_HOME=/config", "XDG_CONFIG_DIRS=/etc",
                                "XDG_DATA_HOME=/data", "XDG_DATA_DIRS=/share"}) {
            const std::string d = dir;
            const size_t eq = d.find('=');
            // Puts the temporary folder between name and value: HOME=/home becomes HOME=, the path
            // of root, then /home.
            env.push_back(d.substr(0, eq + 1) + root.str() + d.substr(eq + 1));
        }
        std::vector<std::string> args = {FINDLARK_CLI, "show", "--data-dir", dataDir};
        args.insert(args.end(), extra.begin(), extra.end());

        // posix_spawn wants arrays of pointers closed by a null. The pointers lead into args and
        // env, so neither vector may change before the spawn.
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        const std::string errFile = root.str() + "/stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Sends the child's standard error alone to the file. O_TRUNC matters when a test calls
        // Show twice: the second run must not show text of the first.
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        pid_t pid = 0;
        CliRun run;
        const int rc = posix_spawn(&pid, FINDLARK_CLI, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) return run;
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal has no exit code and is reported as -1.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.err = ReadFile(errFile).value_or("<none>");
        return run;
    }

    // Has to stand above out, which is built from its path: members are initialised in the order
    // of their declaration.
    TempDir root{"cli-show"};
    std::string dataDir, page, browser;
    std::string out = root.str() + "/args.txt";
};

TEST_F(CliShow, OpensThePageInTheRegisteredBrowser) {
    Register(browser + " %U");
    const CliRun run = Show();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The browser is a process of its own, so the exit of the command does not by itself show that
    // the arguments are already written.
    EXPECT_EQ(test::WaitForFile(out), page + "\n");
}

// No mimeapps.list, no mimeinfo.cache: the desktop knows the browser from its own entry.
TEST_F(CliShow, FindsTheBrowserByItsDesktopEntryAlone) {
    root.Write("share/applications/fake.desktop",
               "[Desktop Entry]\nType=Application\nName=Fake\nExec=" + browser +
                   " %u\nMimeType=x-scheme-handler/http;text/html;\n");
    const CliRun run = Show();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(test::WaitForFile(out), page + "\n");
}

TEST_F(CliShow, OpensThePageInTheConfiguredBrowser) {
    Register(browser + " %U");
    // The two browsers write to different files, which shows which of them was started: other.txt
    // must appear and out must not.
    const std::string other = test::WriteFakeBrowser(root, "bin/other", root.str() + "/other.txt");
    ConfigureBrowser(other);
    const CliRun run = Show();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(test::WaitForFile(root.str() + "/other.txt"), page + "\n");
    EXPECT_FALSE(FileExists(out));
}

TEST_F(CliShow, SaysWhenThereIsNoPage) {
    std::filesystem::remove(page);
    Register(browser + " %U");
    CliRun run = Show();
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "Kein Ergebnis zum Anzeigen vorhanden!\n");
    // The second round adds a configured browser to the registered one. The missing page must be
    // reported in both set-ups, and neither may start a browser.
    ConfigureBrowser(browser);
    run = Show();
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "Kein Ergebnis zum Anzeigen vorhanden!\n");
    EXPECT_FALSE(FileExists(out));
}

TEST_F(CliShow, SaysWhenNoBrowserIsFound) {
    const std::string message =
        "Es wurde kein Browser gefunden, bitte machen Sie dementsprechende Einstellungen "
        "(Optionen) oder laden Sie das Suchergebnis manuell!\n";
    CliRun run = Show();
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, message);
    // Now there is an entry for HTML, but its program was not written to bin/. That must give the
    // same message as a desktop without an entry.
    Register(root.str() + "/bin/gone %U");
    run = Show();
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, message);
}

TEST_F(CliShow, RejectsStrayArguments) {
    const CliRun run = Show({"extra"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("unexpected argument 'extra'"), std::string::npos);
}

}  // namespace
}  // namespace findlark
