/*
 * Lays out the folders of a desktop in a temporary directory and checks how installed applications
 * and MIME lists appear through a registry-like view. Most tests write .desktop files and lists,
 * build a new view from Dirs() and ask it for the default, the associations or a key's value. One
 * test covers the environment variables from which the folders are derived. The last fixture goes
 * the whole way, from a registered application through TGoToWeb to a running script that records
 * its arguments.
 */
#include "core/launch/xdg_registry.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/launch/go_to_web.h"
#include "core/launch/launch_support.h"

namespace findlark {
namespace {

using test::TempDir;
using Ids = std::vector<std::string>;

// A desktop laid out in a temporary folder: a config home, one config folder, a data home
// and two data folders.
class XdgDesktop : public ::testing::Test {
  protected:
    // The desktops member is copied in at each call, so a test that changes it sees the effect in
    // the next view it builds.
    XdgDirs Dirs() const {
        XdgDirs dirs;
        dirs.configHome = root.str() + "/config";
        dirs.configDirs = {root.str() + "/etc"};
        dirs.dataHome = root.str() + "/data";
        dirs.dataDirs = {root.str() + "/share1", root.str() + "/share2"};
        dirs.desktops = desktops;
        return dirs;
    }
    // The extra lines land in the main group because they precede the action group. That second
    // group carries an Exec of its own, so a reader that ignored group borders would return
    // "wrong".
    void App(const std::string& folder, const std::string& file, const std::string& exec,
             const std::string& extra = "") {
        root.Write(folder + "/applications/" + file,
                   "[Desktop Entry]\nType=Application\nName=App\nExec=" + exec +
                       "\nMimeType=text/html;\n" + extra + "[Desktop Action new]\nExec=wrong\n");
    }
    void List(const std::string& path, const std::string& text) { root.Write(path, text); }

    // The registry as the launcher reads it.
    std::string Read(const std::string& path) {
        // A new view per call, so the answer reflects the files written up to now.
        XdgMimeRegistryView view(Dirs());
        const auto key = view.OpenKey(RegistryView::kClassesRoot, path);
        if (!key) return "<no key>";
        const auto value = view.ReadDefaultValue(*key);
        view.CloseKey(*key);
        if (!value) return "<no value>";
        // The value carries a terminating NUL, as registry strings do; it is checked here and cut
        // off for the comparisons.
        EXPECT_EQ(value->back(), '\0');
        return value->substr(0, value->size() - 1);
    }

