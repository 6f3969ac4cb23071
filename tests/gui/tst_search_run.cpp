// The search run in the main window: against the demo engines, against an engine that fails
// and against one that never answers. Modal dialogs are handled the way a user would: a timer
// finds the dialog on top and clicks its buttons.
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

#include "gui/Options.h"
#include "gui/SearchResult.h"
#include "gui/ShowNotice.h"
#include "gui/Unit4.h"
#include "gui/httpmain.h"
#include "gui_fixture.h"
#include "support/net/capture_server.h"
#include "test_config.h"

using namespace findlark::gui;
using namespace findlark::gui::testing;
namespace net = findlark::testing;

namespace {

// Calls `handle` with every dialog that comes on top while it lives.
class ModalWatcher {
  public:
    explicit ModalWatcher(std::function<void(QWidget*)> handle) : handle_(std::move(handle)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != last_) {
                last_ = modal;
                handle_(modal);
            } else if (!modal) {
                last_ = nullptr;
            }
        });
        timer_.start();
    }

  private:
    std::function<void(QWidget*)> handle_;
    QTimer timer_;
    QWidget* last_ = nullptr;
};

std::string EnginesAt(uint16_t port, const std::vector<std::string>& names) {
    std::string blocks;
    for (const auto& n : names) blocks += EngineBlock(n);
    for (size_t at; (at = blocks.find("127.0.0.1/")) != std::string::npos;)
        blocks.replace(at, 10, "127.0.0.1:" + std::to_string(port) + "/");
    return blocks;
}

qint64 FileSize(const DataDir& data, const char* name) {
    return QFileInfo(data.qpath() + QLatin1Char('/') + QLatin1String(name)).size();
}

}  // namespace

