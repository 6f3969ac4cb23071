// Start-up: the windows in their order, the splash ticks, the engine-file messages, the
// About box and the first-start hint, and the program itself without ENGINES.CFG.
#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <filesystem>

#include "core/launch/memory_registry.h"
#include "gui/DataHome.h"
#include "gui/DesignScale.h"
#include "gui/Help.h"
#include "gui/Info.h"
#include "gui/ShowNotice.h"
#include "gui/Startup.h"
#include "gui/Unit5.h"
#include "gui/httpmain.h"
#include "gui_fixture.h"
#include "test_config.h"

using namespace findlark;
using namespace findlark::gui;
using namespace findlark::test;

namespace {
// Compared as a whole, line break included, both with the notices caught in-process and with the
// standard error of the real program, so a change of wording in the program must be repeated here.
const QString kMissingMessage = QStringLiteral(
    "Die Konfigurationsdatei ENGINES.CFG nicht gefunden!\n"
    "Bitte installieren Sie diese Datei und starten Sie das Programm erneut");

// The page as it ships; the program finds it beside itself or in the installed data folder.
const QStringList kShippedHelp{QStringLiteral(FINDLARK_SOURCE_DIR "/src/gui/help")};

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { InitApplication(); }

    void missingFileShowsOnlyTheMessage() {
        DataDir data;
        ScriptedNotices script;
        FindlarkShell shell(ShellOptions(data));
        QCOMPARE(script.texts(), QStringList{kMissingMessage});
        QVERIFY(shell.terminateRequested());
        QVERIFY(!shell.windows().StartupForm->Timer1->isActive());
        QCOMPARE(shell.Run(), kExitEngineFileMissing);
        QVERIFY(!shell.windows().StartupForm->isVisible());
        QVERIFY(!shell.windows().Form1->isVisible());
    }

    void faultyBlockThenMainWindow() {
        DataDir data;
        data.writeRaw(EngineBlock("Alpha") + EngineBlock("Beta") + EngineBlock("Gamma", "drei") +
                      EngineBlock("Delta"));
        ScriptedNotices script;
        FindlarkShell shell(ShellOptions(data));
        QCOMPARE(script.texts(), QStringList{QStringLiteral(
                                     "Die Datei ENGINES.CFG ist ab Definition 3 nicht korrekt!\n"
                                     "Die restlichen Definitionen werden ignoriert!")});
        QVERIFY(!shell.terminateRequested());
        AppWindows& w = shell.windows();
        QVERIFY(w.Form2 && w.Form5);
        QCOMPARE(w.Form1->EngineCheckBoxes[2]->text(), QStringLiteral("Beta"));
        QCOMPARE(w.Form1->EngineCheckBoxes[3]->text(), QStringLiteral("(undefiniert)"));
        QCOMPARE(w.Form1->EngineCheckBoxes[4]->text(), QStringLiteral("(undefiniert)"));

        // The splash stays for three ticks, then gives way to the main window.
        shell.Start();
        QVERIFY(w.StartupForm->isVisible());
        QVERIFY(w.StartupForm->Timer1->isActive());
        QCOMPARE(w.StartupForm->Timer1->interval(), 1000);
        QCOMPARE(w.StartupForm->size(), QSize(491, 99));
        for (int tick = 1; tick <= 2; ++tick) {
            w.StartupForm->Timer1Timer();
            QVERIFY(w.StartupForm->isVisible());
            QVERIFY(!w.Form1->isVisible());
        }
        w.StartupForm->Timer1Timer();
        QVERIFY(!w.StartupForm->isVisible());
        QVERIFY(!w.StartupForm->Timer1->isActive());
        QVERIFY(w.Form1->isVisible());
        QVERIFY(script.texts().size() == 1);
    }

