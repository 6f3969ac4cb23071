// findlark-screenshots: saves a PNG of every window, as the program shows it.
//   findlark-screenshots --out DIR [--data-dir DIR] [--dpi N]
// Best run with QT_QPA_PLATFORM=offscreen (scripts/screenshots.sh does).
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "core/run/run_texts.h"
#include "core/settings/credential_store.h"
#include "gui/Application.h"
#include "gui/DesignScale.h"
#include "gui/Info.h"
#include "gui/Options.h"
#include "gui/QtText.h"
#include "gui/SearchResult.h"
#include "gui/ShowNotice.h"
#include "gui/Startup.h"
#include "gui/Unit4.h"
#include "gui/Unit5.h"
#include "gui/httpmain.h"

using namespace findlark::gui;

namespace {

bool Save(QWidget* w, const QDir& out, const QString& name) {
    w->show();
    QCoreApplication::processEvents();
    const QString path = out.filePath(name + QStringLiteral(".png"));
    if (!w->grab().save(path)) {
        std::fprintf(stderr, "findlark-screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString outDir = QStringLiteral("screenshots");
    QString dataDir;
    int dpi = 0;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QStringLiteral("--out"))
            outDir = args[++i];
        else if (args[i] == QStringLiteral("--data-dir"))
            dataDir = args[++i];
        else if (args[i] == QStringLiteral("--dpi"))
            dpi = args[++i].toInt();
    }
    if (dpi > 0) SetPixelsPerInchOverride(dpi);
    QDir().mkpath(outDir);
    const QDir out(outDir);

    InitApplication();
    ScriptedNotices notices;  // a faulty engine file must not stop the pictures
    // Pictures never read the keyring, and the first-start hint that a data directory
    // without settings brings up at the first activation is sent away at once.
    SetUserCredentials(std::make_unique<findlark::MemoryCredentialStore>(false));
    QTimer hintCloser;
    QObject::connect(&hintCloser, &QTimer::timeout, [] {
        if (auto* hint = qobject_cast<TForm5*>(QApplication::activeModalWidget()))
            hint->Button2Click();
    });
    hintCloser.start(10);
    FindlarkShell::Options options;
    if (!dataDir.isEmpty())
        options.dataDirectory = QFile::encodeName(QDir(dataDir).absolutePath()).toStdString();
    FindlarkShell shell(options);
    for (const QString& text : notices.texts())
        std::fprintf(stderr, "notice: %s\n", qPrintable(text));
    if (shell.terminateRequested()) return kExitEngineFileMissing;

    AppWindows& w = shell.windows();
    bool ok = true;
    ok &= Save(w.StartupForm, out, QStringLiteral("splash"));
    w.StartupForm->Timer1->stop();
    w.StartupForm->hide();

    // Every picture of the main window shows it as the user sees it: after its first
    // activation has applied the settings (and sent the first-start hint away).
    {
        QEventLoop settled;
        bool activated = false;
        QObject::connect(w.Form1, &TForm1::firstActivation, &settled, [&] {
            activated = true;
            settled.quit();
        });
        QTimer::singleShot(10000, &settled, &QEventLoop::quit);
        w.Form1->show();
        w.Form1->activateWindow();
        settled.exec();
        if (!activated) {
            std::fprintf(stderr, "findlark-screenshots: the main window was never activated\n");
            ok = false;
        }
    }
    for (int tab = 0; tab < w.Form1->PageControl1->count(); ++tab) {
        w.Form1->PageControl1->setCurrentIndex(tab);
        ok &= Save(w.Form1, out, QStringLiteral("main-tab%1").arg(tab + 1));
    }
    w.Form1->PageControl1->setCurrentIndex(0);

    // A run as the window shows it: while it asks an engine after one has failed, while it asks
    // every engine at once, and after it.
    {
        findlark::SearchFrontEnd& run = w.Form1->SearchWindowView();
        w.Form1->Edit1->setText(QStringLiteral("Segeln lernen"));
        run.SetRunning(true);
        run.StartProgress(4);
        run.StepProgress();
        run.MarkEngine(1, true);
        run.StepProgress();
        run.ShowStatus(ToCp1252(w.Form1->EngineCheckBoxes[3]->text()));
        run.ShowBytes(41234);
        ok &= Save(w.Form1, out, QStringLiteral("main-running"));
        run.ShowStillAsking(3);
        ok &= Save(w.Form1, out, QStringLiteral("main-asking-at-once"));
        run.ShowBytes(1234567);
        run.ShowStatus("Suche beendet!");
        run.ResetProgress();
        run.SetRunning(false);
        ok &= Save(w.Form1, out, QStringLiteral("main-after-run"));
    }
    ok &= Save(w.Form2, out, QStringLiteral("about"));
    w.Form2->hide();
    ok &= Save(w.Form5, out, QStringLiteral("first-start-hint"));
    w.Form5->hide();

    // The Options dialog as the settings loaded at the first activation fill it.
    for (int tab = 0; tab < w.Form3->PageControl1->count(); ++tab) {
        w.Form3->PageControl1->setCurrentIndex(tab);
        ok &= Save(w.Form3, out, QStringLiteral("options-tab%1").arg(tab + 1));
    }
    w.Form3->PageControl1->setCurrentIndex(0);
    w.Form3->hide();

    // The two dialogs of a search run, filled as a run fills them.
    w.Fehler->Label2->setText(FromCp1252(findlark::MessageFor(findlark::ecProtocol)));
    ok &= Save(w.Fehler, out, QStringLiteral("transfer-error"));
    w.Fehler->hide();
    const std::pair<QLabel*, QString> figures[] = {
        {w.ResultForm->NumEngines, QStringLiteral("5")},
        {w.ResultForm->SearchTime, QStringLiteral("1 Min 25 Sek")},
        {w.ResultForm->SearchSuccess, QStringLiteral("3")},
        {w.ResultForm->SearchError, QStringLiteral("2")}};
    for (const auto& [label, text] : figures) {
        label->setText(text);
        label->adjustSize();
    }
    ok &= Save(w.ResultForm, out, QStringLiteral("statistics"));
    w.ResultForm->hide();
    return ok ? 0 : 1;
}