class SearchRunTest : public QObject {
    Q_OBJECT
  private slots:
    void demoEnginesEndToEnd() {
        DataDir data;
        QProcess demo;
        demo.start(QStringLiteral("python3"),
                   {QStringLiteral(FINDLARK_SOURCE_DIR "/demo/demo_engines.py"), QStringLiteral("--data-dir"),
                    data.qpath(), QStringLiteral("--lifetime"), QStringLiteral("120")});
        QVERIFY(demo.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(demo.canReadLine(), 10000);
        QVERIFY(demo.readLine().startsWith("port "));

        auto form = std::make_unique<TForm1>(nullptr, data.path());
        form->FirstSearch = false;
        form->Edit1->setText(QStringLiteral("Hausboot Müritz"));
        int named = 0;
        for (int k = 1; k <= 72; ++k) {
            form->EngineCheckBoxes[k]->setChecked(form->EngineCheckBoxes[k]->isEnabled());
            named += form->EngineCheckBoxes[k]->isEnabled();
        }
        QCOMPARE(named, 5);

        QStringList figures;
        bool frozenDuringRun = false;
        ModalWatcher watcher([&](QWidget* modal) {
            if (auto* r = qobject_cast<TResultForm*>(modal)) {
                QCOMPARE(r->windowTitle(), QStringLiteral("Suche erfolgreich beendet"));
                figures = {r->NumEngines->text(), r->SearchSuccess->text(), r->SearchError->text()};
                frozenDuringRun = !form->Button3->isEnabled() && form->StopButton->isEnabled();
                QTest::mouseClick(r->Button1, Qt::LeftButton);
            }
        });
        ScriptedNotices notices;
        QTest::mouseClick(form->Button3, Qt::LeftButton);

        QCOMPARE(notices.texts(), QStringList{});
        QCOMPARE(figures, (QStringList{"5", "5", "0"}));
        QVERIFY(frozenDuringRun);
        QCOMPARE(FileSize(data, "RESULT.DAT"), qint64(2600));
        QVERIFY(FileSize(data, "Suchergebnis.htm") > 0);
        QCOMPARE(form->Panel2->text(), QStringLiteral("Suche beendet!"));
        QVERIFY(form->Button3->isEnabled());
        QVERIFY(!form->StopButton->isEnabled());
        QCOMPARE(form->ProgressBar1->value(), 0);
        QVERIFY(form->Label5->text().toInt() > 1000);
        QVERIFY(!form->FirstSearch);
        demo.kill();
        demo.waitForFinished();
    }

    void transferErrorDialog() {
        net::CaptureServer engine(net::Answer("HTTP/1.0 404 Not Found\r\n\r\n"));
        DataDir data;
        data.writeRaw(EnginesAt(engine.Port(), {"Alpha", "Beta"}));
        auto form = std::make_unique<TForm1>(nullptr, data.path());
        form->FirstSearch = false;
        form->OptionsDialog().ErrorAuto->setChecked(false);
        form->Edit1->setText(QStringLiteral("x"));
        form->EngineCheckBoxes[1]->setChecked(true);
        form->EngineCheckBoxes[2]->setChecked(true);

        QString errorText;
        bool stayedOpenOnEscape = false;
        QStringList figures;
        ModalWatcher watcher([&](QWidget* modal) {
            if (auto* f = qobject_cast<TFehler*>(modal)) {
                errorText = f->Label2->text();
                QTest::keyClick(f, Qt::Key_Escape);
                f->close();
                stayedOpenOnEscape = f->isVisible();
                QTest::mouseClick(f->Button3, Qt::LeftButton);  // Abbrechen
            } else if (auto* r = qobject_cast<TResultForm*>(modal)) {
                figures = {r->NumEngines->text(), r->SearchSuccess->text(), r->SearchError->text()};
                QTest::mouseClick(r->Button1, Qt::LeftButton);
            }
        });
        QTest::mouseClick(form->StartButton, Qt::LeftButton);

        QCOMPARE(errorText, QStringLiteral("Protokoll-Fehler"));
        QVERIFY(stayedOpenOnEscape);
        QCOMPARE(figures, (QStringList{"2", "0", "2"}));
        QCOMPARE(form->EngineCheckBoxes[1]->palette().color(QPalette::Window), QColor(Qt::red));
        QCOMPARE(FileSize(data, "RESULT.DAT"), qint64(2600));
    }

    void hangingTransferKeepsTheWindowAliveAndHaltEndsIt() {
        net::CaptureServer silent(net::Silence());
        DataDir data;
        data.writeRaw(EnginesAt(silent.Port(), {"Alpha", "Beta"}));
        auto form = std::make_unique<TForm1>(nullptr, data.path());
        form->Edit1->setText(QStringLiteral("x"));
        form->EngineCheckBoxes[1]->setChecked(true);
        form->EngineCheckBoxes[2]->setChecked(true);

        int fired = 0;
        bool startDisabled = false;
        QTimer alive;
        alive.setInterval(20);
        connect(&alive, &QTimer::timeout, [&] {
            if (++fired == 15) {
                startDisabled = !form->StartButton->isEnabled() && !form->Edit1->isEnabled();
                QTest::mouseClick(form->StopButton, Qt::LeftButton);
            }
        });
        alive.start();
        ScriptedNotices notices;
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        alive.stop();

        QVERIFY(fired >= 15);
        QVERIFY(startDisabled);
        QCOMPARE(notices.texts(), QStringList{QStringLiteral("Suche durch Benutzeranforderung abgebrochen!")});
        QCOMPARE(silent.Connections(), 1);  // Beta was never asked
        QCOMPARE(FileSize(data, "RESULT.DAT"), qint64(2600));
        QVERIFY(form->StartButton->isEnabled());
    }

    void closingDuringASearchStopsItThenSavesAndCloses() {
        net::CaptureServer silent(net::Silence());
        DataDir data;
        data.writeRaw(EnginesAt(silent.Port(), {"Alpha"}));
        auto form = std::make_unique<TForm1>(nullptr, data.path());
        form->show();
        form->Edit1->setText(QStringLiteral("x"));
        form->EngineCheckBoxes[1]->setChecked(true);
        QSignalSpy closing(form.get(), &TForm1::closing);
        QTimer::singleShot(100, form.get(), [&] { form->close(); });
        ScriptedNotices notices;
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QTRY_COMPARE(closing.count(), 1);
        QCOMPARE(notices.texts(), QStringList{});
        QCOMPARE(FileSize(data, "ZEB.CFG"), qint64(2216));
        QCOMPARE(FileSize(data, "RESULT.DAT"), qint64(2600));
    }
};

QTEST_MAIN(SearchRunTest)
#include "tst_search_run.moc"
