// The search run of the main window: started by StartButton, Button3 and Enter in Edit1,
// stopped by StopButton. The run itself lives in the core; SearchWindow is its view of this
// window and its dialogs.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "core/run/run_texts.h"
#include "gui/Application.h"
#include "gui/Options.h"
#include "gui/QtText.h"
#include "gui/SearchResult.h"
#include "gui/ShowNotice.h"
#include "gui/Unit4.h"
#include "gui/httpmain.h"

namespace findlark::gui {

namespace {
constexpr int kAskAtOnceEngines = 36;  // as many as the meta result takes
}  // namespace

class TForm1::SearchWindow : public SearchFrontEnd {
  public:
    explicit SearchWindow(TForm1& form) : f_(form) {}

    // Sleeps in the event loop until an event comes: the worker's end is posted as one, and
    // Timer1 brings the tick.
    void ProcessEvents() override {
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    void Wake() override {
        QMetaObject::invokeMethod(
            &f_, [] {}, Qt::QueuedConnection);
    }

    std::string SearchText() override { return ToCp1252(f_.Edit1->text()); }
    int CountSelectedEngines() override { return f_.CountSelectedEngines(); }
    // The run's collection decides how it asks: all engines at once (as the terminal's
    // --parallel 36 --on-error skip does) or one after another.
    bool CollectSettings() override {
        if (!f_.CollectSettings()) return false;
        f_.Search->Parallel = f_.WindowSettings.AskAtOnce ? kAskAtOnceEngines : 1;
        return true;
    }
    bool ErrorAutoTicked() override { return f_.OptionsDialog().ErrorAuto->isChecked(); }

    void ShowStatus(const std::string& text) override {
        f_.Panel2->setText(FromCp1252(text));
        f_.Panel2->repaint();
    }
    void ShowBytes(int64_t total) override {
        f_.Label5->setText(QString::number(total));
        f_.Label5->adjustSize();  // the label is as wide as its text, every digit shown
    }

    void SetRunning(bool running) override {
        f_.StopButton->setEnabled(running);
        for (QWidget* w : std::initializer_list<QWidget*>{f_.EndButton, f_.StartButton, f_.Button3,
                                                          f_.Edit1, f_.ShowResultButton}) {
            w->setEnabled(!running);
        }
        if (!running) {
            // Disabling the search words moved the focus away; a Space must not untick a box.
            f_.Edit1->setFocus();
        }
    }
    void StartProgress(int maximum) override {
        f_.ProgressBar1->setRange(0, maximum);
        f_.ProgressBar1->setValue(0);
    }
    void StepProgress() override {
        f_.ProgressBar1->setValue(
            std::min(f_.ProgressBar1->value() + 1, f_.ProgressBar1->maximum()));
    }
    void ResetProgress() override { f_.ProgressBar1->setValue(0); }

    void MarkEngine(int slot, bool failed) override {
        QCheckBox* box = f_.EngineCheckBoxes[slot];
        if (failed) {
            // A button paints its background in its background role, not in Window.
            QPalette pal = box->palette();
            pal.setColor(box->backgroundRole(), Qt::red);
            box->setPalette(pal);
        } else {
            box->setPalette(QPalette());  // the page's colour again
        }
        box->setAutoFillBackground(failed);
    }

    TransferChoice ShowTransferError(const TransferFailure& failure) override {
        // Asking at once, a failed engine is skipped without a question; its box is red.
        if (f_.Search->Parallel > 1) return TransferChoice::Skip;
        // The dialog keeps its own text; Panel2 names the engine meanwhile.
        return Fehler().ShowTransferError(failure.code);
    }
    void ShowStillAsking(int engines) override { ShowStatus(StillAskingText(engines)); }
    void SetErrorChoice(TransferChoice choice) override {
        Fehler().ErrorChoice = static_cast<int32_t>(choice);
    }

    void ShowStatistics(int asked, const std::string& timeText, int succeeded,
                        int failed) override {
        TResultForm& r = ResultForm();
        const std::pair<QLabel*, QString> figures[] = {
            {r.NumEngines, QString::number(asked)},
            {r.SearchTime, FromCp1252(timeText)},
            {r.SearchSuccess, QString::number(succeeded)},
            {r.SearchError, QString::number(failed)}};
        for (const auto& [label, text] : figures) {
            label->setText(text);
            label->adjustSize();
        }
        r.exec();
    }
    void ShowNotice(const std::string& text) override { gui::ShowNotice(std::string_view(text)); }

  private:
    // The program's dialogs, or dialogs of this window's own when it runs without the others.
    TFehler& Fehler() {
        if (f_.windows_ && f_.windows_->Fehler) return *f_.windows_->Fehler;
        if (!ownFehler_) ownFehler_ = std::make_unique<TFehler>();
        return *ownFehler_;
    }
    TResultForm& ResultForm() {
        if (f_.windows_ && f_.windows_->ResultForm) return *f_.windows_->ResultForm;
        if (!ownResultForm_) ownResultForm_ = std::make_unique<TResultForm>();
        return *ownResultForm_;
    }

    TForm1& f_;
    std::unique_ptr<TFehler> ownFehler_;
    std::unique_ptr<TResultForm> ownResultForm_;
};

void TForm1::CreateSearchRun() {
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1->start();

    Summary = std::make_unique<HTMLSummary>(DataDirectory, ToCp1252(AppTitle));
    searchWindow_ = std::make_unique<SearchWindow>(*this);
    Search = std::make_unique<SearchRun>(*searchWindow_, DataDirectory, EngineTable, Settings, HTTP,
                                         Watchdog1, *Summary, FirstSearch);
}

TForm1::~TForm1() = default;

void TForm1::Timer1Timer() { Watchdog1.tick(); }

bool TForm1::SearchRunning() const { return Search && Search->Running(); }

void TForm1::btn_doitClick() {
    Search->Start();
    // A close asked for during the run comes now, with the settings saved as usual.
    if (closeAfterSearch_) {
        closeAfterSearch_ = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void TForm1::StopButtonClick() { Search->RequestStop(); }

}  // namespace findlark::gui
