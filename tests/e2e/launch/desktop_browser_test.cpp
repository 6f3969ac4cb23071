// The platform's view of the registered browser, on a desktop laid out in a temporary folder.
// GIO reads the base folders once per process, so each look-up runs in a child of its own
// with XDG_* pointing into the folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <ostream>

#include "core/launch/go_to_web.h"
#include "core/launch/launch_support.h"
#include "core/launch/registry_view.h"

namespace findlark {
namespace {

using test::TempDir;

struct DesktopFile {
    std::string path;  // below the temporary folder
    std::string text;
};

// types is the whole MimeType value with its closing semicolon, extra a run of complete lines. The
// action group at the end has an Exec of its own, so a reader that runs past the main group would
// come back with the command wrong.
DesktopFile App(const std::string& path, const std::string& exec, const std::string& types,
                const std::string& extra = "") {
    return {path, "[Desktop Entry]\nType=Application\nName=App\nExec=" + exec +
                      "\nMimeType=" + types + "\n" + extra + "[Desktop Action new]\nExec=wrong\n"};
}

// A desktop made of files below root. The constructor lays them out, and InChild asks questions
// about them from a fresh process; tests may add more files through root before asking.
class Desktop {
  public:
    // GIO passes over an entry whose program is not installed: these are, in bin/.
    explicit Desktop(const std::vector<DesktopFile>& files) {
        for (const char* program : {"web", "a", "b", "link"}) {
            const std::string path = root.Write(std::string("bin/") + program, "#!/bin/sh\n");
            ::chmod(path.c_str(), 0755);
        }
        for (const DesktopFile& f : files) root.Write(f.path, f.text);
    }