    void aboutBox() {
        // The sizes, font heights and position below are exact pixel figures for this scale, so
        // the pin comes before the form is built.
        PixelsPerInchPin pin(120);
        TForm2 about;
        QCOMPARE(about.windowTitle(), QStringLiteral("Findlark - Programminfo"));
        QCOMPARE(about.Label1->text(), QStringLiteral("Programminformation"));
        QCOMPARE(about.Label1->font().pixelSize(), 18);
        QVERIFY(about.Label1->font().bold());
        QCOMPARE(about.Label2->text(), QStringLiteral("Findlark"));
        QVERIFY(about.Label2->wordWrap());
        QCOMPARE(about.Label2->width(), 309);
        QCOMPARE(about.Label3->text(), TForm2::CopyrightLine());
        QCOMPARE(about.Label4->text(), TForm2::LegalNotice());
        QCOMPARE(about.Label4->size(), QSize(299, 80));
        QCOMPARE(about.Image1->size(), QSize(38, 36));
        QCOMPARE(about.size(), QSize(316, 265));
        QCOMPARE(about.pos(), QPoint(86, 154));
        // exec() blocks in its own event loop, so the click is queued beforehand and delivered
        // once that loop runs. Without it exec() would wait for a user for ever.
        QTimer::singleShot(0, about.Button1, [&] { about.Button1->click(); });
        QCOMPARE(about.exec(), int(QDialog::Accepted));
    }

    // "Einstellungen sofort durchführen" opens the Options dialog with the hint still up;
    // Esc and the close box end the hint as "Einstellungen später durchführen" does.
    void firstStartHint() {
        PixelsPerInchPin pin(120);
        TForm5 hint;
        QCOMPARE(hint.windowTitle(), QStringLiteral("Findlark - Starthinweis"));
        QCOMPARE(hint.size(), QSize(442, 237));
        QCOMPARE(hint.palette().color(QPalette::Window), QColor(255, 255, 213));
        QCOMPARE(hint.Label1->text(), QStringLiteral("Willkommen als Benutzer der Findlark"));
        QCOMPARE(hint.Label1->font().pixelSize(), 20);
        QVERIFY(
            hint.Label2->text().startsWith(QStringLiteral("Bevor Sie das Programm nutzen können")));
        QVERIFY(hint.Label3->text().endsWith(QStringLiteral("indem Sie auf OPTIONEN klicken.")));
        QVERIFY(hint.windowFlags() & Qt::WindowCloseButtonHint);

        int optionsShown = 0;
        bool hintVisibleMeanwhile = false;
        hint.setShowOptions([&] {
            ++optionsShown;
            hintVisibleMeanwhile = hint.isVisible();
        });
        hint.show();
        QTest::mouseClick(hint.Button1, Qt::LeftButton);
        QCOMPARE(optionsShown, 1);
        QVERIFY(hintVisibleMeanwhile);
        QVERIFY(!hint.isVisible());

        hint.show();
        QTest::mouseClick(hint.Button2, Qt::LeftButton);
        QVERIFY(!hint.isVisible());
        QCOMPARE(optionsShown, 1);
    }

