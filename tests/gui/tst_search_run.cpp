// The search run in the main window: against the demo engines, against an engine that fails
// and against one that never answers. Modal dialogs are handled the way a user would: a timer
// finds the dialog on top and clicks its buttons.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <semaphore>

#include "core/archive/result_archive.h"
#include "core/text/lines.h"
#include "gui/DesignScale.h"
#include "gui/Options.h"
#include "gui/SearchResult.h"
#include "gui/ShowNotice.h"
#include "gui/Unit4.h"
#include "gui/httpmain.h"
#include "gui_fixture.h"
#include "support/net/capture_server.h"
#include "support/net/slow_look_up.h"
#include "support/net/tls_peers.h"
#include "support/net/utf8_engine.h"
#include "test_config.h"

using namespace findlark::gui;
using namespace findlark::test;

namespace {

// Calls `handle` with every dialog that comes on top while it lives.
class ModalWatcher {
  public:
    // The timer callback captures `this`, so the watcher must stay where it was built. It has to
    // exist before the click that opens a dialog: its ticks then run inside the dialog's own event
    // loop, while the click is still waiting to return.
    explicit ModalWatcher(std::function<void(QWidget*)> handle) : handle_(std::move(handle)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // One call for each dialog, not one for each 20 ms tick. `last_` is set before the
            // handler runs because the handler's clicks can spin the event loop and let another
            // tick in.
            if (modal && modal != last_) {
                last_ = modal;
                handle_(modal);
            } else if (!modal) {
                // Only a tick that finds no dialog on top clears this. If the same dialog object
                // comes back before such a tick, its address still equals `last_` and it is passed
                // over.
                last_ = nullptr;
            }
        });
        timer_.start();
    }

  private:
    std::function<void(QWidget*)> handle_;
    QTimer timer_;
    // Compared by address only and never dereferenced, so it may outlive the dialog it points to.
    QWidget* last_ = nullptr;
};

// Calls `handle` with every widget that is about to show.
class ShowFilter : public QObject {
  public:
    explicit ShowFilter(std::function<void(QObject*)> handle) : handle_(std::move(handle)) {
        // Installed on the application, the filter sees the events of all objects in the main
        // thread. QObject's destructor takes it out again.
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A filter runs before the widget itself gets the event, so the handler sees the widget
        // before it has dealt with its Show. Returning false lets the event go on to it.
        if (event->type() == QEvent::Show) handle_(watched);
        return false;
    }

  private:
    std::function<void(QObject*)> handle_;
};

std::string EnginesAt(uint16_t port, const std::vector<std::string>& names) {
    std::string blocks;
    for (const auto& n : names) blocks += EngineBlock(n);
    // The loop ends because a replaced address has a colon where the search text wants a slash, so
    // no address is found twice.
    for (size_t at; (at = blocks.find("127.0.0.1/")) != std::string::npos;)
        blocks.replace(at, 10, "127.0.0.1:" + std::to_string(port) + "/");
    return blocks;
}

// The box as the window paints it, background included.
QImage Painted(TForm1& form, QCheckBox* box) {
    // The box's corner is mapped to the form's coordinates because the form is what gets painted.
    // `grab` renders off screen, so the form need not be shown.
    return form.grab(QRect(box->mapTo(&form, QPoint(0, 0)), box->size())).toImage();
}

// Share of clearly red pixels, from 0 to 1: 1300 red ones in a 100 by 20 shot give 0.65. The
// limits leave room for slightly different shades. A shot without pixels gives 0/0, which is NaN
// and fails a "greater than" check.
double RedShare(const QImage& shot) {
    int red = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    }
    return double(red) / (shot.width() * shot.height());
}

// An engine server that takes its connections at once (a run that asks at once sends the HEAD
// and the GET together) and answers a HEAD with `head`, a GET with `get`.
std::unique_ptr<CaptureServer> Engine(std::string head, std::function<void(Peer&)> get) {
    return std::make_unique<CaptureServer>(
        [head = std::move(head), get = std::move(get)](Peer& p) {
            if (p.Request().rfind("HEAD ", 0) == 0) return void(p.Send(head));
            get(p);
        },
        true, /*concurrent=*/true);
}