    // `ask` runs in a child process on this desktop; its text comes back.
    std::string InChild(const std::function<std::string()>& ask) const {
        // The answer travels through this pipe, from the child's write end to the parent's read
        // end.
        int fds[2];
        if (::pipe(fds) != 0) return "<no pipe>";
        const pid_t pid = ::fork();
        // The settings below change the child's copy of the environment, so the test process and
        // later look-ups do not see them.
        if (pid == 0) {
            ::close(fds[0]);
            ::setenv("HOME", (root / "home").c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
            ::setenv("XDG_CONFIG_DIRS", (root / "etc").c_str(), 1);
            ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
            ::setenv("XDG_DATA_DIRS", (root / "share1" + ":" + root / "share2").c_str(), 1);
            ::unsetenv("XDG_CURRENT_DESKTOP");
            // bin/ goes in front of the inherited search path, so that the bare names web, a, b
            // and link lead to the scripts written by the constructor.
            const char* path = std::getenv("PATH");
            ::setenv("PATH", (root / "bin" + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
            const std::string out = ask();
            // write may take fewer bytes than offered, so the loop goes on from done. The child
            // then leaves through _exit, which skips the exit handlers and the buffered output it
            // inherited from the test process.
            for (size_t done = 0; done < out.size();) {
                const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            ::_exit(0);
        }
        ::close(fds[1]);
        std::string out;
        char buf[4096];
        // Reads to the end of the pipe before waiting for the child: a child with more text than
        // the pipe holds blocks in write and would not exit if the parent waited first. The end is
        // seen because the parent has closed its own write end above.
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, n);
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child that crashed may have sent part of its text. The marker takes its place, so that
        // a partial answer is not compared as if it were whole.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "<child failed>";
    }

    TempDir root{"desktop"};
};

// A key's default value as the launcher reads it, in the child.
std::string Read(RegistryView& view, const std::string& path) {
    // Each way to fail has a marker of its own, so an expected result can tell an absent key from
    // a key without a default value.
    const auto key = view.OpenKey(RegistryView::kClassesRoot, path);
    if (!key) return "<no key>";
    const auto value = view.ReadDefaultValue(*key);
    view.CloseKey(*key);
    if (!value) return "<no value>";
    // The view hands out text with a closing zero byte. It must be there, and it is cut off:
    // web.desktop plus the zero comes back as web.desktop.
    if (value->empty() || value->back() != '\0') return "<not a text>";
    return value->substr(0, value->size() - 1);
}

// One desktop and what must be found on it. Where nothing is found, htm is the marker from Read
// and command is empty.
struct LookUp {
    const char* name;
    std::vector<DesktopFile> files;
    std::string htm;      // the default value of .HTM: the application's desktop id
    std::string command;  // FindBrowserCommand
};

// GoogleTest finds this function by the type of its argument and prints the case by name when it
// fails.
void PrintTo(const LookUp& c, std::ostream* os) { *os << c.name; }

class DesktopBrowser : public ::testing::TestWithParam<LookUp> {};

TEST_P(DesktopBrowser, IsFoundAsTheDesktopFindsIt) {
    const LookUp& c = GetParam();
    const Desktop desktop(c.files);
    // Both look-ups run in one child and come back as one text, such as web.desktop|web %u. The
    // comparison stays in the parent, since an expectation that fails in the child would be lost
    // with that process.
    EXPECT_EQ(desktop.InChild([] {
        const std::unique_ptr<RegistryView> view = MakePlatformRegistryView();
        return Read(*view, ".htm") + "|" + FindBrowserCommand(*view);
    }),
              c.htm + "|" + c.command);
}

// Below the first of the two XDG_DATA_DIRS folders. Entries under data/, the user's own folder,
// come before it.
const std::string kApps = "share1/applications/";

// Field codes such as %u stay in the expected command. In ASystemListChooses the list names
// gone.desktop first; it is not installed, so a.desktop wins. In HiddenIsNotInstalled the user's
// web.desktop has the same id as the one in share1 and masks it, so nothing is left to find.
INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopBrowser,
    ::testing::Values(
        // No mimeapps.list and no mimeinfo.cache: the installed application names its types.
        LookUp{"OnlyInstalled",
               {App("share2/applications/web.desktop", "web %u", "text/html;")},
               "web.desktop",
               "web %u"},
        LookUp{"TheUsersListChooses",
               {App(kApps + "a.desktop", "a %u", "text/html;"),
                App(kApps + "b.desktop", "b %U", "text/html;"),
                {"config/mimeapps.list", "[Default Applications]\ntext/html=b.desktop\n"}},
               "b.desktop",
               "b %U"},
        LookUp{"ASystemListChooses",
               {App(kApps + "a.desktop", "a %u", "text/html;"),
                App(kApps + "b.desktop", "b %u", "text/html;"),
                {"share2/applications/mimeapps.list",
                 "[Default Applications]\ntext/html=gone.desktop;a.desktop;b.desktop\n"}},
               "a.desktop",
               "a %u"},
        LookUp{"TheCacheAssociates",
               {App(kApps + "a.desktop", "a %u", "text/html;"),
                App(kApps + "b.desktop", "b %u", "text/html;"),
                {kApps + "mimeinfo.cache", "[MIME Cache]\ntext/html=b.desktop;a.desktop;\n"}},
               "b.desktop",
               "b %u"},
        // The desktop's browser for links comes before an editor that also opens HTML.
        LookUp{"AnHttpDefaultBeforeAnApplicationThatNamesHtml",
               {App(kApps + "web.desktop", "web %u", "text/html;"),
                App(kApps + "link.desktop", "link %u", "x-scheme-handler/http;"),
                {"config/mimeapps.list",
                 "[Default Applications]\nx-scheme-handler/http=link.desktop\n"}},
               "link.desktop",
               "link %u"},
        LookUp{"NoHtmlApplicationThenTheHttpHandler",
               {App(kApps + "link.desktop", "link %u", "x-scheme-handler/http;")},
               "link.desktop",
               "link %u"},
        LookUp{"TheHtmlApplicationBeforeTheHttpHandler",
               {App(kApps + "link.desktop", "link %u", "x-scheme-handler/http;"),
                App(kApps + "web.desktop", "web %f", "text/html;")},
               "web.desktop",
               "web %f"},
        LookUp{"HiddenIsNotInstalled",
               {App(kApps + "web.desktop", "web %u", "text/html;"),
                App("data/applications/web.desktop", "web %u", "text/html;", "Hidden=true\n")},
               "<no key>",
               ""},
        LookUp{"AMissingProgramIsNotInstalled",
               {App(kApps + "web.desktop", "gone-browser %u", "text/html;")},
               "<no key>",
               ""},
        LookUp{"Nothing", {}, "<no key>", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DesktopBrowserKeys, PresentTheApplicationAsTheRegistryWould) {
    // Its empty Exec leaves the entry without a command key, and .txt has no key although the
    // entry names text/plain.
    const Desktop desktop({App(kApps + "noexec.desktop", "", "text/plain;")});
    // The folder name has a space, so the command works only with the program in quotes, and they
    // must survive as far as GetBrowser.
    const std::string program = desktop.root.Write("Web View/run", "#!/bin/sh\n");
    ::chmod(program.c_str(), 0755);
    // An entry in a subfolder has an id with a dash for the slash: vendor/web-view.desktop is
    // vendor-web-view.desktop. In the Exec line \s is the entry format's escape for a space, so
    // the command reads as the quoted program, a space and --x %u.
    desktop.root.Write(kApps + "vendor/web-view.desktop",
                       App("", "\"" + program + "\"\\s--x %u", "text/html;").text);
    const std::string seen = desktop.InChild([] {
        const std::unique_ptr<RegistryView> view = MakePlatformRegistryView();
        std::string out;
        for (const char* path :
             {".HTM", ".html", ".SHTML", ".shtm", "vendor-web-view.desktop\\shell\\open\\command",
              "vendor-web-view.desktop", "noexec.desktop\\shell\\open\\command",
              ".htm\\shell\\open\\command", ".txt", "gone.desktop\\shell\\open\\command"})
            out += Read(*view, path) + "\n";
        // Subkeys open below an open key, their names in any case.
        const auto cls = view->OpenKey(RegistryView::kClassesRoot, "vendor-web-view.desktop");
        const auto cmd = cls ? view->OpenKey(*cls, "Shell\\Open\\Command") : std::nullopt;
        // Read directly instead of through Read, so the closing zero byte stays in the text; the
        // expected string has it after the second command.
        out += cmd ? view->ReadDefaultValue(*cmd).value_or("<no value>") : "<no key>";
        out += "\n";
        // What GetBrowser makes of it.
        RecordingShell shell;
        TGoToWeb web(*view, shell);
        // GetBrowser gives the program without its quotes. BrowserParams then holds the rest
        // without the field code: --x %u has become --x.
        out += web.GetBrowser() + "|" + BrowserParams;
        return out;
    });
    const std::string command = "\"" + program + "\" --x %u";
    // One line for each path in the order of the list: four extensions with the desktop id, the
    // command, the application key without a default value, then four keys that do not exist.
    EXPECT_EQ(seen,
              "vendor-web-view.desktop\nvendor-web-view.desktop\nvendor-web-view.desktop\n"
              "vendor-web-view.desktop\n" +
                  command + "\n<no value>\n<no key>\n<no key>\n<no key>\n<no key>\n" + command +
                  std::string(1, '\0') + "\n" + program + "|--x");
}

}  // namespace
}  // namespace findlark