    TempDir root{"xdg"};
    std::vector<std::string> desktops;
};

// The lists are written from the least to the most important, and each new one must displace the
// previous answer: share2, share1, data, etc, config.
TEST_F(XdgDesktop, TheMostImportantListNamesTheDefault) {
    App("share2", "low.desktop", "low %u");
    App("share1", "mid.desktop", "mid %u");
    App("data", "high.desktop", "high %u");
    App("share1", "desk.desktop", "desk %u");
    List("share2/applications/mimeapps.list", "[Default Applications]\ntext/html=low.desktop\n");
    EXPECT_EQ(XdgMimeRegistryView(Dirs()).DefaultApplication("text/html"), "low.desktop");
    List("share1/applications/mimeapps.list", "[Default Applications]\ntext/html=mid.desktop;\n");
    EXPECT_EQ(XdgMimeRegistryView(Dirs()).DefaultApplication("text/html"), "mid.desktop");
    List("data/applications/mimeapps.list", "[Default Applications]\ntext/html=high.desktop\n");
    EXPECT_EQ(XdgMimeRegistryView(Dirs()).DefaultApplication("text/html"), "high.desktop");
    // Names mid.desktop again, so that the answer changes from high.desktop and shows that the
    // system's config folder outranks the user's data folder.
    List("etc/mimeapps.list", "# system\n[Default Applications]\ntext/html = mid.desktop\n");
    EXPECT_EQ(XdgMimeRegistryView(Dirs()).DefaultApplication("text/html"), "mid.desktop");
    // Entries not installed are passed over, also within one list.
    List("config/mimeapps.list",
         "[Added Associations]\ntext/html=low.desktop\n"
         "[Default Applications]\ntext/plain=low.desktop\ntext/html=gone.desktop;high.desktop\n");
    // The added association and the text/plain line must not count as a default for text/html.
    // gone.desktop has no file, so the second entry of the line is taken.
    EXPECT_EQ(XdgMimeRegistryView(Dirs()).DefaultApplication("text/html"), "high.desktop");
    // A list for the current desktop comes before the generic one in the same folder.
    List("config/x-test-mimeapps.list", "[Default Applications]\ntext/html=desk.desktop\n");
    // The desktops list is still empty, so the file with the x-test prefix is not consulted.
    EXPECT_EQ(XdgMimeRegistryView(Dirs()).DefaultApplication("text/html"), "high.desktop");
    desktops = {"other", "x-test"};
    // No list exists for "other", so the search goes on to the second desktop name.
    EXPECT_EQ(XdgMimeRegistryView(Dirs()).DefaultApplication("text/html"), "desk.desktop");
}

TEST_F(XdgDesktop, RemovedHiddenOrMissingApplicationsAreNotDefaults) {
    App("share1", "a.desktop", "a %u");
    App("share1", "b.desktop", "b %u");
    App("share2", "c.desktop", "c %u");
    App("data", "c.desktop", "c %u", "Hidden=true\n");  // the user's copy hides it
    List("share1/applications/mimeapps.list",
         "[Default Applications]\ntext/html=c.desktop;a.desktop;b.desktop\n");
    // c.desktop comes first in the list and share2 holds a visible copy, but the hidden copy in
    // the data home takes precedence, which leaves a.desktop.
    EXPECT_EQ(XdgMimeRegistryView(Dirs()).DefaultApplication("text/html"), "a.desktop");
    List("config/mimeapps.list", "[Removed Associations]\ntext/html=a.desktop;\n");
    // A removal in the config home also strikes a default that is named in a less important list.
    EXPECT_EQ(XdgMimeRegistryView(Dirs()).DefaultApplication("text/html"), "b.desktop");
    EXPECT_EQ(Read(".html"), "b.desktop");
}

TEST_F(XdgDesktop, AssociationsComeFromTheListsThenTheCaches) {
    for (const char* id : {"a.desktop", "b.desktop", "c.desktop", "d.desktop"}) {
        // The command begins with the first letter of the id, "a %U" for a.desktop, so a command
        // read back tells which application it came from.
        App("share1", id, std::string(id, 1) + " %U");
    }
    List("share2/applications/mimeinfo.cache", "[MIME Cache]\ntext/html=d.desktop;a.desktop;\n");
    List("share1/applications/mimeinfo.cache", "[MIME Cache]\ntext/html=c.desktop;gone.desktop;\n");
    List("share1/applications/mimeapps.list", "[Added Associations]\ntext/html=b.desktop;\n");
    // b comes from a list and so precedes the caches. These follow in folder order: c from share1,
    // where gone.desktop is skipped, then d and a from share2.
    EXPECT_EQ(XdgMimeRegistryView(Dirs()).Associations("text/html"),
              (Ids{"b.desktop", "c.desktop", "d.desktop", "a.desktop"}));
    List(
        "config/mimeapps.list",
        "[Added Associations]\ntext/html=a.desktop\n[Removed Associations]\ntext/html=c.desktop\n");
    // a moves to the front through the more important list and is not repeated from the cache; c
    // is dropped by the removal.
    EXPECT_EQ(XdgMimeRegistryView(Dirs()).Associations("text/html"),
              (Ids{"a.desktop", "b.desktop", "d.desktop"}));

    // Without a default the extension names no class and carries the first one's command.
    EXPECT_EQ(Read(".HTM"), "");
    EXPECT_EQ(Read(".shtm\\shell\\open\\command"), "a %U");
    // The browser command is found although no class is named, through the command key of the
    // extension itself.
    EXPECT_EQ(FindBrowserCommand(*std::make_unique<XdgMimeRegistryView>(Dirs())), "a %U");
}

TEST_F(XdgDesktop, PresentsTheKeysTheLauncherReads) {
    EXPECT_EQ(Read(".htm"), "<no key>");  // nothing registered at all
    // A file in a subfolder gets an id with a dash for the slash, here vendor-web-view.desktop.
    // The \s in the Exec line is an escaped blank and is read back as one.
    App("share1", "vendor/web-view.desktop", "\"/opt/Web View/run\"\\s--x %u");
    App("share1", "noexec.desktop", "");
    List("config/mimeapps.list", "[Default Applications]\ntext/html=vendor-web-view.desktop\n");
    for (const char* ext : {".HTM", ".html", ".SHTML", ".shtm"}) {
        EXPECT_EQ(Read(ext), "vendor-web-view.desktop") << ext;
    }
    EXPECT_EQ(Read("vendor-web-view.desktop\\shell\\open\\command"),
              "\"/opt/Web View/run\" --x %u");
    // The application's key can be opened although it has no default value, unlike the key of an
    // unknown application.
    EXPECT_EQ(Read("vendor-web-view.desktop"), "<no value>");
    EXPECT_EQ(Read("noexec.desktop\\shell\\open\\command"), "<no key>");
    // Once a default exists, the command is reached through the class the extension names and no
    // longer below the extension.
    EXPECT_EQ(Read(".htm\\shell\\open\\command"), "<no key>");
    EXPECT_EQ(Read(".txt"), "<no key>");
    EXPECT_EQ(Read("gone.desktop\\shell\\open\\command"), "<no key>");

    // Subkeys open below an open key as in the registry.
    XdgMimeRegistryView view(Dirs());
    const auto cls = view.OpenKey(RegistryView::kClassesRoot, "vendor-web-view.desktop");
    ASSERT_TRUE(cls);
    // Written with capitals on purpose: key names match in any case.
    const auto cmd = view.OpenKey(*cls, "Shell\\Open\\Command");
    ASSERT_TRUE(cmd);
    // The explicit length keeps the NUL in the expected string: 26 visible characters and the
    // terminator make 27.
    EXPECT_EQ(view.ReadDefaultValue(*cmd), std::string("\"/opt/Web View/run\" --x %u\0", 27));
    view.CloseKey(*cmd);
    view.CloseKey(*cls);
    // A closed key must no longer yield a value.
    EXPECT_FALSE(view.ReadDefaultValue(*cmd));

    // What GetBrowser makes of it.
    RecordingShell shell;
    TGoToWeb web(view, shell);
    // The program comes back without its quotes, while the parameters, stripped of %u, are left in
    // BrowserParams.
    EXPECT_EQ(web.GetBrowser(), "/opt/Web View/run");
    EXPECT_EQ(BrowserParams, "--x");
}

TEST(XdgDirs, FollowTheEnvironmentWithTheirDefaults) {
    const char* names[] = {"HOME",          "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS",
                           "XDG_DATA_HOME", "XDG_DATA_DIRS",   "XDG_CURRENT_DESKTOP"};
    std::vector<std::optional<std::string>> saved;
    for (const char* n : names) {
        const char* v = std::getenv(n);
        // An unset variable is kept apart from an empty one, so that the loop at the end can
        // restore either state.
        saved.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        ::unsetenv(n);
    }
    ::setenv("HOME", "/home/u", 1);
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    ::setenv("XDG_CONFIG_DIRS", "/a::rel:/b", 1);
    ::setenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME", 1);
    const XdgDirs dirs = XdgDirs::FromEnvironment();
    EXPECT_EQ(dirs.configHome, "/home/u/.config");
    // The relative XDG_DATA_HOME is ignored and the default below HOME is used.
    EXPECT_EQ(dirs.dataHome, "/home/u/.local/share");
    // Of "/a::rel:/b" the empty and the relative entries are dropped.
    EXPECT_EQ(dirs.configDirs, (Ids{"/a", "/b"}));
    EXPECT_EQ(dirs.dataDirs, (Ids{"/usr/local/share", "/usr/share"}));
    // Desktop names are lower-cased, to match the prefix of list files such as
    // x-test-mimeapps.list.
    EXPECT_EQ(dirs.desktops, (Ids{"ubuntu", "gnome"}));
    ::setenv("XDG_CONFIG_HOME", "/c", 1);
    ::setenv("XDG_DATA_DIRS", "/d", 1);
    EXPECT_EQ(XdgDirs::FromEnvironment().configHome, "/c");
    EXPECT_EQ(XdgDirs::FromEnvironment().dataDirs, Ids{"/d"});
    for (size_t i = 0; i < std::size(names); ++i) {
        if (saved[i]) {
            ::setenv(names[i], saved[i]->c_str(), 1);
        } else {
            ::unsetenv(names[i]);
        }
    }
}

// The whole way: a fake browser registered for text/html is started with the page.
class ShowOnDesktop : public XdgDesktop {
  protected:
    // The folder and the script have blanks in their names, so a path that lost its quoting on the
    // way would be split and the test would fail.
    void SetUp() override {
        dataDir = root.str() + "/Find Lark/";
        page = root.Write("Find Lark/Suchergebnis.htm", "<HTML></HTML>\r\n");
        browser = test::WriteFakeBrowser(root, "bin/fake browser", out);
    }
    // Not part of SetUp, because one test first needs a desktop without any registered browser.
    void Register() {
        App("data", "fake.desktop", "\"" + browser + "\" --new-tab \"%u\"");
        List("config/mimeapps.list", "[Default Applications]\ntext/html=fake.desktop\n");
    }
    // Passes on the result of ShowResultButtonClick: the tests expect false when the page was
    // handed to a browser and true when a message was given. The messages collect in notices
    // across clicks.
    bool Click(const std::string& browserPath) {
        XdgMimeRegistryView registry(Dirs());
        std::unique_ptr<ShellStarter> shell = MakePlatformShell();
        TGoToWeb goToWeb1(registry, *shell);
        goToWeb1.SetBrowserState(TBrowserState::gwNormal);
        return ShowResultButtonClick(dataDir, browserPath, goToWeb1,
                                     [&](const std::string& text) { notices.push_back(text); });
    }

