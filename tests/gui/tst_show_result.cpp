// The show-results button of the main window: the summary page in a browser, or a notice.
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "core/launch/launch_support.h"
#include "core/launch/memory_registry.h"
#include "gui/ShowNotice.h"
#include "gui/httpmain.h"
#include "gui_fixture.h"

using namespace findlark;
using namespace findlark::gui;
using namespace findlark::test;

namespace {

// The expected notices are compared as whole strings, so any change to the wording, spacing or
// punctuation fails the tests below.
const QString kNoResult = QStringLiteral("Kein Ergebnis zum Anzeigen vorhanden!");
const QString kNoBrowser = QStringLiteral(
    "Es wurde kein Browser gefunden, bitte machen Sie dementsprechende Einstellungen "
    "(Optionen) oder laden Sie das Suchergebnis manuell!");

// A main window whose launcher reads a registry in memory and records its starts.
struct Window {
    // The window works in the test's own data folder, so `data` is declared before the Window in
    // each test and outlives it.
    explicit Window(const DataDir& data) : form(std::make_unique<TForm1>(nullptr, data.path())) {
        auto reg = std::make_unique<MemoryRegistryView>();
        auto sh = std::make_unique<RecordingShell>();
        // The raw pointers are taken before the move, because the unique_ptrs are empty
        // afterwards. They let a test fill the registry and read the recorded starts while the
        // form holds the views.
        registry = reg.get();
        shell = sh.get();
        form->UseLaunchViews(std::move(reg), std::move(sh));
    }
    // The name is appended without a separator, so DataDirectory has to end in one.
    std::string Page() const { return form->DataDirectory + "Suchergebnis.htm"; }
    void WritePage() const { QVERIFY(WriteFile(Page(), "<HTML></HTML>\r\n")); }
    void Click() const { QTest::mouseClick(form->ShowResultButton, Qt::LeftButton); }

    std::unique_ptr<TForm1> form;
    MemoryRegistryView* registry;
    RecordingShell* shell;
};

}  // namespace

// Each case builds its own data folder and window, clicks the real button, then checks either the
// notice texts or the recorded program start. The last case replaces the recording views with a
// real process.
class ShowResultTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test runs this slot once, before the first test.
    void initTestCase() { InitApplication(); }

    void createsItsLauncherShowingNormally() {
        DataDir data;
        data.writeEngines({"Alpha"});
        TForm1 form(nullptr, data.path());
        QVERIFY(form.GoToWeb1);
        QCOMPARE(form.GoToWeb1->BrowserState(), TBrowserState::gwNormal);
    }

    void noPageGivesTheFirstNotice() {
        DataDir data;
        data.writeEngines({"Alpha"});
        Window w(data);
        // With a browser configured, only the absent page can account for the notice.
        w.form->SettingsRecord.BrowserPath = "/opt/browser/run";
        ScriptedNotices notices;
        w.Click();
        QCOMPARE(notices.texts(), QStringList{kNoResult});
        QVERIFY(w.shell->calls.empty());
    }

    void configuredBrowserGetsThePage() {
        DataDir data;
        data.writeEngines({"Alpha"});
        Window w(data);
        w.WritePage();
        w.form->SettingsRecord.BrowserPath = "/opt/browser/run";
        ScriptedNotices notices;
        w.Click();
        QVERIFY(notices.texts().isEmpty());
        QCOMPARE(w.shell->calls.size(), size_t(1));
        QCOMPARE(w.shell->calls[0].program, std::string("/opt/browser/run"));
        QCOMPARE(w.shell->calls[0].parameters, w.Page());
        // A configured path settles the choice of browser, so the registry is not opened at all.
        QCOMPARE(w.registry->OpenCalls(), size_t(0));
    }

    void registeredBrowserGetsItsParametersAndThePage() {
        DataDir data;
        data.writeEngines({"Alpha"});
        Window w(data);
        w.WritePage();
        const std::string program = w.form->DataDirectory + "iexplore.exe";
        QVERIFY(WriteFile(program, ""));
        // The lookup takes two steps: ".htm" names the class "htmlfile", whose open command names
        // the program.
        w.registry->SetDefaultValue(".htm", "htmlfile");
        // The command is split after the program and %1 becomes the page path without its quotes,
        // giving "-h <folder>Suchergebnis.htm" as parameters.
        w.registry->SetDefaultValue("htmlfile\\shell\\open\\command", program + " -h \"%1\"");
        ScriptedNotices notices;
        w.Click();
        QVERIFY(notices.texts().isEmpty());
        QCOMPARE(w.shell->calls.size(), size_t(1));
        QCOMPARE(w.shell->calls[0].program, program);
        QCOMPARE(w.shell->calls[0].parameters, "-h " + w.Page());
        QCOMPARE(w.shell->calls[0].mode, ShowMode::Normal);
    }

    void noRegisteredBrowserGivesTheSecondNotice() {
        DataDir data;
        data.writeEngines({"Alpha"});
        Window w(data);
        w.WritePage();
        // The page exists here, but BrowserPath is not set and the registry is empty, so the
        // search for a browser is what fails.
        ScriptedNotices notices;
        w.Click();
        QCOMPARE(notices.texts(), QStringList{kNoBrowser});
    }

    // The real views: a fake browser registered for text/html on a desktop laid out in a
    // temporary folder receives the page.
    void platformViewsStartTheRegisteredBrowser() {
        DataDir data;
        data.writeEngines({"Alpha"});
        test::TempDir desktop("gui-xdg");
        const std::string out = desktop.str() + "/args.txt";
        const std::string browser = test::WriteFakeBrowser(desktop, "bin/fake", out);
        desktop.Write("data/applications/fake.desktop",
                      "[Desktop Entry]\nType=Application\nName=Fake\nExec=" + browser + " %u\n");
        desktop.Write("config/mimeapps.list", "[Default Applications]\ntext/html=fake.desktop\n");
        const char* vars[][2] = {{"XDG_CONFIG_HOME", "/config"},
                                 {"XDG_CONFIG_DIRS", "/none"},
                                 {"XDG_DATA_HOME", "/data"},
                                 {"XDG_DATA_DIRS", "/none"}};
        // Each value is the temporary folder plus the suffix. "/none" is never created there,
        // which keeps the machine's own desktop entries out of the lookup.
        for (const auto& v : vars) qputenv(v[0], QByteArray::fromStdString(desktop.str() + v[1]));

        // UseLaunchViews is not called, so the form keeps the views it made itself.
        TForm1 form(nullptr, data.path());
        QVERIFY(WriteFile(form.DataDirectory + "Suchergebnis.htm", "<HTML></HTML>\r\n"));
        ScriptedNotices notices;
        QTest::mouseClick(form.ShowResultButton, Qt::LeftButton);
        // Cleared before the closing checks, since a failing QVERIFY leaves the function at once
        // and later code would still see the variables.
        for (const auto& v : vars) qunsetenv(v[0]);
        QVERIFY(notices.texts().isEmpty());
        // The browser runs as a separate process, so its output file may appear only after the
        // click returns. It holds the plain page path and a newline.
        QCOMPARE(test::WaitForFile(out),
                 std::optional<std::string>(form.DataDirectory + "Suchergebnis.htm\n"));
    }
};

// Supplies main() with a QApplication, which the widgets need.
QTEST_MAIN(ShowResultTest)
#include "tst_show_result.moc"
