#include "gui/Application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTranslator>

#include "gui/DesignScale.h"
#include "gui/Glyphs.h"
#include "gui/Info.h"
#include "gui/Options.h"
#include "gui/SearchResult.h"
#include "gui/Startup.h"
#include "gui/Unit4.h"
#include "gui/Unit5.h"
#include "gui/httpmain.h"

namespace findlark::gui {

namespace {

// One style on every platform, so the designed pixel layout looks the same everywhere, with
// the program's tooltip delay. (How long a tooltip stays is set per control, see SetHint.)
class FindlarkStyle : public QProxyStyle {
  public:
    FindlarkStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay) return kHintPauseMs;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    // Tabs as narrow as the designed ones, so the four captions fit the designed width.
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        const DesignScale s(ScreenPixelsPerInchNow());
        if (metric == PM_TabBarTabHSpace) return s(12);
        if (metric == PM_TabBarTabVSpace) return s(8);
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

}  // namespace

void InitApplication() {
    QCoreApplication::setApplicationName(kApplicationTitle);
    // Qt's own dialogs, buttons and edit menus speak the program's language.
    static bool translated = false;
    if (!translated) {
        auto* qtGerman = new QTranslator(QCoreApplication::instance());
        translated = qtGerman->load(QStringLiteral("qtbase_de"),
                                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
                     QCoreApplication::installTranslator(qtGerman);
        if (!translated) delete qtGerman;
    }
    QApplication::setStyle(new FindlarkStyle);
    InstallFontSubstitutes();
    QApplication::setWindowIcon(QIcon(ProgramIcon(QSize(32, 32))));
}

void ShowOptionsDialog(AppWindows& windows) {
    if (windows.Form3) windows.Form3->exec();
}

struct FindlarkShell::Owned {
    std::unique_ptr<TStartupForm> startupForm;
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm2> form2;
    std::unique_ptr<TForm3> form3;
    std::unique_ptr<TFehler> fehler;
    std::unique_ptr<TForm5> form5;
    std::unique_ptr<TResultForm> resultForm;
};

FindlarkShell::FindlarkShell() : FindlarkShell(Options{}) {}

FindlarkShell::FindlarkShell(const Options& options) : owned_(std::make_unique<Owned>()) {
    // Creation order: splash, main window, About box, Options dialog, transfer error dialog,
    // first-start hint, statistics dialog.
    owned_->startupForm = std::make_unique<TStartupForm>();
    windows_.StartupForm = owned_->startupForm.get();

    owned_->form1 =
        std::make_unique<TForm1>(&windows_, options.dataDirectory, options.missingFileNote);
    windows_.Form1 = owned_->form1.get();
    windows_.StartupForm->setMainWindow(windows_.Form1);
    if (windows_.Form1->TerminateRequested()) return;  // nothing more will be shown

    owned_->form2 = std::make_unique<TForm2>();
    windows_.Form2 = owned_->form2.get();

    owned_->form3 = std::make_unique<TForm3>();
    windows_.Form3 = owned_->form3.get();
    TForm1* form1 = windows_.Form1;
    windows_.Form3->setSettingsHandlers([form1] { form1->ApplySettings(); },
                                        [form1] { return form1->CollectSettings(); });

    owned_->fehler = std::make_unique<TFehler>();
    windows_.Fehler = owned_->fehler.get();

    owned_->form5 = std::make_unique<TForm5>();
    windows_.Form5 = owned_->form5.get();
    windows_.Form5->setShowOptions([this] { ShowOptionsDialog(windows_); });

    owned_->resultForm = std::make_unique<TResultForm>();
    windows_.ResultForm = owned_->resultForm.get();

    // Closing the main window (after its settings are saved) ends the program.
    QObject::connect(windows_.Form1, &TForm1::closing, windows_.StartupForm, [this] {
        windows_.StartupForm->close();
        QCoreApplication::quit();
    });
}

FindlarkShell::~FindlarkShell() {
    // Dialogs first, the splash last: the reverse of creation.
    owned_->resultForm.reset();
    owned_->form5.reset();
    owned_->fehler.reset();
    owned_->form3.reset();
    owned_->form2.reset();
    owned_->form1.reset();
    owned_->startupForm.reset();
}

bool FindlarkShell::terminateRequested() const { return windows_.Form1->TerminateRequested(); }

void FindlarkShell::Start() {
    if (terminateRequested()) return;
    windows_.StartupForm->show();
}

int FindlarkShell::Run() {
    if (terminateRequested()) return kExitEngineFileMissing;
    Start();
    return QApplication::exec();
}

}  // namespace findlark::gui