// Two hits: a page's last hit runs into the next page and gives no meta hit.
std::string HitPage(const std::string& word) {
    std::string page = "HTTP/1.0 200 OK\r\n\r\n<ol>\r\n";
    for (const std::string& w : {word, word + "2"})
        page += "<P><A HREF=\"http://hits.example/" + w + "\">" + w + " page</A><BR>about " + w +
                "\r\n";
    return page + "</ol>\r\n";
}

// What a run leaves for the user, page ids named by their slot and times of day masked: the
// engines' result pages, the record, the meta page and the overview page. `dir` ends in "/".
std::map<std::string, std::string> RunFiles(const std::string& dir) {
    const auto records = findlark::ReadArchive(findlark::ResultFilePath(dir));
    std::map<std::string, std::string> files;
    if (records.size() != 1) return files;
    const findlark::SearchRecord& r = records[0];
    auto normal = [&](std::string text) {
        for (int k = 1; k <= findlark::kMetaEntry; ++k) {
            if (r.EntryPageIds[k].empty()) continue;
            for (size_t at; (at = text.find(r.EntryPageIds[k])) != std::string::npos;)
                text.replace(at, r.EntryPageIds[k].size(), "page" + std::to_string(k));
        }
        return std::regex_replace(text, std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}"), "hh:mm:ss");
    };
    for (int k = 1; k <= findlark::kMetaEntry; ++k) {
        if (r.EntryNames[k].empty() && r.EntryPageIds[k].empty()) continue;
        const auto page = findlark::ReadFile(findlark::PageFilePath(dir, r.EntryPageIds[k]));
        files["entry " + std::to_string(k)] = r.EntryNames[k] + " " + normal(page.value_or("-"));
    }
    files["record"] = r.QueryText + " " + std::to_string(r.MetaHitCount);
    files["overview"] = normal(findlark::ReadFile(dir + "Suchergebnis.htm").value_or("-"));
    return files;
}

// QFileInfo reports 0 for a file that does not exist, so a size check here also checks that the
// file was written.
qint64 FileSize(const DataDir& data, const char* name) {
    return QFileInfo(data.qpath() + QLatin1Char('/') + QLatin1String(name)).size();
}

// Every page the archive names, and every page the overview page links to, exists.
void ExpectEveryPageThere(const DataDir& data) {
    const std::string dir = data.path() + "/";
    int named = 0;
    for (const findlark::SearchRecord& r : findlark::ReadArchive(findlark::ResultFilePath(dir))) {
        for (int k = 1; k <= findlark::kSearchEntries; ++k) {
            if (r.EntryNames[k].empty()) continue;
            ++named;
            QVERIFY2(findlark::FileExists(findlark::PageFilePath(dir, r.EntryPageIds[k])),
                     r.EntryNames[k].c_str());
        }
    }
    QVERIFY(named >= 2);
    QFile page(data.qpath() + QStringLiteral("/Suchergebnis.htm"));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromLatin1(page.readAll());
    const QRegularExpression link(QStringLiteral("HREF=\"([A-Z]{10})\\.html\""));
    int links = 0;
    for (auto m = link.globalMatch(html); m.hasNext(); ++links) {
        const QString id = m.next().captured(1);
        QVERIFY2(QFile::exists(data.qpath() + QLatin1Char('/') + id + QStringLiteral(".html")),
                 qPrintable(id));
    }
    QVERIFY(links >= 2);
}

}  // namespace

