// Times the window's search from the click on "Suche starten" to the statistics dialog, on the
// offscreen platform: bench_window DATA_DIR ENGINES ASK_AT_ONCE RUNS. The data folder holds an
// ENGINES.CFG whose slots 1 to ENGINES are asked; everything else in it goes between runs.
// Prints each run's time in milliseconds, one a line.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "gui/Application.h"
#include "gui/Options.h"
#include "gui/SearchResult.h"
#include "gui/httpmain.h"

namespace {

// The time from the click to the moment the statistics dialog shows; the dialog is then closed.
class StatisticsWatch : public QObject {
  public:
    explicit StatisticsWatch(const QElapsedTimer& clock) : clock_(clock) {
        qApp->installEventFilter(this);
    }
    qint64 shownAtMs = -1;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && shownAtMs < 0) {
            if (auto* dialog = qobject_cast<findlark::gui::TResultForm*>(watched)) {
                shownAtMs = clock_.elapsed();
                QTimer::singleShot(0, dialog, [dialog] { dialog->accept(); });
            }
        }
        return false;
    }

  private:
    const QElapsedTimer& clock_;
};

void KeepOnlyTheEngineFile(const QString& dir) {
    QDir d(dir);
    for (const QString& name : d.entryList(QDir::Files))
        if (name != QStringLiteral("ENGINES.CFG")) d.remove(name);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench_window DATA_DIR ENGINES ASK_AT_ONCE RUNS\n");
        return 2;
    }
    QApplication app(argc, argv);
    findlark::gui::InitApplication();
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const int engines = std::atoi(argv[2]);
    const bool askAtOnce = std::atoi(argv[3]) != 0;
    const int runs = std::atoi(argv[4]);

    for (int run = 0; run < runs; ++run) {
        KeepOnlyTheEngineFile(dir);
        findlark::gui::TForm1 form(nullptr, QFile::encodeName(dir).toStdString());
        form.FirstSearch = false;
        form.OptionsDialog().AskAtOnce->setChecked(askAtOnce);
        form.Edit1->setText(QStringLiteral("Hausboot mieten"));
        for (int k = 1; k <= 72; ++k) form.EngineCheckBoxes[k]->setChecked(k <= engines);
        form.show();
        QElapsedTimer clock;
        StatisticsWatch watch(clock);
        clock.start();
        form.Button3->click();  // returns when the run is over and its dialog closed
        if (watch.shownAtMs < 0) {
            std::fprintf(stderr, "the run ended without its statistics\n");
            return 1;
        }
        std::printf("%lld\n", static_cast<long long>(watch.shownAtMs));
    }
    return 0;
}