    // Shown modally, as at a first start: Esc and the window manager's close request end it
    // as the dismiss button does, without the Options dialog.
    void firstStartHintEndsOnEscAndTheCloseBox_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Esc") << false;
        QTest::newRow("close box") << true;
    }
    void firstStartHintEndsOnEscAndTheCloseBox() {
        QFETCH(bool, closeBox);
        TForm5 hint;
        int optionsShown = 0;
        hint.setShowOptions([&] { ++optionsShown; });
        QTimer::singleShot(0, &hint, [&] {
            if (closeBox) {
                hint.windowHandle()->close();  // what the close box asks for
            } else {
                QTest::keyClick(&hint, Qt::Key_Escape);
            }
        });
        QTimer::singleShot(5000, &hint, [&] { hint.done(42); });  // a hint that stayed
        QCOMPARE(hint.exec(), int(QDialog::Rejected));
        QCOMPARE(optionsShown, 0);
        QVERIFY(!hint.isVisible());
    }

    // The help layer finds the shipped page and points at a context; without it, its own message.
    void helpPage() {
        const QString appDir = QCoreApplication::applicationDirPath();
        // The list is compared in order: the folder beside the program comes before the shared
        // one. cleanPath resolves the "..", so a program in /usr/bin gives
        // /usr/share/findlark/help.
        QCOMPARE(
            BrowserHelp::DefaultSearchDirs(),
            QStringList({appDir + QStringLiteral("/help"),
                         QDir::cleanPath(appDir + QStringLiteral("/../share/findlark/help"))}));
        const BrowserHelp shipped(kShippedHelp);
        const QUrl url = shipped.PageUrl(kHelpContextOptions);
        QVERIFY(url.isLocalFile());
        QCOMPARE(url.fragment(), QStringLiteral("130"));
        QFile page(shipped.PagePath());
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QByteArray html = page.readAll();
        // A browser sent to an anchor that doesn't exist just shows the page without an error, so
        // the ids are looked up in the page itself.
        QVERIFY(html.contains("id=\"10\""));
        QVERIFY(html.contains("id=\"130\""));

        QTemporaryDir empty;
        BrowserHelp missing(QStringList{empty.path()});
        ScriptedNotices script;
        missing.ShowContext(kHelpContextMainWindow);
        QCOMPARE(script.texts(), QStringList{BrowserHelp::MissingPageMessage()});
    }

    // The real backend hands the page, at its anchor, to the desktop's opener.
    void helpOpensTheBrowser() {
        QTemporaryDir bin;
        const QString opened = bin.filePath(QStringLiteral("opened"));
        QFile opener(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write(
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                .arg(opened)
                .toUtf8());
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);

        ScriptedNotices script;
        // No browser registered for HTML files: the desktop's opener gets the page.
        BrowserHelp help(kShippedHelp, std::make_unique<MemoryRegistryView>(CommandForm::Exec),
                         std::make_unique<RecordingShell>());
        help.ShowContext(kHelpContextOptions);
        qputenv("PATH", path);
        QTRY_VERIFY(QFile::exists(opened));
        QFile got(opened);
        QVERIFY(got.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(got.readAll()).trimmed(),
                 help.PageUrl(kHelpContextOptions).toString(QUrl::FullyEncoded));
        QVERIFY(help.PageUrl(kHelpContextOptions)
                    .toString()
                    .endsWith(QStringLiteral("findlark-hilfe.html#130")));
        QVERIFY(script.texts().isEmpty());
    }

    // The registered browser gets the page as a file:// address with the anchor of the
    // context, not as a plain path that would lose it.
    void helpGoesToTheRegisteredBrowserAtItsAnchor() {
        QTemporaryDir bin;
        const QString browser = bin.filePath(QStringLiteral("browser"));
        QFile program(browser);
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\n");
        program.close();
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        auto registry = std::make_unique<MemoryRegistryView>(CommandForm::Exec);
        registry->SetDefaultValue(".HTM", "htmlfile");
        registry->SetDefaultValue("htmlfile\\shell\\open\\command",
                                  QFile::encodeName(browser).toStdString() + " %u");
        auto shell = std::make_unique<RecordingShell>();
        RecordingShell* calls = shell.get();

        ScriptedNotices script;
        BrowserHelp help(kShippedHelp, std::move(registry), std::move(shell));
        help.ShowContext(kHelpContextOptions);
        QCOMPARE(calls->calls.size(), size_t{1});
        QCOMPARE(QFile::decodeName(calls->calls[0].program.c_str()), browser);
        // One parameter, quoted for the shell's split.
        const std::optional<std::vector<std::string>> words =
            SplitShellWords(calls->calls[0].parameters);
        QVERIFY(words && words->size() == 1);
        const QString address = QString::fromStdString(words->front());
        QCOMPARE(address, help.PageUrl(kHelpContextOptions).toString(QUrl::FullyEncoded));
        QVERIFY(address.startsWith(QStringLiteral("file:///")));
        QVERIFY(address.endsWith(QStringLiteral("findlark-hilfe.html#130")));
        QVERIFY(script.texts().isEmpty());
    }

    // The program itself: the message is all there is, then it ends with a failure status.
    void programWithoutEngineFile() {
        DataDir data;
        QProcess program;
        program.setWorkingDirectory(data.qpath());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(FINDLARK_GUI_PROGRAM),
                      {QStringLiteral("--auto-close-notices")});
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), kExitEngineFileMissing);
        const QString err = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(err.contains(kMissingMessage + QLatin1Char('\n')), qPrintable(err));
        QCOMPARE(err.count(QStringLiteral("Die Konfigurationsdatei")), 1);
        // The terminal also learns where the example is and how to set up a folder with it.
        QVERIFY2(err.contains(QStringLiteral("findlark: Im Ordner %1 gibt es keine ENGINES.CFG.\n")
                                  .arg(data.qpath())),
                 qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("Eine Beispieldatei liegt unter ")), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("\"findlark --menu\" oder \"findlark --data-dir "
                                             "ORDNER\" richtet einen Ordner mit ihr ein.")),
                 qPrintable(err));
    }

    // A menu start whose data folder cannot be made: the message says which folder, and why.
    void menuStartWithAFolderThatCannotBeMade() {
        DataDir data;
        QFile file(data.qpath() + QStringLiteral("/kein-ordner"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QProcess program;
        program.setWorkingDirectory(data.qpath());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), file.fileName());
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(FINDLARK_GUI_PROGRAM),
                      {QStringLiteral("--menu"), QStringLiteral("--auto-close-notices")});
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), kExitEngineFileMissing);
        const QString err = QString::fromUtf8(program.readAllStandardError());
        const QString folder = file.fileName() + QStringLiteral("/findlark");
        QVERIFY2(err.contains(kMissingMessage + QStringLiteral("\nOrdner: ") + folder +
                              QStringLiteral("\nDer Ordner ") + folder +
                              QStringLiteral(" konnte nicht angelegt werden: ")),
                 qPrintable(err));
        // The system's reason follows, on the same line.
        const qsizetype reason = err.indexOf(QStringLiteral("angelegt werden: ")) + 17;
        QVERIFY(reason < err.size() && err.at(reason) != QLatin1Char('\n'));
        // The menu start is no terminal start: no hint about --menu.
        QVERIFY(!err.contains(QStringLiteral("findlark --menu")));
    }

    // A chosen data folder that is new or empty gets the example engines; without an example
    // the start-up keeps its missing-file message, and a file of the user's own stays.
    void chosenDataDirectoryGetsTheExample() {
        const QString example = QStringLiteral(FINDLARK_SOURCE_DIR "/packaging/examples");
        {
            DataDir data;
            const QString dir = data.qpath() + QStringLiteral("/new/findlark");
            PrepareDataDirectory(dir, {data.qpath() + QStringLiteral("/nowhere"), example});
            ScriptedNotices script;
            FindlarkShell::Options o;
            o.dataDirectory = QFile::encodeName(dir).toStdString();
            FindlarkShell shell(o);
            QVERIFY2(script.texts().isEmpty(), qPrintable(script.texts().join(u'|')));
            QCOMPARE(shell.windows().Form1->EngineTable[1].Name, std::string("Wikipedia (de)"));
            QVERIFY(QFileInfo(dir + QStringLiteral("/ENGINES.CFG")).isWritable());
            // Made here: for the user alone, whatever the umask.
            QCOMPARE(std::filesystem::status(QFile::encodeName(dir).toStdString()).permissions(),
                     std::filesystem::perms::owner_all);
        }
        {
            DataDir data;
            PrepareDataDirectory(data.qpath(), {data.qpath() + QStringLiteral("/nowhere")});
            ScriptedNotices script;
            FindlarkShell shell(ShellOptions(data));
            QCOMPARE(script.texts(), QStringList{kMissingMessage});
        }
        {
            DataDir data;
            data.writeEngines({"Own"});
            PrepareDataDirectory(data.qpath(), {example});
            ScriptedNotices script;
            FindlarkShell shell(ShellOptions(data));
            QCOMPARE(shell.windows().Form1->EngineTable[1].Name, std::string("Own"));
        }
    }

    // The program started with --data-dir on an empty folder: the example shipped beside it
    // is copied in and the window comes up with its engines.
    void programWithDataDirCopiesTheExample() {
        DataDir data;
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.start(
            QStringLiteral(FINDLARK_GUI_PROGRAM),
            {QStringLiteral("--data-dir"), data.qpath(), QStringLiteral("--auto-close-notices")});
        QVERIFY(program.waitForStarted());
        const QString copied = data.qpath() + QStringLiteral("/ENGINES.CFG");
        // A new QFileInfo is built at each poll, so no cached size is read. Waiting for a size
        // above zero passes over the moment when the file exists but is still empty.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(copied).size() > 0, 30000);
        // With engines to load the program must stay up, unlike the run without the file. Nothing
        // would close its window, so it is killed and then waited for.
        QCOMPARE(program.state(), QProcess::Running);
        program.kill();
        program.waitForFinished();
        QFile got(copied);
        QFile shipped(QStringLiteral(FINDLARK_SOURCE_DIR "/packaging/examples/ENGINES.CFG"));
        QVERIFY(got.open(QIODevice::ReadOnly) && shipped.open(QIODevice::ReadOnly));
        QCOMPARE(got.readAll(), shipped.readAll());
    }
};

// Supplies main() with a QApplication. The .moc include after it is needed because a class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
