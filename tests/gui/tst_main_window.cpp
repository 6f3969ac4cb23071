// The main window: its designed controls, the start checks, help, and the first-activation
// and closing hooks the settings hang on.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <cstdlib>
#include <memory>

#include "core/settings/settings_file.h"
#include "gui/DesignScale.h"
#include "gui/Help.h"
#include "gui/Info.h"
#include "gui/ShowNotice.h"
#include "gui/httpmain.h"
#include "gui_fixture.h"
#include "support/net/capture_server.h"

using namespace findlark::gui;
using namespace findlark::test;

namespace {
// The density is pinned only while the constructor runs. Tests that open other windows pass
// `windows`; they declare it, and the windows it points to, before the form, so that these outlive
// it.
std::unique_ptr<TForm1> MakeForm(const DataDir& data, int ppi,
                                 findlark::gui::AppWindows* windows = nullptr) {
    PixelsPerInchPin pin(ppi);
    return std::make_unique<TForm1>(windows, data.path());
}

// Covers tool buttons and push buttons through their common base. Any other widget gives a null
// string, which compares equal to the empty caption expected for the edit field and the tab
// control.
QString TextOf(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    return {};
}

// Pixels of `w`, as it paints itself, that are near `colour`.
int PixelsNear(QWidget* w, const QColor& colour) {
    // grab renders the widget into a pixmap, so the window need not be on the screen.
    const QImage shot = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // The comparison yields 0 or 1, which is added to the count. The three channel
            // differences together must stay below 90: against lime, (30, 230, 30) differs by 85
            // and counts, while (40, 225, 40) differs by 110 and does not.
            n += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                     std::abs(c.blue() - colour.blue()) <
                 90;
        }
    }
    return n;
}

// Closes every modal window that comes up while it lives; the first one is in `first`.
class ModalCloser {
  public:
    // A modal window runs an event loop of its own inside the call that opened it, and the timer
    // keeps firing there. That is how the window gets closed while the test is still waiting for
    // its click or key press to return.
    ModalCloser() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                // A QPointer turns null when its widget is destroyed, so `first` can be compared
                // afterwards without touching a dead window. It keeps naming the first window only
                // while that window exists; the tests use one that outlives the closer.
                if (!first) first = modal;
                modal->close();
            }
        });
        timer_.start();
    }
    QPointer<QWidget> first;

  private:
    QTimer timer_;
};

// Shows the window and waits until it is active and its first activation has loaded the
// settings; the focus is then where the user finds it.
bool ShowSettled(TForm1& form) {
    // The spy has to be connected before show, or an activation that comes at once would be
    // missed.
    QSignalSpy activated(&form, &TForm1::firstActivation);
    form.show();
    // QSignalSpy::wait waits for a further signal and does not look at those already recorded. The
    // count is therefore checked first; without that, a signal that came early would cost five
    // seconds and then a false result.
    return QTest::qWaitForWindowActive(&form) && (activated.count() > 0 || activated.wait(5000));
}

// Closes the next modal window once it is up; returns it through `seen`.
void CloseNextModal(QPointer<QWidget>* seen) {
    // The shot fires once, on the next turn of the event loop. Call this directly before the
    // action that opens the window: if events run in between, the shot finds no modal window,
    // leaves `seen` null and closes nothing. `seen` must still exist when it fires.
    QTimer::singleShot(0, [seen] {
        QWidget* modal = QApplication::activeModalWidget();
        if (seen) *seen = modal;
        if (modal) modal->close();
    });
}
}  // namespace