class SearchRunTest : public QObject {
    Q_OBJECT
  private slots:
    void demoEnginesEndToEnd() {
        DataDir data;
        QProcess demo;
        demo.start(QStringLiteral("python3"),
                   {QStringLiteral(FINDLARK_SOURCE_DIR "/demo/demo_engines.py"),
                    QStringLiteral("--data-dir"), data.qpath(), QStringLiteral("--lifetime"),
                    QStringLiteral("120")});
        QVERIFY(demo.waitForStarted());
        // The script's first output line is the sign that it is up. The form is built after it
        // because both use the same data directory.
        QTRY_VERIFY_WITH_TIMEOUT(demo.canReadLine(), 10000);
        QVERIFY(demo.readLine().startsWith("port "));

        auto form = std::make_unique<TForm1>(nullptr, data.path());
        form->FirstSearch = false;
        form->Edit1->setText(QStringLiteral("Hausboot Müritz"));
        int named = 0;
        // Boxes are counted from 1 to 72. Each enabled one is ticked and counted, and the count of
        // 5 is what the statistics must show as engines asked.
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
                // Read while the statistics dialog is still open: until it is closed the start
                // button stays off and the halt button on. The checks after the click want the
                // reverse.
                frozenDuringRun = !form->Button3->isEnabled() && form->StopButton->isEnabled();
                QTest::mouseClick(r->Button1, Qt::LeftButton);
            }
        });
        ScriptedNotices notices;
        QTest::mouseClick(form->Button3, Qt::LeftButton);

        QCOMPARE(notices.texts(), QStringList{});
        QCOMPARE(figures, (QStringList{"5", "5", "0"}));
        QVERIFY(frozenDuringRun);
        // The size does not depend on the engines or on how the run ends: the tests with failing
        // engines, a halt and a close expect the same 2600 bytes.
        QCOMPARE(FileSize(data, "RESULT.DAT"), qint64(2600));
        QVERIFY(FileSize(data, "Suchergebnis.htm") > 0);
        QCOMPARE(form->Panel2->text(), QStringLiteral("Suche beendet!"));
        QVERIFY(form->Button3->isEnabled());
        QVERIFY(!form->StopButton->isEnabled());
        QCOMPARE(form->ProgressBar1->value(), 0);
        // `toInt` gives 0 for anything but a plain number, so this also fails if the label holds
        // other text.
        QVERIFY(form->Label5->text().toInt() > 1000);
        QVERIFY(!form->FirstSearch);
        demo.kill();
        demo.waitForFinished();
    }

    // The words typed into the search field reach a UTF-8 engine over https as it reads them,
    // and its hit with the words comes first on the meta page, umlauts and all.
    void umlautWordsTypedIntoTheWindowReachAUtf8Engine() {
        const auto& certificates = TestCertificates::Shared();
        TlsCaptureServer engine(certificates.Good(), certificates.Key(), [](TlsPeer& p) {
            p.Send(p.Request().starts_with("HEAD ") ? "HTTP/1.0 200 OK\r\n\r\n"
                                                    : kUtf8EngineAnswer);
        });
        DataDir data;
        data.writeRaw(Utf8EngineBlock(engine.Port()));
        auto form = std::make_unique<TForm1>(nullptr, data.path());
        form->FirstSearch = false;
        form->EngineCheckBoxes[1]->setChecked(true);
        form->Edit1->setFocus();
        // Typed a key at a time, each with its text (keyClicks knows ASCII keys only).
        for (const QChar c : QString::fromUtf8(kUtf8Words))
            QTest::sendKeyEvent(QTest::Click, form->Edit1, Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
        QCOMPARE(form->Edit1->text(), QString::fromUtf8(kUtf8Words));
        ModalWatcher watcher([](QWidget* modal) {
            if (auto* r = qobject_cast<TResultForm*>(modal))
                QTest::mouseClick(r->Button1, Qt::LeftButton);
        });
        ScriptedNotices notices;
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QCOMPARE(notices.texts(), QStringList{});

        const auto requests = engine.Requests();
        QCOMPARE(requests.size(), size_t(2));
        QCOMPARE(QByteArray::fromStdString(requests[1].substr(0, requests[1].find("\r\n"))),
                 QByteArray(kUtf8EngineRequestLine));
        QByteArray meta;
        for (const QString& name : QDir(data.qpath()).entryList({QStringLiteral("*.html")})) {
            QFile page(data.qpath() + QLatin1Char('/') + name);
            QVERIFY(page.open(QIODevice::ReadOnly));
            const QByteArray bytes = page.readAll();
            if (bytes.contains("Zusammenfassung der Suchergebnisse")) meta = bytes;
        }
        const qsizetype first = meta.indexOf("\r\n<P><a ");
        QVERIFY2(first >= 0, meta.constData());
        QCOMPARE(meta.mid(first + 2, meta.indexOf("\r\n", first + 2) - first - 2),
                 QByteArray(kUtf8EngineFirstHit));
    }

    void transferErrorDialog() {
        CaptureServer engine(Answer("HTTP/1.0 404 Not Found\r\n\r\n"));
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
        QCOMPARE(FileSize(data, "RESULT.DAT"), qint64(2600));
    }

    // A failed engine's box shows red on screen, its whole row; a later success brings back
    // the colour of the page, the same as a box that never failed.
    void failedBoxIsRedUntilASuccess_data() {
        QTest::addColumn<int>("ppi");
        QTest::newRow("96 dpi") << 96;
        QTest::newRow("120 dpi") << 120;
        QTest::newRow("144 dpi") << 144;
    }
    void failedBoxIsRedUntilASuccess() {
        QFETCH(int, ppi);
        PixelsPerInchPin pin(ppi);
        std::atomic<bool> failing{true};
        CaptureServer engine([&](Peer& p) {
            p.Send(failing ? "HTTP/1.0 404 Not Found\r\n\r\n"
                           : "HTTP/1.0 200 OK\r\n\r\n<ol><li>Treffer</li></ol>\r\n");
        });
        DataDir data;
        data.writeRaw(EnginesAt(engine.Port(), {"Alpha", "Beta"}));
        auto form = std::make_unique<TForm1>(nullptr, data.path());
        form->FirstSearch = false;
        form->OptionsDialog().ErrorAuto->setChecked(false);
        form->Edit1->setText(QStringLiteral("x"));
        form->EngineCheckBoxes[1]->setChecked(true);
        QCOMPARE(RedShare(Painted(*form, form->EngineCheckBoxes[1])), 0.0);

        ModalWatcher watcher([&](QWidget* modal) {
            if (auto* f = qobject_cast<TFehler*>(modal)) {
                QTest::mouseClick(f->Button2, Qt::LeftButton);  // Überspringen
            } else if (auto* r = qobject_cast<TResultForm*>(modal)) {
                QTest::mouseClick(r->Button1, Qt::LeftButton);
            }
        });
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QVERIFY(RedShare(Painted(*form, form->EngineCheckBoxes[1])) > 0.6);
        QCOMPARE(RedShare(Painted(*form, form->EngineCheckBoxes[2])), 0.0);
        // The red stays in its own column: none under the box beside it.
        QCOMPARE(RedShare(Painted(*form, form->EngineCheckBoxes[7])), 0.0);
        QVERIFY(form->EngineCheckBoxes[1]->geometry().right() <
                form->EngineCheckBoxes[7]->geometry().left());

        failing = false;
        QTest::qWait(100);  // the watcher sees the statistics gone before they come again
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        // Right of the captions both boxes show nothing but their background.
        auto background = [&](int k) {
            const QImage shot = Painted(*form, form->EngineCheckBoxes[k]);
            return shot.copy(shot.width() * 2 / 3, 0, shot.width() / 3, shot.height());
        };
        QCOMPARE(background(1), background(2));
        QCOMPARE(RedShare(Painted(*form, form->EngineCheckBoxes[1])), 0.0);
    }

    // The byte count is shown whole, however many digits it has, at every density.
    void byteCountShownWhole_data() {
        QTest::addColumn<int>("ppi");
        QTest::newRow("96") << 96;
        QTest::newRow("120") << 120;
    }
    void byteCountShownWhole() {
        QFETCH(int, ppi);
        // Receives of 20000 bytes or more are not counted: less than that in all, in small
        // pieces, and a pause lets the display catch up before the end.
        CaptureServer engine([](Peer& p) {
            p.Send("HTTP/1.0 200 OK\r\n\r\n<ol>");
            if (p.Request().rfind("GET", 0) != 0) return;
            for (int i = 0; i < 15; ++i) {
                p.Send(std::string(1000, 'x'));
                p.WaitForStop(std::chrono::milliseconds(10));
            }
            p.WaitForStop(std::chrono::milliseconds(300));
            p.Send("</ol>\r\n");
        });
        DataDir data;
        data.writeRaw(EnginesAt(engine.Port(), {"Alpha"}));
        std::unique_ptr<TForm1> form;
        {
            PixelsPerInchPin pin(ppi);
            form = std::make_unique<TForm1>(nullptr, data.path());
        }
        form->FirstSearch = false;
        form->Edit1->setText(QStringLiteral("x"));
        form->EngineCheckBoxes[1]->setChecked(true);
        ModalWatcher watcher([&](QWidget* modal) {
            if (auto* r = qobject_cast<TResultForm*>(modal))
                QTest::mouseClick(r->Button1, Qt::LeftButton);
        });
        QTest::mouseClick(form->Button3, Qt::LeftButton);

        const QString shown = form->Label5->text();
        QVERIFY2(shown.toInt() >= 10000, qPrintable(shown));
        QVERIFY(form->Label5->width() >= form->Label5->fontMetrics().horizontalAdvance(shown));
        // It still starts where it was designed and stays clear of "Byte empfangen".
        QCOMPARE(form->Label5->pos(), DesignScale(ppi).rect(380, 372, 0, 0).topLeft());
        QVERIFY(form->Label5->geometry().right() < form->Label6->x());
    }

    void hangingTransferKeepsTheWindowAliveAndHaltEndsIt() {
        CaptureServer silent(Silence());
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
        QCOMPARE(notices.texts(),
                 QStringList{QStringLiteral("Suche durch Benutzeranforderung abgebrochen!")});
        QCOMPARE(silent.Connections(), 1);  // Beta was never asked
        QCOMPARE(FileSize(data, "RESULT.DAT"), qint64(2600));
        QVERIFY(form->StartButton->isEnabled());
    }

    // Halt pressed during the HEAD, during the GET (its answer not begun) and during the wait
    // after a failure, with the single results listed: the halted engine keeps a page of what
    // arrived, and nothing points at a page that is not there.
    void haltLeavesNoLinkToAMissingPage_data() {
        QTest::addColumn<QString>("phase");
        QTest::addColumn<int>("connections");
        QTest::newRow("HEAD") << "head" << 1;
        QTest::newRow("GET") << "get" << 2;
        QTest::newRow("failure wait") << "failure" << 1;
    }
    void haltLeavesNoLinkToAMissingPage() {
        QFETCH(QString, phase);
        QFETCH(int, connections);
        std::vector<CaptureServer::Script> scripts;
        if (phase == QLatin1String("head")) {
            scripts = {Silence()};
        } else if (phase == QLatin1String("get")) {
            scripts = {Answer("HTTP/1.0 200 OK\r\n\r\n"), [](Peer& p) {
                           p.Send("HTTP/1.0 200 OK\r\n\r\n");
                           p.WaitForStop();
                       }};
        } else {
            scripts = {Answer("HTTP/1.0 404 Not Found\r\n\r\n")};
        }
        CaptureServer engine(scripts);
        DataDir data;
        data.writeRaw(EnginesAt(engine.Port(), {"Alpha", "Beta"}));
        auto form = std::make_unique<TForm1>(nullptr, data.path());
        form->OptionsDialog().SingleResults->setChecked(true);
        form->Edit1->setText(QStringLiteral("x"));
        form->EngineCheckBoxes[1]->setChecked(true);
        form->EngineCheckBoxes[2]->setChecked(true);

        int duePolls = 0;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, [&] {
            // In the failure wait the box is red already; the automatic skip is 3 s away.
            const bool due = phase == QLatin1String("failure")
                                 ? form->EngineCheckBoxes[1]->autoFillBackground()
                                 : engine.Connections() == connections;
            // A few polls later, so that the engine is well inside that phase.
            if (due && ++duePolls == 5) QTest::mouseClick(form->StopButton, Qt::LeftButton);
        });
        poll.start();
        ScriptedNotices notices;
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        poll.stop();

        QCOMPARE(notices.texts(),
                 QStringList{QStringLiteral("Suche durch Benutzeranforderung abgebrochen!")});
        QCOMPARE(engine.Connections(), connections);  // Beta was never asked
        ExpectEveryPageThere(data);
    }

    void haltDuringASlowLookUpAnswersAtOnce() {
        // Engines whose host name takes 5 s to look up; the window must answer long before.
        SlowLookUp slow;
        DataDir data;
        std::string blocks = EngineBlock("Alpha") + EngineBlock("Beta");
        for (size_t at; (at = blocks.find("127.0.0.1")) != std::string::npos;)
            blocks.replace(at, 9, "slow.test");
        data.writeRaw(blocks);
        auto form = std::make_unique<TForm1>(nullptr, data.path());
        form->HTTP.LookUp = slow.Function();
        form->OptionsDialog().SingleResults->setChecked(true);
        form->Edit1->setText(QStringLiteral("x"));
        form->EngineCheckBoxes[1]->setChecked(true);
        form->EngineCheckBoxes[2]->setChecked(true);

        QElapsedTimer sinceHalt;
        int answeredLookUpsAtFirstEvent = -1;
        qint64 firstEventMs = -1;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, [&] {
            if (sinceHalt.isValid() || slow.Calls() == 0) return;
            QTest::mouseClick(form->StopButton, Qt::LeftButton);
            sinceHalt.start();
            // The first event after the halt: it must come while the look-up is still held.
            QTimer::singleShot(0, form.get(), [&] {
                firstEventMs = sinceHalt.elapsed();
                answeredLookUpsAtFirstEvent = slow.Answered();
            });
        });
        poll.start();
        ScriptedNotices notices;
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        const int answeredAtRunEnd = slow.Answered();
        QTRY_VERIFY(firstEventMs >= 0);
        poll.stop();
        qInfo("first event %lld ms after Halt", firstEventMs);

        QCOMPARE(answeredLookUpsAtFirstEvent, 0);
        QCOMPARE(answeredAtRunEnd, 0);  // the run ended without waiting for the look-up
        QCOMPARE(slow.Calls(), 1);      // Beta was never asked, Alpha's GET looked nothing up
        QCOMPARE(notices.texts(),
                 QStringList{QStringLiteral("Suche durch Benutzeranforderung abgebrochen!")});
        QVERIFY(form->StartButton->isEnabled());
        ExpectEveryPageThere(data);
    }

    // With "Suchmaschinen gleichzeitig abfragen" the window asks as the terminal's --parallel 36
    // does and writes the same files; a failed engine's box turns red at once, no dialog asks,
    // Panel2 counts the engines still asked and the statistics follow.
    void askingAtOnceWritesWhatTheTerminalWrites() {
        std::binary_semaphore release(0);
        std::atomic<bool> hold{true};
        std::vector<std::unique_ptr<CaptureServer>> engines;
        const std::string ok = "HTTP/1.0 200 OK\r\n\r\n";
        engines.push_back(Engine(ok, [&](Peer& p) { p.Send(HitPage("alpha")); }));
        engines.push_back(Engine(ok, [&](Peer& p) { p.Send(HitPage("beta")); }));
        engines.push_back(Engine("HTTP/1.0 404 Not Found\r\n\r\n",
                                 [](Peer& p) { p.Send("HTTP/1.0 404 Not Found\r\n\r\n"); }));
        engines.push_back(Engine(ok, [&](Peer& p) {
            if (hold.exchange(false)) release.acquire();  // the window's run only
            p.Send(HitPage("delta"));
        }));
        const std::vector<std::string> names = {"Alpha", "Beta", "Gamma", "Delta"};
        std::string blocks;
        for (size_t k = 0; k < names.size(); ++k)
            blocks += EnginesAt(engines[k]->Port(), {names[k]});
        DataDir window, terminal;
        window.writeRaw(blocks);
        terminal.writeRaw(blocks);

        auto form = std::make_unique<TForm1>(nullptr, window.path());
        form->FirstSearch = false;
        form->OptionsDialog().AskAtOnce->setChecked(true);
        form->Edit1->setText(QStringLiteral("alpha delta"));
        for (int k = 1; k <= 4; ++k) form->EngineCheckBoxes[k]->setChecked(true);
        QCOMPARE(RedShare(Painted(*form, form->EngineCheckBoxes[3])), 0.0);

        // Delta is held until Panel2 says it is the one left.
        int progressWhileOneLeft = -1;
        bool gammaRedWhileOneLeft = false;
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, [&] {
            if (form->Panel2->text() == QStringLiteral("noch 1 Suchmaschine") &&
                progressWhileOneLeft < 0) {
                progressWhileOneLeft = form->ProgressBar1->value();
                QCheckBox* gamma = form->EngineCheckBoxes[3];
                gammaRedWhileOneLeft = gamma->autoFillBackground() &&
                                       gamma->palette().color(gamma->backgroundRole()) == Qt::red;
                release.release();
            }
        });
        poll.start();
        QStringList dialogs, figures;
        ModalWatcher watcher([&](QWidget* modal) {
            dialogs << modal->metaObject()->className();
            if (auto* f = qobject_cast<TFehler*>(modal)) {
                QTest::mouseClick(f->Button2, Qt::LeftButton);
            } else if (auto* r = qobject_cast<TResultForm*>(modal)) {
                figures = {r->NumEngines->text(), r->SearchSuccess->text(), r->SearchError->text()};
                QTest::mouseClick(r->Button1, Qt::LeftButton);
            }
        });
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        poll.stop();
        release.release();  // should the window never have got there

        QCOMPARE(dialogs, QStringList{"findlark::gui::TResultForm"});
        QCOMPARE(figures, (QStringList{"4", "3", "1"}));
        QCOMPARE(progressWhileOneLeft, 3);
        QVERIFY(gammaRedWhileOneLeft);
        QVERIFY(RedShare(Painted(*form, form->EngineCheckBoxes[3])) > 0.6);
        QCOMPARE(form->Panel2->text(), QStringLiteral("Suche beendet!"));
        QVERIFY(form->Label5->text().toInt() > 0);

        QProcess cli;
        cli.start(QStringLiteral(FINDLARK_CLI_PROGRAM),
                  {QStringLiteral("search"), QStringLiteral("--data-dir"), terminal.qpath(),
                   QStringLiteral("--engines"), QStringLiteral("1-4"), QStringLiteral("--parallel"),
                   QStringLiteral("36"), QStringLiteral("alpha"), QStringLiteral("delta")});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        const auto fromWindow = RunFiles(window.path() + "/");
        QCOMPARE(fromWindow.size(), size_t(4 + 1 + 2));
        QVERIFY(fromWindow == RunFiles(terminal.path() + "/"));
        QVERIFY(fromWindow.at("entry 73").find("delta page") != std::string::npos);
    }

    // Halt while every engine is asked at once ends them all and the window answers at once.
    void haltWhileAskingAtOnceAnswersAtOnce() {
        std::vector<std::unique_ptr<CaptureServer>> silent;
        std::string blocks;
        for (const char* name : {"Alpha", "Beta", "Gamma"}) {
            silent.push_back(std::make_unique<CaptureServer>(Silence(), true, true));
            blocks += EnginesAt(silent.back()->Port(), {name});
        }
        DataDir data;
        data.writeRaw(blocks);
        auto form = std::make_unique<TForm1>(nullptr, data.path());
        form->FirstSearch = false;
        form->OptionsDialog().AskAtOnce->setChecked(true);
        form->Edit1->setText(QStringLiteral("x"));
        for (int k = 1; k <= 3; ++k) form->EngineCheckBoxes[k]->setChecked(true);

        QElapsedTimer sinceHalt;
        qint64 firstEventMs = -1;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, [&] {
            if (sinceHalt.isValid()) return;
            for (const auto& s : silent)
                if (s->Requests().size() < 2) return;  // each engine's HEAD and GET
            QTest::mouseClick(form->StopButton, Qt::LeftButton);
            sinceHalt.start();
            QTimer::singleShot(0, form.get(), [&] { firstEventMs = sinceHalt.elapsed(); });
        });
        poll.start();
        ScriptedNotices notices;
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        const qint64 runEndMs = sinceHalt.isValid() ? sinceHalt.elapsed() : -1;
        QTRY_VERIFY(firstEventMs >= 0);
        poll.stop();
        qInfo("first event %lld ms, end of the run %lld ms after Halt", firstEventMs, runEndMs);

        // 100 ms is the goal; the bound leaves room for a loaded machine.
        QVERIFY2(firstEventMs < 500, qPrintable(QString::number(firstEventMs)));
        QCOMPARE(notices.texts(),
                 QStringList{QStringLiteral("Suche durch Benutzeranforderung abgebrochen!")});
        QCOMPARE(FileSize(data, "RESULT.DAT"), qint64(2600));
        QVERIFY(form->StartButton->isEnabled());
    }

    void aRunWakesOnTheWorkersEndWithoutTheTimer() {
        // No Timer1 at all: only the worker's end, posted to the event loop, moves the run on.
        CaptureServer engine(std::vector<CaptureServer::Script>{
            Answer("HTTP/1.0 200 OK\r\n\r\n"),
            Answer("HTTP/1.0 200 OK\r\n\r\n<ol>\r\nx\r\n</ol>\r\n"),
            Answer("HTTP/1.0 200 OK\r\n\r\n"),
            Answer("HTTP/1.0 200 OK\r\n\r\n<ol>\r\ny\r\n</ol>\r\n")});
        DataDir data;
        data.writeRaw(EnginesAt(engine.Port(), {"Alpha", "Beta"}));
        auto form = std::make_unique<TForm1>(nullptr, data.path());
        form->Timer1->stop();
        form->Edit1->setText(QStringLiteral("x"));
        form->EngineCheckBoxes[1]->setChecked(true);
        form->EngineCheckBoxes[2]->setChecked(true);
        bool stuck = false;
        QTimer::singleShot(10000, form.get(), [&] {
            stuck = form->SearchRunning();
            if (stuck) QTest::mouseClick(form->StopButton, Qt::LeftButton);
        });
        // The statistics dialog is closed as it shows; a polling watcher would wake the loop.
        QStringList figures;
        ShowFilter closeStatistics([&](QObject* shown) {
            if (auto* r = qobject_cast<TResultForm*>(shown)) {
                figures = {r->NumEngines->text(), r->SearchSuccess->text(), r->SearchError->text()};
                QTimer::singleShot(0, r, [r] { QTest::mouseClick(r->Button1, Qt::LeftButton); });
            }
        });
        ScriptedNotices notices;  // the halt notice, should the run get stuck
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QVERIFY(!stuck);
        QCOMPARE(figures, (QStringList{"2", "2", "0"}));
    }

    void closingDuringASearchStopsItThenSavesAndCloses() {
        CaptureServer silent(Silence());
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

    void aRefusedCloseDoesNotSilenceLaterSearches() {
        // The first search hangs and is closed on; the second is answered.
        CaptureServer engine(
            std::vector<CaptureServer::Script>{Silence(), Answer("HTTP/1.0 200 OK\r\n\r\n<P>hit")});
        DataDir data;
        data.writeRaw(EnginesAt(engine.Port(), {"Alpha"}));
        auto form = std::make_unique<TForm1>(nullptr, data.path());
        form->show();
        form->FirstSearch = false;
        form->Edit1->setText(QStringLiteral("x"));
        form->EngineCheckBoxes[1]->setChecked(true);
        QSignalSpy closing(form.get(), &TForm1::closing);
        int statistics = 0;
        ModalWatcher watcher([&](QWidget* modal) {
            if (auto* r = qobject_cast<TResultForm*>(modal)) {
                ++statistics;
                QTest::mouseClick(r->Button1, Qt::LeftButton);
            }
        });
        ScriptedNotices notices;
        // A close during the run, with a time-out that cannot be collected: the run ends
        // without its dialog and the close is refused.
        QTimer::singleShot(100, form.get(), [&] {
            form->OptionsDialog().Edit1->setText(QStringLiteral("abc"));
            form->close();
        });
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QTRY_COMPARE(notices.texts().size(), 1);  // the time-out cannot be collected
        QVERIFY(form->isVisible());
        QCOMPARE(closing.count(), 0);
        QCOMPARE(statistics, 0);

        form->OptionsDialog().Edit1->setText(QStringLiteral("30"));
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QCOMPARE(statistics, 1);
    }
};

QTEST_MAIN(SearchRunTest)
#include "tst_search_run.moc"