    std::string dataDir, page, browser;
    std::string out = root.str() + "/args.txt";
    std::vector<std::string> notices;
};

TEST_F(ShowOnDesktop, TheRegisteredBrowserReceivesThePage) {
    Register();
    EXPECT_FALSE(Click(""));
    EXPECT_EQ(test::WaitForFile(out), "--new-tab\n" + page + "\n");
    EXPECT_TRUE(notices.empty());
}

TEST_F(ShowOnDesktop, TheConfiguredBrowserReceivesThePageAlone) {
    Register();
    // Records to a file of its own, so the test can tell which of the two browsers was started.
    const std::string other = test::WriteFakeBrowser(root, "bin/other", root.str() + "/other.txt");
    EXPECT_FALSE(Click(other));
    // The configured browser gets none of the registered command's parameters, hence no --new-tab.
    EXPECT_EQ(test::WaitForFile(root.str() + "/other.txt"), page + "\n");
    EXPECT_FALSE(FileExists(out));
    EXPECT_TRUE(notices.empty());
}

TEST_F(ShowOnDesktop, MessagesWhenThePageOrTheBrowserIsMissing) {
    // The page exists but nothing is registered and no path is given, so the browser is what is
    // missing.
    EXPECT_TRUE(Click(""));
    EXPECT_EQ(notices, Ids{kNoBrowserMessage});
    std::filesystem::remove(page);
    Register();
    EXPECT_TRUE(Click(""));
    // With the page gone, a configured browser ends in the same message as the registered one.
    EXPECT_TRUE(Click(browser));
    EXPECT_EQ(notices, (Ids{kNoBrowserMessage, kNoResultMessage, kNoResultMessage}));
    EXPECT_FALSE(FileExists(out));
}

}  // namespace
}  // namespace findlark