// Most tests here build a form without showing it and inspect or click its controls directly.
// Those about focus, shortcuts or activation show it and wait until it is active, since these
// depend on the active window. The help system is installed outside the form, so a test that sets
// one takes it out again at its end.
class MainWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { InitApplication(); }

    void caption() {
        DataDir data;
        data.writeEngines({"Alpha"});
        auto form = MakeForm(data, 120);
        QCOMPARE(form->windowTitle(), QStringLiteral("Findlark"));
        QCOMPARE(form->AppTitle, QStringLiteral("Findlark"));
        QVERIFY(form->FirstSearch);
        QVERIFY(!form->TerminateRequested());
        // The path is passed without a trailing slash, and the form adds it.
        QCOMPARE(QString::fromStdString(form->DataDirectory), data.qpath() + QLatin1Char('/'));
    }

    void designedGeometry_data() {
        QTest::addColumn<int>("ppi");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        const struct {
            const char* name;
            QRect rect;
        } designed[] = {
            {"StartButton", {0, 2, 41, 48}},       {"StopButton", {41, 2, 41, 48}},
            {"OptionButton", {82, 2, 59, 48}},     {"InfoButton", {141, 2, 43, 48}},
            {"HelpButton", {184, 2, 41, 48}},      {"EndButton", {225, 2, 41, 48}},
            {"Image1", {342, 2, 194, 48}},         {"ToolBar1", {0, 0, 537, 56}},
            {"PageControl1", {150, 84, 373, 163}}, {"Button1", {153, 257, 139, 22}},
            {"Button2", {302, 257, 141, 22}},      {"Edit1", {150, 294, 275, 24}},
            {"Button3", {430, 294, 89, 27}},       {"Panel2", {150, 330, 371, 25}},
            {"ProgressBar1", {150, 366, 221, 26}}, {"ShowResultButton", {150, 402, 374, 24}},
        };
        // The name serves twice, as the row's tag and as the object name that findChild looks up
        // in the test.
        for (const auto& d : designed) QTest::newRow(d.name) << 120 << d.name << d.rect;
        // Labels size themselves; their top-left corner is designed.
        const struct {
            const char* name;
            QPoint at;
        } labels[] = {{"Label4", {10, 84}}, {"Label1", {9, 300}},   {"Label2", {9, 330}},
                      {"Label3", {9, 372}}, {"Label5", {380, 372}}, {"Label6", {430, 372}}};
        // A default QSize is -1 by -1, which makes the rectangle empty. The test takes that as the
        // sign to compare the corner only.
        for (const auto& l : labels) QTest::newRow(l.name) << 120 << l.name << QRect(l.at, QSize());
        // At 96 pixels per inch everything shrinks to four fifths, edges rounded.
        QTest::newRow("96 Edit1") << 96 << "Edit1" << QRect(120, 235, 220, 19);
        // Left 430 becomes 344 and right 519 becomes 415, so the width is 71; top 294 becomes 235
        // and bottom 321 becomes 257, so the height is 22.
        QTest::newRow("96 Button3") << 96 << "Button3" << QRect(344, 235, 71, 22);
        QTest::newRow("96 OptionButton") << 96 << "OptionButton" << QRect(66, 2, 47, 38);
        QTest::newRow("96 Label6") << 96 << "Label6" << QRect(QPoint(344, 298), QSize());
    }
    void designedGeometry() {
        QFETCH(int, ppi);
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        DataDir data;
        data.writeEngines({});
        auto form = MakeForm(data, ppi);
        // The search goes through all levels of children, so it finds controls on panels and tabs
        // too. It relies on each control's object name being the same as its field name.
        auto* w = form->findChild<QWidget*>(name);
        QVERIFY2(w, qPrintable(name));
        // For a label the position is fixed and the size comes from its text and font, so the test
        // asks only that there is some size.
        if (geometry.isEmpty()) {
            QCOMPARE(w->pos(), geometry.topLeft());
            QVERIFY(!w->size().isEmpty());
        } else {
            QCOMPARE(w->geometry(), geometry);
        }
    }

    void windowSize() {
        DataDir data;
        data.writeEngines({});
        QCOMPARE(MakeForm(data, 120)->size(), QSize(537, 435));
        // 537 * 0.8 is 429.6 and rounds to 430; 435 * 0.8 is exactly 348.
        QCOMPARE(MakeForm(data, 96)->size(), QSize(430, 348));
    }

    void captionsAndHints_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        // Captions and hints hold umlauts and go through fromUtf8. An empty hint is a check as
        // well: the control must have no tool tip.
        auto row = [](const char* name, const char* caption, const char* hint) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(caption)
                                << QString::fromUtf8(hint);
        };
        row("StartButton", "&Start", "Suche in den ausgewählten\nSuchmaschinen starten.");
        row("StopButton", "&Halt", "Aktuelle Suchabfrage \nsofort abbrechen.");
        row("OptionButton", "&Optionen", "Programmeinstellungen und \nProxy-Konfiguration ändern.");
        row("InfoButton", "&About", "Programminformationen\nund Copyright-Hinweise\nabrufen.");
        row("HelpButton", "&Hilfe", "Online-Hilfe aktivieren.");
        row("EndButton", "&Ende", "Einstellungen speichern\nund Programm beenden.");
        row("Label4", "Suchmaschinen", "");
        row("PageControl1", "",
            "Klicken Sie ein Kontrollkästchen an,\num die betreffende Suchmaschine\nzu "
            "aktivieren.");
        row("Button1", "Alle &aktivieren",
            "Damit aktivieren Sie alle \nSuchmaschinen aus \ndieser Kategorie.");
        row("Button2", "Alle &deaktivieren",
            "Damit deaktivieren Sie \nalle Suchmaschinen \naus dieser Kategorie.");
        row("Label1", "Suchwörter", "");
        row("Edit1", "", "Suchwörter eingeben. Verwenden\nSie auch \"and\", \"or\" und Phrasen.");
        row("Button3", "Suche &starten",
            "GO! die Abfrage der \nausgewählten Such-\nmaschinen starten.");
        row("Label2", "Suchanfrage bei", "");
        row("Panel2", "<Bereit für neue Abfrage der Suchmaschinen>", "");
        row("Label3", "Status", "");
        row("Label5", "0", "");
        row("Label6", "Byte empfangen", "");
        row("ShowResultButton", "Suchergebnisse im Browser anzeigen",
            "Öffnet den Web-Browser und \nzeigt die Suchergebnisse an.");
    }
    void captionsAndHints() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        DataDir data;
        data.writeEngines({});
        auto form = MakeForm(data, 120);
        auto* w = form->findChild<QWidget*>(name);
        QVERIFY2(w, qPrintable(name));
        QCOMPARE(TextOf(w), caption);
        QCOMPARE(w->toolTip(), hint);
        // Qt's default duration is -1, which makes the time depend on the length of the text, so
        // 5000 milliseconds must have been set for each control with a hint.
        if (!hint.isEmpty()) QCOMPARE(w->toolTipDuration(), 5000);
        // By default a QLabel guesses whether its text is markup. The caption of Panel2 stands in
        // angle brackets and could be taken for a tag, so the format has to be fixed as plain
        // text.
        if (auto* l = qobject_cast<QLabel*>(w)) QCOMPARE(l->textFormat(), Qt::PlainText);
    }

    void fontsColoursAndStates() {
        DataDir data;
        data.writeEngines({});
        auto form = MakeForm(data, 120);
        // The sizes are in pixels; pixelSize gives -1 for a font that was set in points. The
        // family is the one asked for, not the one the system found, so the rows hold on a machine
        // without these fonts.
        const struct {
            QWidget* w;
            const char* family;
            int px;
            bool bold;
        } fonts[] = {{form.get(), "MS Sans Serif", 13, false},
                     {form->StartButton, "Arial", 13, false},
                     {form->Label4, "Arial", 15, false},
                     {form->Label3, "Arial", 15, false},
                     {form->PageControl1, "Arial", 12, false},
                     {form->TabSheet2, "Arial", 13, false},
                     {form->Panel2, "MS Sans Serif", 15, true},
                     {form->Label5, "MS Sans Serif", 10, false},
                     {form->EngineCheckBoxes[40], "Arial", 13, false}};
        for (const auto& f : fonts) {
            QCOMPARE(f.w->font().family(), QString::fromLatin1(f.family));
            QCOMPARE(f.w->font().pixelSize(), f.px);
            QCOMPARE(f.w->font().bold(), f.bold);
        }
    }

    void startChecks_data() {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("words");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QStringList>("notices");
        const QString noWords = QStringLiteral("Keine Suchworte angegeben!");
        const QString noEngine = QStringLiteral("Keine Suchmaschine ausgewählt!");
        const QString halted = QStringLiteral("Suche durch Benutzeranforderung abgebrochen!");
        // The first two names are controls to click; "Enter" is no control but stands for the
        // Return key in the search words. Three triggers with four rows each and the row for blank
        // words make 13 runs.
        for (const char* trigger : {"StartButton", "Button3", "Enter"}) {
            const QString t = QString::fromLatin1(trigger);
            QTest::addRow("%s no words", trigger) << t << QString() << true << QStringList{noWords};
            // With both words and engine missing, only the notice about the words may come. This
            // fixes the order of the checks and that the first failure ends them.
            QTest::addRow("%s nothing at all", trigger)
                << t << QString() << false << QStringList{noWords};
            QTest::addRow("%s no engine", trigger)
                << t << QStringLiteral("lerche") << false << QStringList{noEngine};
            QTest::addRow("%s complete", trigger)
                << t << QStringLiteral("lerche") << true << QStringList{halted};
        }
        // Spaces are words as far as the check goes.
        QTest::newRow("blank words")
            << "Button3" << QStringLiteral(" ") << true << QStringList{halted};
    }
    void startChecks() {
        QFETCH(QString, trigger);
        QFETCH(QString, words);
        QFETCH(bool, tick);
        QFETCH(QStringList, notices);
        // The engines listen and never answer, so the halt always meets a running transfer.
        findlark::test::CaptureServer silent(findlark::test::Silence());
        std::string blocks = EngineBlock("Alpha") + EngineBlock("Beta");
        for (size_t at; (at = blocks.find("127.0.0.1/")) != std::string::npos;)
            blocks.replace(at, 10, "127.0.0.1:" + std::to_string(silent.Port()) + "/");
        DataDir data;
        data.writeRaw(blocks);
        auto form = MakeForm(data, 120);
        form->Edit1->setText(words);
        form->EngineCheckBoxes[2]->setChecked(tick);

        // Both the script and the halt below must be in place before the trigger, because the
        // notices are compared as soon as the click or key press returns. The form is the context
        // of the halt, so a call still pending when the form is destroyed, as can happen after a
        // refused start, is dropped with it.
        ScriptedNotices script;
        // A search that passes the checks starts; it is halted at once.
        QTimer::singleShot(0, form.get(), [&] { form->StopButtonClick(); });
        if (trigger == QLatin1String("Enter")) {
            QTest::keyClick(form->Edit1, Qt::Key_Return);
        } else {
            // Here the trigger is the object name of the button, either in the tool bar or beside
            // the search words.
            QTest::mouseClick(form->findChild<QAbstractButton*>(trigger), Qt::LeftButton);
        }
        QCOMPARE(script.texts(), notices);
        // Only the rows that reach a search end with this notice. The ticks must then have been
        // copied into the engine table, so the flag of the ticked second engine is set.
        if (notices.size() == 1 && notices[0].startsWith(QStringLiteral("Suche durch")))
            QVERIFY(form->EngineTable[2].Selected);
    }

    void toolBarLook() {
        DataDir data;
        data.writeEngines({});
        auto form = MakeForm(data, 120);
        for (QToolButton* b : {form->StartButton, form->StopButton, form->OptionButton,
                               form->InfoButton, form->HelpButton, form->EndButton}) {
            QVERIFY(b->autoRaise());
            QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            QVERIFY(!b->icon().isNull());
        }
        // No search is running in a new form, so there is nothing to halt.
        QVERIFY(!form->StopButton->isEnabled());
        QVERIFY(form->StartButton->isEnabled());
        QCOMPARE(form->PageControl1->currentIndex(), 0);
        QStringList tabs;
        for (int i = 0; i < form->PageControl1->count(); ++i)
            tabs << form->PageControl1->tabText(i);
        QCOMPARE(tabs,
                 (QStringList{"Deutschsprachig", "International", "News/FTP/Gopher", "Spezial"}));
        QCOMPARE(form->ProgressBar1->minimum(), 0);
        QCOMPARE(form->ProgressBar1->maximum(), 100);
        // The window is not shown, so !isVisible would hold for any control; isHidden tells that
        // this one was hidden on its own.
        QVERIFY(form->Memo1->isHidden());
        QCOMPARE(form->Memo1->document()->blockCount(), 103);
        QCOMPARE(form->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(form->Button3->palette().color(QPalette::ButtonText), QColor(0x00, 0xFF, 0x00));
    }

    // Greyed out while a search runs, Button3 must not keep its lime text.
    void disabledButtonsLookDisabled() {
        DataDir data;
        data.writeEngines({});
        auto form = MakeForm(data, 120);
        const QColor lime(0x00, 0xFF, 0x00);
        // Shows first that lime is found while the button is enabled; without this, the count of 0
        // below would prove nothing.
        QVERIFY(PixelsNear(form->Button3, lime) > 20);
        form->Button3->setEnabled(false);
        QCOMPARE(PixelsNear(form->Button3, lime), 0);
        // Button1 has no colour of its own under test and serves as the measure of how a disabled
        // button looks.
        QCOMPARE(form->Button3->palette().color(QPalette::Disabled, QPalette::ButtonText),
                 form->Button1->palette().color(QPalette::Disabled, QPalette::ButtonText));
    }

    // Typing right after the start goes into the search words; Tab walks the window as it
    // is laid out, the boxes of the shown page in their order.
    void focusStartsInTheSearchWordsAndTabFollowsTheLayout() {
        DataDir data;
        // All slots are named because Tab skips disabled boxes, and a slot without an engine has a
        // disabled one.
        data.writeEngines(AllSlotNames());
        auto form = MakeForm(data, 120);
        QVERIFY(ShowSettled(*form));
        QCOMPARE(QApplication::focusWidget(), form->Edit1);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("lerche"));
        QCOMPARE(form->Edit1->text(), QStringLiteral("lerche"));

        // The walk starts in Edit1 and goes once round the window, so Edit1 comes last in the
        // list. With 3 controls, 18 boxes, 2 buttons and Edit1 that is 24 steps. Boxes on the
        // other three pages must not turn up.
        QList<QWidget*> expected{form->Button3, form->ShowResultButton,
                                 form->PageControl1->tabBar()};
        for (int k = 1; k <= 18; ++k) expected << form->EngineCheckBoxes[k];
        expected << form->Button1 << form->Button2 << form->Edit1;
        QList<QWidget*> walked;
        for (int i = 0; i < expected.size(); ++i) {
            // The key goes to whichever widget has the focus at that moment, so each step
            // continues from where the last one ended.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << QApplication::focusWidget();
        }
        QCOMPARE(walked, expected);
    }

    // Of two buttons with the same letter the first enabled one in the designed order (tool
    // bar first) is pressed, at once; the focus stays in the search words.
    void acceleratorsPressTheFirstEnabledButton_data() {
        // S is shared by "&Start" and "Suche &starten", A by "&About" and "Alle &aktivieren", H by
        // "&Halt" and "&Hilfe". For H the first button is disabled while no search runs, so the
        // second one is meant.
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("outcome");
        QTest::newRow("Alt+S starts the search")
            << int(Qt::Key_S) << QStringList{QStringLiteral("Keine Suchworte angegeben!")};
        QTest::newRow("Alt+A opens the About box") << int(Qt::Key_A) << QStringList{"About"};
        QTest::newRow("Alt+H opens the help") << int(Qt::Key_H) << QStringList{"Hilfe 10"};
    }
    void acceleratorsPressTheFirstEnabledButton() {
        QFETCH(int, key);
        QFETCH(QStringList, outcome);
        DataDir data;
        data.writeEngines(AllSlotNames());
        AppWindows windows;
        TForm2 about;
        windows.Form2 = &about;
        auto form = MakeForm(data, 120, &windows);
        auto help = std::make_unique<MemoryHelp>();
        // Ownership moves to the help system below. The raw pointer is kept to read which contexts
        // were shown, and is used only while that help system is installed.
        MemoryHelp* helpShown = help.get();
        SetHelpSystem(std::move(help));
        QVERIFY(ShowSettled(*form));
        QCOMPARE(QApplication::focusWidget(), form->Edit1);
        // Together with the check at the end this shows that Alt+A did not reach "Alle
        // aktivieren", which would have ticked these boxes.
        for (int k = 1; k <= 18; ++k) form->EngineCheckBoxes[k]->setChecked(false);

        ScriptedNotices notices;
        ModalCloser closer;
        // Puts the three possible effects into one list, so a single comparison shows both that
        // the right one happened and that no other did.
        auto happened = [&] {
            QStringList seen = notices.texts();
            if (closer.first == &about) seen << QStringLiteral("About");
            for (int context : helpShown->shown) seen << QStringLiteral("Hilfe %1").arg(context);
            return seen;
        };
        QTest::keyClick(form->Edit1, Qt::Key(key), Qt::AltModifier);
        // The effect may come only after the key press has returned, so the list is polled instead
        // of read once.
        QTRY_VERIFY(!happened().isEmpty());
        QTest::qWait(150);  // nothing else follows
        QCOMPARE(happened(), outcome);
        // The offscreen platform does not hand the activation back after a modal window.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCOMPARE(QApplication::focusWidget(), form->Edit1);
        for (int k = 1; k <= 18; ++k) QVERIFY(!form->EngineCheckBoxes[k]->isChecked());
        SetHelpSystem(nullptr);
    }

    // During a run Alt+H is the halt (the help stays shut); Alt+S started the run. After it
    // the focus is back in the search words.
    void altHHaltsARunningSearchAndTheFocusReturns() {
        findlark::test::CaptureServer silent(findlark::test::Silence());
        std::string blocks = EngineBlock("Alpha");
        // There is a single block, so one replacement is enough to point the engine at the silent
        // server.
        blocks.replace(blocks.find("127.0.0.1/"), 10,
                       "127.0.0.1:" + std::to_string(silent.Port()) + "/");
        DataDir data;
        data.writeRaw(blocks);
        auto form = MakeForm(data, 120);
        auto help = std::make_unique<MemoryHelp>();
        MemoryHelp* helpShown = help.get();
        SetHelpSystem(std::move(help));
        QVERIFY(ShowSettled(*form));
        QCOMPARE(QApplication::focusWidget(), form->Edit1);
        // Words and tick are set after the first activation, because that loads the settings and
        // would write over the words.
        form->Edit1->setText(QStringLiteral("lerche"));
        form->EngineCheckBoxes[1]->setChecked(true);

        ScriptedNotices notices;
        bool halted = false;
        QTimer halter;
        // The halter is declared after the form and the server that its handler reads, so it is
        // destroyed before they are.
        halter.setInterval(20);
        connect(&halter, &QTimer::timeout, [&] {
            // Halts once, and only when the search is running and the server has seen a
            // connection. A key sent earlier would find the halt button still disabled and open
            // the help instead.
            if (halted || !form->SearchRunning() || silent.Connections() == 0) return;
            halted = true;
            QTest::keyClick(form.get(), Qt::Key_H, Qt::AltModifier);
        });
        halter.start();
        QTest::keyClick(form->Edit1, Qt::Key_S, Qt::AltModifier);
        // The notice may come after the key press has returned, so it is waited for. Comparing the
        // whole list also rules out a second notice.
        QTRY_COMPARE(notices.texts(),
                     QStringList{QStringLiteral("Suche durch Benutzeranforderung abgebrochen!")});
        QVERIFY(halted);
        QVERIFY(helpShown->shown.empty());
        QVERIFY(!form->SearchRunning());
        QCOMPARE(QApplication::focusWidget(), form->Edit1);
        SetHelpSystem(nullptr);
    }

    void helpButtonOpensContext10() {
        DataDir data;
        data.writeEngines({});
        auto form = MakeForm(data, 120);
        auto help = std::make_unique<MemoryHelp>();
        // Read after the move below, while the help system still owns the object.
        MemoryHelp* seen = help.get();
        SetHelpSystem(std::move(help));
        QTest::mouseClick(form->HelpButton, Qt::LeftButton);
        QCOMPARE(seen->shown, std::vector<int>{10});
        SetHelpSystem(nullptr);
    }

    // The remembered search words come up selected: typed words replace them.
    void rememberedWordsAreReplacedByTyping() {
        DataDir data;
        data.writeEngines({"Alpha"});
        // Starting from the defaults leaves the search words as the only difference. The file has
        // to be written before the window is shown, since the first activation reads it.
        findlark::SettingsRecord record = findlark::DefaultSettingsRecord();
        record.SearchWords = "Hausboot mieten";
        QVERIFY(findlark::WriteSettingsFile(data.path() + "/ZEB.CFG", record));
        auto form = MakeForm(data, 120);
        QVERIFY(ShowSettled(*form));
        QCOMPARE(form->Edit1->text(), QStringLiteral("Hausboot mieten"));
        QCOMPARE(QApplication::focusWidget(), form->Edit1);
        // If the words were not selected, the typed letters would join them and "Hausboot mieten"
        // would still be in the field.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Haus"));
        QCOMPARE(form->Edit1->text(), QStringLiteral("Haus"));
    }

    // LoadSettings runs at the first activation only: not again after a modal dialog.
    void firstActivationOnceAndClosing() {
        DataDir data;
        data.writeEngines({"Alpha"});
        AppWindows windows;
        TForm2 about;
        windows.Form2 = &about;
        auto form = MakeForm(data, 120, &windows);
        // Both spies are connected before show, so that the first activation is counted too.
        QSignalSpy activated(form.get(), &TForm1::firstActivation);
        QSignalSpy closing(form.get(), &TForm1::closing);

        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // The window can be active before the signal has been sent, so the count is polled.
        QTRY_COMPARE(activated.count(), 1);

        QPointer<QWidget> modal;
        // Must come before the click, which does not return until the About box is closed.
        CloseNextModal(&modal);
        QTest::mouseClick(form->InfoButton, Qt::LeftButton);
        QCOMPARE(modal.data(), &about);
        // Makes the window active a second time, the case in which the settings must not be loaded
        // again; the short wait gives a late signal time to arrive.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTest::qWait(20);
        QCOMPARE(activated.count(), 1);

        QCOMPARE(closing.count(), 0);
        QTest::mouseClick(form->EndButton, Qt::LeftButton);
        QCOMPARE(closing.count(), 1);
        QVERIFY(!form->isVisible());
    }

    // The real box: question icon, caption "Confirm", one OK button, the text with its break.
    void noticeBox() {
        // The values are collected in the handler and compared after the box has closed. A failing
        // QCOMPARE inside the handler would only leave the handler, and the box would stay open
        // with the test waiting on it.
        bool seen = false;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title, text;
        QStringList buttons;
        // ShowNotice blocks until the box is answered, so the handler is queued before the call.
        // If no message box is up when it runs, `seen` stays false.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            seen = true;
            icon = box->icon();
            title = box->windowTitle();
            text = box->text();
            // A style or platform may put a shortcut mark into the text of a standard button, so
            // "&OK" and "OK" must count as the same.
            for (QAbstractButton* b : box->buttons()) buttons << b->text().remove(QLatin1Char('&'));
            if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
        });
        // The notice is given as Windows-1252 bytes, where \xF6 is an o with umlaut; the box must
        // show it decoded and keep the line break.
        ShowNotice(std::string_view("Zeile eins\nZeile zw\xF6lf"));
        QVERIFY(seen);
        QCOMPARE(icon, QMessageBox::Question);
        QCOMPARE(title, QStringLiteral("Confirm"));
        QCOMPARE(text, QStringLiteral("Zeile eins\nZeile zwölf"));
        QCOMPARE(buttons, QStringList{QStringLiteral("OK")});
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
