// The Options dialog and the settings of the main window: the designed dialog, its rules
// and keys, the browser picker, and ZEB.CFG from the first start to the closing.
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

#include "core/settings/settings_file.h"
#include "core/settings/user_agents.h"
#include "core/text/lines.h"
#include "gui/DesignScale.h"
#include "gui/Help.h"
#include "gui/Options.h"
#include "gui/QtText.h"
#include "gui/ShowNotice.h"
#include "gui/Startup.h"
#include "gui/Unit5.h"
#include "gui/httpmain.h"
#include "gui_fixture.h"

using namespace findlark;
using namespace findlark::gui;
using namespace findlark::test;

namespace {

// Runs `action` on the next modal window of type T (other than `besides`) once it is up, and
// again until the window has closed: a file dialog may not take a selection before it has
// listed its folder.
template <class T>
void OnNextModal(std::function<void(T*)> action, QWidget* besides = nullptr) {
    // Allocated on the heap because OnNextModal returns before the window exists: the caller arms
    // it first and then makes the call that blocks in the modal window's own event loop, where the
    // ticks arrive. The timer has no parent and deletes itself once its window has closed. If no
    // such window comes up it goes on polling, and would act on the next one of type T in a later
    // test.
    auto* timer = new QTimer;
    timer->setInterval(5);
    // The action is copied into the lambda, but what it captures by reference is not. The caller's
    // locals must therefore stay alive until the window has closed, which holds where the caller
    // blocks in exec() or a click, or waits with QTRY_VERIFY.
    QObject::connect(timer, &QTimer::timeout, [timer, action, besides] {
        auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        // A modal window of another type makes the cast null, so the tick passes without effect
        // and the next one looks again 5 ms later.
        if (!modal || modal == besides || !modal->isVisible()) return;
        action(modal);
        // Still visible means the action did not close the window, so it runs again at a later
        // tick. An action must therefore bear being repeated: setting a text is harmless, while
        // appending to a list works only if the same pass also closes the window.
        if (modal->isVisible()) return;
        timer->stop();
        // deleteLater() rather than delete, because this code runs inside the timer's own timeout
        // signal.
        timer->deleteLater();
    });
    timer->start();
}

// The file need not exist: some tests ask for this path to show that nothing was written.
std::string ZebPath(const DataDir& data) { return data.path() + "/ZEB.CFG"; }

// Installs a memory credential store for the lifetime of the guard.
struct MemoryCredentials {
    // The raw pointer is taken before the move, since ownership passes to SetUserCredentials and
    // `owned` is empty afterwards. Tests use `store` to put passwords in and to read back what the
    // program saved.
    MemoryCredentials() {
        auto owned = std::make_unique<MemoryCredentialStore>();
        store = owned.get();
        SetUserCredentials(std::move(owned));
    }
    // After this `store` must not be used. Tests declare the guard before the windows or the
    // shell, so those are destroyed first and cannot reach for the store once it is gone.
    ~MemoryCredentials() { SetUserCredentials(nullptr); }
    MemoryCredentialStore* store;
};

// A main window with its Options dialog, as the program wires them.
struct Windows {
    // The pin is a local of the constructor, so it covers the building of both forms and ends with
    // it.
    explicit Windows(const DataDir& data, int ppi = 120) {
        PixelsPerInchPin pin(ppi);
        // TForm1 gets the address of `app` while its Form1 and Form3 are still unset; they are
        // filled in only after both forms exist.
        form1 = std::make_unique<TForm1>(&app, data.path());
        form3 = std::make_unique<TForm3>();
        app.Form1 = form1.get();
        app.Form3 = form3.get();
        TForm1* f1 = form1.get();
        // The dialog knows nothing of the main window and reaches it through these two calls. The
        // first runs when the dialog is shown and fills the controls from the record; the second
        // runs on "&Übernehmen" and collects them. A field that cannot be read keeps the dialog
        // open, as notAnIntegerStopsApplySearchAndClosing shows.
        form3->setSettingsHandlers([f1] { f1->ApplySettings(); },
                                   [f1] { return f1->CollectSettings(); });
    }
    AppWindows app;
    // Members are destroyed in reverse order: form3 first, whose handlers hold a bare pointer to
    // form1, then form1, which was given the address of `app`. Reordering them would leave one of
    // these pointers dangling during destruction.
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm3> form3;
};

QString HintOf(QWidget* w) { return w->toolTip(); }

}  // namespace

// Qt Test runs each private slot as a test, and one with a partner named _data once for every row
// of it. The early tests use a bare TForm3 and check its design and its own rules; the middle ones
// use Windows, where showing and applying go through the record; the later ones start a whole
// FindlarkShell on a data folder and look at the files after closing. Each test builds its own
// windows and folder, so none depends on the result of another. Modal windows are always answered
// by an OnNextModal armed beforehand.
class OptionsTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls this once before the first test, so its effect holds for all of them.
    void initTestCase() { InitApplication(); }

    // The dialog has no handlers and is never shown, so no record is applied and the checks see
    // the state the constructor leaves.
    void designedDialog() {
        PixelsPerInchPin pin(120);
        TForm3 d;
        // The comparison is exact, so the blank at the end of the title counts.
        QCOMPARE(d.windowTitle(), QStringLiteral("Findlark - Einstellungen "));
        QCOMPARE(d.size(), QSize(343, 330));
        QCOMPARE(d.font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(d.font().pixelSize(), 13);

        // Caption and object name are gathered side by side because the page numbers do not follow
        // the tab order: TabSheet2 stands first and is the page in front.
        QStringList tabs, sheets;
        for (int i = 0; i < d.PageControl1->count(); ++i) {
            tabs << d.PageControl1->tabText(i);
            sheets << d.PageControl1->widget(i)->objectName();
        }
        QCOMPARE(tabs, (QStringList{"Datenausgabe", "Kommunikation", "Proxy"}));
        QCOMPARE(sheets, (QStringList{"TabSheet2", "TabSheet1", "TabSheet3"}));
        QCOMPARE(d.PageControl1->currentWidget(), d.TabSheet2);
        QCOMPARE(d.Button1->text(), QStringLiteral("&Übernehmen"));
        QCOMPARE(d.Button3->text(), QStringLiteral("&Abbrechen"));
        QCOMPARE(d.Button2->text(), QStringLiteral("&Hilfe"));

        // One row per check box. The texts are UTF-8 literals, hence fromUtf8 below, and an empty
        // hint demands that there is no tooltip at all. The line breaks inside the hints are part
        // of what is compared.
        struct Check {
            QCheckBox* box;
            QWidget* page;
            const char* caption;
            bool ticked;
            bool enabled;
            const char* hint;
        } checks[] = {
            {d.storeResult, d.TabSheet2, "Alte Suchergebnisse beibehalten", true, true,
             "Frühere Suchergebnisse werden nicht \ngelöscht. Neue werden angehängt."},
            {d.SingleResults, d.TabSheet2, "Auch einzelne Suchergebnisse anzeigen", false, true,
             "Neben dem Meta-Ergebnis werden auch\ndie Suchergebnisse der einzelnen "
             "Such-\nmaschinen angezeigt."},
            // Unticked single results force the stripped pages.
            {d.strip, d.TabSheet2, "überflüssige Zeilen entfernen (oben/unten)", true, false,
             "Werbebanner und andere Zusatz-\nInformationen werden aus den \nErgebnisseiten "
             "gelöscht."},
            {d.ErrorAuto, d.TabSheet1, "Suche bei Fehlern automatisch fortführen", true, true,
             "Unterdrückt die Anzeige des Dialogfeldes,\ndaß sich beim Auftreten eines "
             "Kommunikations-\n"
             "Fehlers normalerweise öffnet."},
            {d.chk_proxy, d.TabSheet3, "Proxy verwenden", false, true, ""},
            {d.chk_nocache, d.TabSheet3, "Proxy-Cache nicht verwenden", false, true, ""},
            {d.chk_basic, d.TabSheet3, "Basisbeglaubigung verwenden", false, true, ""},
        };
        // A failing QCOMPARE leaves the test function at once and reports the compared
        // expressions, not the row, so the first wrong box hides the ones after it.
        for (const auto& c : checks) {
            QCOMPARE(c.box->text(), QString::fromUtf8(c.caption));
            QCOMPARE(c.box->parentWidget(), c.page);
            QCOMPARE(c.box->isChecked(), c.ticked);
            QCOMPARE(c.box->isEnabled(), c.enabled);
            QCOMPARE(HintOf(c.box), QString::fromUtf8(c.hint));
        }

        // Pairs each label with the field it describes. The hint belongs to the field, not to the
        // label.
        struct Field {
            QLabel* label;
            const char* caption;
            QLineEdit* edit;
            const char* text;
            const char* hint;
        } fields[] = {
            {d.Label2, "Browser für Anzeige der Suchergebnisse", d.Edit2, "",
             "Hier können Sie den Pfad des Browsers\neintragen, der zur Anzeige der "
             "Suchergebnisse\n"
             "verwendet werden soll."},
            {d.Label1, "Timeout in Sek.", d.Edit1, "30",
             "Bestimmt die max. Zeit, in der die ZEB-98\nversucht eine Verbindung zu den einzelnen "
             "\n"
             "Suchmaschinen aufzubauen."},
            {d.lbl_proxy, "Proxy-URL", d.edi_proxy, "", "URL Ihres Proxy-Servers"},
            {d.Label3, "Proxy-Port", d.ProxyPort, "8080", ""},
            {d.lbl_user, "Username", d.edt_user, "", ""},
            {d.lbl_password, "Passwort:", d.edt_pass, "", ""},
        };
        for (const auto& f : fields) {
            QCOMPARE(f.label->text(), QString::fromUtf8(f.caption));
            QCOMPARE(f.edit->text(), QString::fromUtf8(f.text));
            QCOMPARE(HintOf(f.edit), QString::fromUtf8(f.hint));
            // Ties the label to the page of its field without naming the page; a label moved alone
            // to another sheet fails here.
            QCOMPARE(f.label->parentWidget(), f.edit->parentWidget());
        }
        // This label has a hint of its own, worded differently from that of its field Edit1, so
        // the table above cannot cover it.
        QCOMPARE(HintOf(d.Label1),
                 QStringLiteral("Bestimmt die max. Zeit, in der Versucht wird die Verbindung zu "
                                "den einzelnen Suchmaschinen aufzubauen"));
        QCOMPARE(d.edt_pass->echoMode(), QLineEdit::Password);
        QCOMPARE(d.Edit1->width(), 32);
        QCOMPARE(d.ProxyPort->width(), 54);
        QCOMPARE(d.Label5->text(), QStringLiteral("HTTP User-Agent"));
        QCOMPARE(d.SpeedButton1->parentWidget(), d.TabSheet2);
        QVERIFY(d.SpeedButton1->x() > d.Edit2->geometry().right());
        QVERIFY(!d.SpeedButton1->icon().isNull());

        // The 51 User-Agent entries as they stand, the first one selected; no typing.
        QCOMPARE(d.UserAgent->count(), 51);
        // The table holds Windows-1252 bytes, so each entry is converted before it is compared
        // with the text in the box.
        for (int i = 0; i < 51; ++i)
            QCOMPARE(d.UserAgent->itemText(i), FromCp1252(kUserAgents[static_cast<size_t>(i)]));
        // The loop takes its expected texts from kUserAgents, so it cannot notice a change made to
        // that table if the box is filled from it. These literals hold two entries fixed, the
        // unclosed bracket and the inner blank included.
        QCOMPARE(d.UserAgent->itemText(43), QStringLiteral("MSIE/3.x (800,600"));
        QCOMPARE(d.UserAgent->itemText(30), QStringLiteral("MSIE 4.01 ( Windows 97)"));
        QCOMPARE(d.UserAgent->currentIndex(), 0);
        QVERIFY(!d.UserAgent->isEditable());
        QCOMPARE(HintOf(d.UserAgent),
                 QStringLiteral("Der Name des Web-Browsers, mit dem \nsich die ZEB-98 bei den "
                                "Suchmaschinen \nmeldet."));

        // The dial-up section only carries its fields.
        QCOMPARE(d.Label4->text(), QStringLiteral("DFÜ-Netzwerkverbindung"));
        QCOMPARE(d.RASuse->text(), QStringLiteral("Diese DFÜ-Verbindung nutzen"));
        QCOMPARE(d.RASdisconnect->text(), QStringLiteral("Verbindung nach Datenabfrage beenden"));
        QCOMPARE(d.RASEntrys->count(), 0);
        // The list has no entries, so this text stands in the box itself and is not one of its
        // items.
        QCOMPARE(d.RASEntrys->currentText(),
                 QStringLiteral("      <keine RAS-Verbindung verfügbar>"));
        // The dialog is not shown here, so isVisible() would be false for every control.
        // isHidden() is true for a child of an unshown window only if the child was hidden itself,
        // which is what has to be proved.
        for (QWidget* w : std::initializer_list<QWidget*>{d.RASEntrys, d.RASuse, d.RASdisconnect}) {
            QVERIFY(w->isHidden());
            QVERIFY(!w->isEnabled());
        }
        QVERIFY(d.Label4->isHidden());
        QVERIFY(!d.RASuse->isChecked() && !d.RASdisconnect->isChecked());

        QCOMPARE(d.UpDown1->Min(), 10);
        QCOMPARE(d.UpDown1->Max(), 240);
        QCOMPARE(d.UpDown1->Position(), 30);
        QVERIFY(!d.UpDown1->Wrap());
    }

    // The designed controls collect to the record a first start begins with.
    void designedStateIsTheDefaultRecord() {
        // A dialog without handlers, so the controls still hold their designed values when they
        // are collected.
        TForm3 d;
        SettingsState state;
        // The two null arguments mean that only the dialog's own controls are there to collect
        // from.
        SettingsWidgets controls(d, nullptr, nullptr);
        // A result that tests false is the good case: the record is filled and can be compared.
        QVERIFY(!CollectSettings(state, controls));
        QVERIFY(state.Record == DefaultSettingsRecord());
        QCOMPARE(state.UserAgentText, std::string("Mozilla/2.0"));
    }

    // The sizes are the 343 x 330 of 120 ppi, scaled and rounded. For 72 ppi the width is 343 * 72
    // / 120 = 205.8, so 206, and the height 330 * 72 / 120 = 198; for 144 ppi 411.6 gives 412, and
    // 396.
    void clientAreaFitsTheButtons_data() {
        QTest::addColumn<int>("ppi");
        QTest::addColumn<QSize>("size");
        QTest::newRow("72") << 72 << QSize(206, 198);
        QTest::newRow("96") << 96 << QSize(274, 264);
        QTest::newRow("120") << 120 << QSize(343, 330);
        QTest::newRow("144") << 144 << QSize(412, 396);
    }
    // At every density the client area is the designed one, scaled: on the grabbed dialog the
    // strip below the buttons is no higher than the margin left of the pages, so no empty
    // strip is left below them.
    void clientAreaFitsTheButtons() {
        QFETCH(int, ppi);
        QFETCH(QSize, size);
        // The density has to be pinned before the dialog is built, as its size is tested against
        // that density.
        PixelsPerInchPin pin(ppi);
        TForm3 d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(d.size(), size);
        const QImage shot = d.grab().toImage();
        // Takes the pixel in the bottom row, next to the left edge, as the background colour. This
        // needs a corner where no control draws.
        const QColor background = shot.pixelColor(1, shot.height() - 1);
        // The lowest row, and the leftmost column, that hold anything but the background.
        auto plain = [&](int x0, int y0, int x1, int y1) {
            // All four bounds are inclusive, so one row is asked for with y0 equal to y1 and one
            // column with x0 equal to x1. A single pixel of another colour ends the search.
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    if (shot.pixelColor(x, y) != background) return false;
            return true;
        };
        // Counts plain rows from the bottom edge upwards. If, say, the image is 330 high and the
        // lowest drawn row is 321, rows 329 to 322 are plain and the count ends at 8. Both loops
        // rely on something being drawn, since nothing else stops them at the far edge.
        int below = 0;
        while (plain(0, shot.height() - 1 - below, shot.width() - 1, shot.height() - 1 - below))
            ++below;
        int left = 0;
        while (plain(left, 0, left, shot.height() - 1)) ++left;
        // Two pixels of tolerance are allowed over the left margin. The strip must also not be
        // empty, which would mean that something touches the lower edge.
        QVERIFY2(
            below > 0 && below <= left + 2,
            qPrintable(
                QStringLiteral("%1 px below the buttons, %2 px at the left").arg(below).arg(left)));
        // Proves that the strip was measured from the buttons and not from something lower.
        // bottom() is the last row inside the button, hence the + 1 to reach the first row below
        // it.
        QCOMPARE(d.Button1->geometry().bottom() + 1 + below, d.height());
    }

    // The stepping starts from the text in Edit1 and writes the result back there, so the field is
    // all that needs checking.
    void spinButtonsStopAt10And240() {
        TForm3 d;
        // From the designed 30 it takes 20 clicks to reach 10; the other 10 must change nothing.
        for (int i = 0; i < 30; ++i) QTest::mouseClick(d.UpDown1->DownButton, Qt::LeftButton);
        QCOMPARE(d.Edit1->text(), QStringLiteral("10"));
        // 230 steps lead from 10 to 240, and the remaining 70 push against the upper limit.
        for (int i = 0; i < 300; ++i) d.UpDown1->StepUp();
        QCOMPARE(d.Edit1->text(), QStringLiteral("240"));
        d.UpDown1->StepUp();
        QCOMPARE(d.Edit1->text(), QStringLiteral("240"));  // no wrap-around
        // A number typed into the field is where the next step starts.
        d.Edit1->setText(QStringLiteral("100"));
        QTest::mouseClick(d.UpDown1->UpButton, Qt::LeftButton);
        QCOMPARE(d.Edit1->text(), QStringLiteral("101"));
        // The arrow keys in the field step as the buttons do, one down from 101.
        QTest::keyClick(d.Edit1, Qt::Key_Down);
        QCOMPARE(d.Edit1->text(), QStringLiteral("100"));
        d.Edit1->setText(QStringLiteral("500"));
        // The typed 500 is first brought back to the maximum of 240 and then lowered by one, which
        // gives 239 and neither 499 nor 240.
        d.UpDown1->StepDown();
        QCOMPARE(d.Edit1->text(), QStringLiteral("239"));
        // The field itself is not corrected: any text can be typed.
        d.Edit1->setText(QStringLiteral("300"));
        QCOMPARE(d.Edit1->text(), QStringLiteral("300"));
    }

    // An edit of the address or of the port sets the tick anew, to whether the address holds any
    // text. The tick can be changed by hand in between, but lasts only until the next such edit.
    void proxyRule() {
        TForm3 d;
        QVERIFY(!d.chk_proxy->isChecked());
        QTest::keyClicks(d.edi_proxy, QStringLiteral("p"));
        QVERIFY(d.chk_proxy->isChecked());
        d.edi_proxy->clear();
        QVERIFY(!d.chk_proxy->isChecked());
        QTest::keyClicks(d.edi_proxy, QStringLiteral("proxy"));
        QVERIFY(d.chk_proxy->isChecked());
        // Unticks by hand while the address is still filled. The edit of the port that follows
        // brings the tick back, because the rule looks at the address again.
        d.chk_proxy->setChecked(false);
        QTest::keyClicks(d.ProxyPort, QStringLiteral("1"));  // only the address counts
        QVERIFY(d.chk_proxy->isChecked());
        d.edi_proxy->clear();
        // The opposite case: ticked by hand with an empty address, then unticked by the edit of
        // the port. It shows that the port's own text never counts as an address.
        d.chk_proxy->setChecked(true);
        d.ProxyPort->setText(QStringLiteral("3128"));
        QVERIFY(!d.chk_proxy->isChecked());
    }

    // With single results off, `strip` is ticked and locked; with them on it is free.
    void singleResultsRule() {
        TForm3 d;
        QTest::mouseClick(d.SingleResults, Qt::LeftButton);
        QVERIFY(d.SingleResults->isChecked());
        QVERIFY(d.strip->isEnabled());
        QVERIFY(d.strip->isChecked());  // freed, its tick unchanged
        // Unticks `strip` while it is free, so that switching single results off has something to
        // force. The tick must come back together with the lock.
        QTest::mouseClick(d.strip, Qt::LeftButton);
        QVERIFY(!d.strip->isChecked());
        QTest::mouseClick(d.SingleResults, Qt::LeftButton);
        QVERIFY(d.strip->isChecked());
        QVERIFY(!d.strip->isEnabled());
        // Set from code instead of by a click, and the rule runs all the same. `strip` is freed
        // but keeps the forced tick: the unticked state chosen earlier is not remembered.
        d.SingleResults->setChecked(true);
        QVERIFY(d.strip->isEnabled());
        QVERIFY(d.strip->isChecked());
    }

    // Esc cancels wherever the focus is, as "&Abbrechen" does: nothing is collected.
    void escapeCancelsFromEveryControl_data() {
        // The rows hold object names for findChild; the empty one stands for a dialog in which
        // nothing has the focus. A renamed control must be renamed here too, since the pointer
        // found is used without a check.
        QTest::addColumn<QString>("focus");
        QTest::newRow("apply button") << "Button1";
        QTest::newRow("no control") << "";
        QTest::newRow("browser field") << "Edit2";
        QTest::newRow("check box") << "storeResult";
        QTest::newRow("cancel button") << "Button3";
        QTest::newRow("time-out field") << "Edit1";
    }
    void escapeCancelsFromEveryControl() {
        QFETCH(QString, focus);
        const bool closes = true;
        TForm3 d;
        // Counts the calls of the collecting handler. The applying handler is left empty, so
        // showing the dialog has to work without one.
        int collected = 0;
        d.setSettingsHandlers({}, [&] { return ++collected > 0; });
        d.show();
        // A control receives the keyboard focus only when its window is active, so the wait has to
        // come before setFocus().
        QVERIFY(QTest::qWaitForWindowActive(&d));
        if (focus.isEmpty()) {
            if (QWidget* f = d.focusWidget()) f->clearFocus();
        } else {
            d.findChild<QWidget*>(focus)->setFocus();
        }
        QSignalSpy rejected(&d, &QDialog::rejected);
        QTest::keyClick(&d, Qt::Key_Escape);
        QCOMPARE(rejected.count(), closes ? 1 : 0);
        QCOMPARE(d.isVisible(), !closes);
        QCOMPARE(collected, 0);
    }

    void helpOpensContext130AndTheDialogStays() {
        // Ownership goes to SetHelpSystem, and `seen` stays behind to read the contexts asked for.
        // It must not be used after the help system is taken out again at the end.
        auto help = std::make_unique<MemoryHelp>();
        MemoryHelp* seen = help.get();
        SetHelpSystem(std::move(help));
        TForm3 d;
        d.show();
        QTest::mouseClick(d.Button2, Qt::LeftButton);
        // Compares the whole list, so a second request from the same click would fail as well.
        QCOMPARE(seen->shown, std::vector<int>{130});
        QVERIFY(d.isVisible());
        SetHelpSystem(nullptr);
    }

    // The picker offers *.exe (any case) and, here on Linux, every executable file.
    void browserPickerFilters() {
        QTemporaryDir dir;
        // Creates an empty file and sets the owner's executable bit on request. A QVERIFY in a
        // lambda leaves only the lambda; the failure is recorded, but the test goes on after the
        // call.
        auto touch = [&](const QString& name, bool executable) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            if (executable) f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        };
        // Neither .exe file gets the executable bit, and the first filter is expected to leave
        // both out, in either case of the suffix. What lets `firefox` through is its bit alone.
        touch(QStringLiteral("browser.exe"), false);
        touch(QStringLiteral("OTHER.EXE"), false);
        touch(QStringLiteral("firefox"), true);
        touch(QStringLiteral("notes.txt"), false);
        // The folder has to stay listed under both filters, or the user could not browse into it.
        QDir(dir.path()).mkdir(QStringLiteral("sub"));

        TForm3 d;
        QCOMPARE(TForm3::BrowserFilters(), (QStringList{QStringLiteral("Programme (*)"),
                                                        QStringLiteral("Alle Dateien (*)")}));
        // The picker is built but not executed, so its list can be examined without a modal loop.
        // The test deletes it itself at the end.
        QFileDialog* picker = d.MakeBrowserDialog();
        QCOMPARE(picker->nameFilters(), TForm3::BrowserFilters());
        // It opens on the programs.
        QCOMPARE(picker->selectedNameFilter(), QStringLiteral("Programme (*)"));
        picker->setDirectory(dir.path());
        // The filter is a proxy model laid over the file system model. What the user sees are the
        // rows of the proxy, while names and the folder test come from the source model, hence the
        // mapping in both directions below.
        auto* proxy = qobject_cast<QSortFilterProxyModel*>(picker->proxyModel());
        QVERIFY(proxy);
        auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
        QVERIFY(files);
        // Looks up the root index again on every call, because the model fills and filters its
        // rows while the test is waiting.
        auto shown = [&] {
            QStringList names;
            const QModelIndex root = proxy->mapFromSource(files->index(dir.path()));
            for (int r = 0; r < proxy->rowCount(root); ++r) {
                const QModelIndex i = proxy->mapToSource(proxy->index(r, 0, root));
                // Takes files and the folder `sub`; other folders are kept out of the names.
                if (!files->isDir(i) || files->fileName(i) == QLatin1String("sub"))
                    names << files->fileName(i);
            }
            // Sorting makes the result independent of the order in the view. It goes by character
            // code, so OTHER.EXE comes before browser.exe.
            names.sort();
            return names;
        };
        // QFileSystemModel reads folders in the background, so the list may be empty or incomplete
        // at first. QTRY_COMPARE asks again until it matches or the time is up.
        QTRY_COMPARE(shown(), (QStringList{"firefox", "sub"}));
        // The user picks the other filter in the dialog's list.
        auto* types = picker->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        // The object name is the one Qt gives the type list in its own widget-based dialog; a
        // native file dialog has no such child.
        QVERIFY(types);
        QTest::keyClick(types, Qt::Key_Down);
        QCOMPARE(picker->selectedNameFilter(), QStringLiteral("Alle Dateien (*)"));
        QTRY_COMPARE(shown(),
                     (QStringList{"OTHER.EXE", "browser.exe", "firefox", "notes.txt", "sub"}));
        QTest::keyClick(types, Qt::Key_Up);
        QTRY_COMPARE(shown(), (QStringList{"firefox", "sub"}));
        delete picker;
    }

    // Qt's own dialog and edit menu speak German, as the rest of the program does.
    void standardDialogsSpeakGerman() {
        TForm3 d;
        QStringList buttons;
        QString lookIn;
        // Must be armed before the click on SpeedButton1: that click returns only after the picker
        // has closed, so nothing written after it could answer the picker.
        OnNextModal<QFileDialog>(
            [&](QFileDialog* picker) {
                // Access-key marks are removed so that the plain words are compared. The action
                // appends to `buttons`, which is correct because reject() closes the picker in the
                // same pass and no second pass follows.
                for (QAbstractButton* b : picker->findChild<QDialogButtonBox*>()->buttons())
                    buttons << b->text().remove(QLatin1Char('&'));
                lookIn = picker->findChild<QLabel*>(QStringLiteral("lookInLabel"))->text();
                picker->reject();
            },
            &d);
        QTest::mouseClick(d.SpeedButton1, Qt::LeftButton);
        // The order of the buttons in a QDialogButtonBox depends on the platform's style, so they
        // are compared sorted.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{QStringLiteral("Abbrechen"), QStringLiteral("Öffnen")}));
        QCOMPARE(lookIn, QStringLiteral("Suchen in:"));

        // createStandardContextMenu() hands the menu to the caller, who has to delete it.
        std::unique_ptr<QMenu> menu(d.Edit2->createStandardContextMenu());
        QStringList items;
        // A menu text may carry its shortcut after a tab. "&Kopieren\tCtrl+C" is cut at the tab to
        // "&Kopieren" and then loses the mark, leaving "Kopieren".
        for (QAction* a : menu->actions())
            items << a->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
        QVERIFY2(items.contains(QStringLiteral("Kopieren")), qPrintable(items.join(',')));
        QVERIFY2(items.contains(QStringLiteral("Einfügen")), qPrintable(items.join(',')));
    }

    void browserPickerFillsOrLeavesEdit2() {
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("browser.exe"));
        QFile f(program);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));  // a program

        TForm3 d;
        // A text of its own in the field, so that a cancelled picker which cleared or replaced it
        // would be noticed.
        d.Edit2->setText(QStringLiteral("getippt"));
        OnNextModal<QFileDialog>([](QFileDialog* picker) { picker->reject(); }, &d);
        QTest::mouseClick(d.SpeedButton1, Qt::LeftButton);
        QCOMPARE(d.Edit2->text(), QStringLiteral("getippt"));

        OnNextModal<QFileDialog>(
            [&](QFileDialog* picker) {
                // Typed into the name field, as a user may: a selection in the list takes
                // only once the dialog has listed the folder, which depends on the pace.
                picker->setDirectory(dir.path());
                picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(program);
                // QFileDialog declares accept() protected, while in QDialog it is public, hence
                // the cast. The call is virtual and still runs the file dialog's version with its
                // checks. If that refuses and the picker stays open, OnNextModal repeats the whole
                // action, and setText() replaces the name rather than adding to it.
                static_cast<QDialog*>(picker)->accept();
            },
            &d);
        QTest::mouseClick(d.SpeedButton1, Qt::LeftButton);
        QCOMPARE(d.Edit2->text(), QDir::toNativeSeparators(program));
    }

    // Showing the dialog applies the record: the stored flags win over the rules, and the
    // stored search words replace the typed ones in the main window.
    void showingAppliesTheRecord() {
        DataDir data;
        data.writeEngines({"Alpha"});
        Windows w(data);
        // A reference to the live record: the values are written past AdoptSettings, so the
        // timeout in ActiveTimeout can become 90 only through the showing itself.
        SettingsRecord& r = w.form1->Settings.Record;
        r = DefaultSettingsRecord();
        r.SearchWords = "gespeichert";
        r.ProxyUrl = "proxy.local";
        // An address without the flag contradicts proxyRule: filling the field would tick the box.
        // The stored flag has to be applied after the texts for the box to end up unticked.
        r.UseProxy = false;
        r.ProxyPort = 0;
        // Both flags off is a state singleResultsRule does not allow by hand, as it would tick
        // `strip` again. Shown from a record, `strip` stays unticked but is locked.
        r.SingleResults = false;
        r.Strip = false;
        r.TimeoutSeconds = 90;
        r.ProxyPassword = "pw";
        r.UserAgentIndex = 200;  // beyond the list
        w.form1->Edit1->setText(QStringLiteral("getippt"));

        // Runs inside the dialog's modal loop, after the record has been applied, so it sees the
        // controls exactly as shown.
        OnNextModal<TForm3>([&](TForm3* d) {
            QCOMPARE(w.form1->Edit1->text(), QStringLiteral("gespeichert"));
            QCOMPARE(d->edi_proxy->text(), QStringLiteral("proxy.local"));
            QVERIFY(!d->chk_proxy->isChecked());
            QCOMPARE(d->ProxyPort->text(), QStringLiteral("0"));
            QVERIFY(!d->strip->isChecked());
            QVERIFY(!d->strip->isEnabled());
            QCOMPARE(d->Edit1->text(), QStringLiteral("90"));
            QCOMPARE(d->edt_pass->text(), QStringLiteral("pw"));
            QCOMPARE(d->UserAgent->currentIndex(), 0);
            QCOMPARE(w.form1->Settings.ActiveTimeout.load(), 90);
            d->Button1->click();
        });
        // The click blocks until the action has pressed "&Übernehmen", so the checks below see the
        // collected record.
        QTest::mouseClick(w.form1->OptionButton, Qt::LeftButton);
        QCOMPARE(w.form1->Settings.Record.ProxyPort, 0);
        // The index 200 was shown as entry 0, and collecting stores what is shown, so the bad
        // index is gone from the record afterwards.
        QCOMPARE(w.form1->Settings.Record.UserAgentIndex, 0);
        QCOMPARE(w.form1->Settings.UserAgentText, std::string("Mozilla/2.0"));
        QVERIFY(!w.form1->Settings.Record.UseProxy);
    }

    // The timeout is kept in 8 bits and the port in 16: 300 - 256 = 44 and 70000 - 65536 = 4464. A
    // leading $ marks a hexadecimal number, so $1E is 30 and $1F90 is 8080. Port 0 is a value like
    // others and not replaced by the default.
    void applyKeepsTheLowBitsOfNumbers_data() {
        QTest::addColumn<QString>("timeout");
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("portValue");
        QTest::newRow("300 and 70000") << "300"
                                       << "70000" << 44 << 4464;
        QTest::newRow("port 0") << "30"
                                << "0" << 30 << 0;
        QTest::newRow("hex") << "$1E"
                             << "$1F90" << 30 << 8080;
    }
    void applyKeepsTheLowBitsOfNumbers() {
        QFETCH(QString, timeout);
        QFETCH(QString, port);
        QFETCH(int, seconds);
        QFETCH(int, portValue);
        DataDir data;
        data.writeEngines({"Alpha"});
        Windows w(data);
        AdoptSettings(w.form1->Settings, DefaultSettingsRecord());
        OnNextModal<TForm3>([&](TForm3* d) {
            d->Edit1->setText(timeout);
            d->ProxyPort->setText(port);
            d->Button1->click();
        });
        // Runs the dialog directly instead of through OptionButton, to get at the result of
        // exec().
        QCOMPARE(w.form3->exec(), int(QDialog::Accepted));
        QCOMPARE(int(w.form1->Settings.Record.TimeoutSeconds), seconds);
        // The running timeout takes the shortened value too: 44 for a typed 300, the same as in
        // the record.
        QCOMPARE(int(w.form1->Settings.ActiveTimeout.load()), seconds);
        QCOMPARE(int(w.form1->Settings.Record.ProxyPort), portValue);
        // Shown again: the port as stored, 0 as "0".
        OnNextModal<TForm3>([&](TForm3* d) {
            QCOMPARE(d->ProxyPort->text(), QString::number(portValue));
            d->Button3->click();
        });
        w.form3->exec();
    }

    // A field that is no whole number: the message, and whatever asked does not go on.
    void notAnIntegerStopsApplySearchAndClosing() {
        DataDir data;
        data.writeEngines({"Alpha"});
        MemoryCredentials credentials;
        Windows w(data);
        AdoptSettings(w.form1->Settings, DefaultSettingsRecord());
        // Lives through the whole test and gathers the messages. It is cleared before each new
        // step, so that each comparison sees the messages of that step alone.
        ScriptedNotices script;

        // "&Übernehmen": the dialog stays open with its edits.
        bool stillOpen = false;
        // One pass has to do it all: apply, note that the dialog survived, then cancel. Without
        // the cancel the action would run again and bring a second message, and exec() would not
        // return.
        OnNextModal<TForm3>([&](TForm3* d) {
            d->Edit1->setText(QStringLiteral("abc"));
            // A valid edit beside the bad one. The record must stay without it, so a refused
            // collection leaves no trace of the other fields.
            d->edi_proxy->setText(QStringLiteral("later field"));
            d->Button1->click();
            stillOpen = d->isVisible() && d->Edit1->text() == QLatin1String("abc");
            d->Button3->click();
        });
        QCOMPARE(w.form3->exec(), int(QDialog::Rejected));
        QVERIFY(stillOpen);
        QCOMPARE(script.texts(), QStringList{QStringLiteral("'abc' is not a valid integer value")});
        QVERIFY(w.form1->Settings.Record.ProxyUrl.empty());
        QCOMPARE(w.form1->Settings.Record.TimeoutSeconds, 30);

        // The edits stay in the controls until the next showing; the search collects them.
        script.clear();
        // Words and a ticked engine are there, so the bad number remains as the thing that stops
        // the search. Engine numbers start at 1, which makes Alpha the first box.
        w.form1->Edit1->setText(QStringLiteral("Suche"));
        w.form1->EngineCheckBoxes[1]->setChecked(true);
        QTest::mouseClick(w.form1->Button3, Qt::LeftButton);
        QCOMPARE(script.texts(), QStringList{QStringLiteral("'abc' is not a valid integer value")});

        // The search does not start: the start controls stay as they were.
        script.clear();
        // Repairs the time-out and spoils the port, so the next message has to name the other
        // field. A blank inside the number makes it invalid.
        w.form3->Edit1->setText(QStringLiteral("30"));
        w.form3->ProxyPort->setText(QStringLiteral("80 80"));
        w.form1->Edit1->setText(QStringLiteral("Suche"));
        w.form1->EngineCheckBoxes[1]->setChecked(true);
        QTest::mouseClick(w.form1->Button3, Qt::LeftButton);
        QCOMPARE(script.texts(),
                 QStringList{QStringLiteral("'80 80' is not a valid integer value")});
        QVERIFY(w.form1->StartButton->isEnabled());
        QVERIFY(!w.form1->StopButton->isEnabled());

        // Closing: the window stays open and nothing is written.
        script.clear();
        // Tells a refused close from a carried-out one: the signal must not come while a field is
        // bad, and exactly once after it has been put right.
        QSignalSpy closing(w.form1.get(), &TForm1::closing);
        w.form1->show();
        QVERIFY(!w.form1->close());
        QVERIFY(w.form1->isVisible());
        QCOMPARE(closing.count(), 0);
        QCOMPARE(script.texts(),
                 QStringList{QStringLiteral("'80 80' is not a valid integer value")});
        // Neither the file nor a password may be left from the refused closing.
        QVERIFY(!FileExists(ZebPath(data)));
        QVERIFY(credentials.store->Secrets().empty());

        // Changing the port alone is enough for the same close to succeed, which shows that the
        // refusal before left the window usable.
        w.form3->ProxyPort->setText(QStringLiteral("8080"));
        QVERIFY(w.form1->close());
        QCOMPARE(closing.count(), 1);
        QVERIFY(FileExists(ZebPath(data)));
    }

    void cancelThenReopenShowsTheRecord() {
        DataDir data;
        data.writeEngines({"Alpha"});
        Windows w(data);
        // A separate copy, kept to compare the record with after cancelling. ErrorAuto and the
        // User-Agent index differ from the designed state, so a dialog that fell back to its
        // design would be caught.
        SettingsRecord r = DefaultSettingsRecord();
        r.BrowserPath = "/usr/bin/stored";
        r.ProxyUser = "gespeichert";
        r.ErrorAuto = false;
        r.UserAgentIndex = 12;
        AdoptSettings(w.form1->Settings, r);
        // Edits a text, a tick and a choice, so that each kind of control has to be refilled at
        // the next showing.
        OnNextModal<TForm3>([&](TForm3* d) {
            d->Edit2->setText(QStringLiteral("/edited"));
            d->edt_user->setText(QStringLiteral("edited"));
            d->ErrorAuto->setChecked(true);
            d->UserAgent->setCurrentIndex(3);
            d->PageControl1->setCurrentIndex(2);
            d->Button3->click();
        });
        QCOMPARE(w.form3->exec(), int(QDialog::Rejected));
        // Compares whole records: cancelling may not change even a field the dialog does not show.
        QVERIFY(w.form1->Settings.Record == r);

        // The same dialog object is shown again and still holds the edits, so the old values can
        // come only from applying the record.
        OnNextModal<TForm3>([&](TForm3* d) {
            QCOMPARE(d->Edit2->text(), QStringLiteral("/usr/bin/stored"));
            QCOMPARE(d->edt_user->text(), QStringLiteral("gespeichert"));
            QVERIFY(!d->ErrorAuto->isChecked());
            QCOMPARE(d->UserAgent->currentIndex(), 12);
            d->Button3->click();
        });
        w.form3->exec();
    }

    // A first start (no file or one of a wrong size): every named engine ticked, the hint
    // after the splash, and a proper file written at the end.
    void firstStart_data() {
        // -1 stands for no file at all. A proper file has 2216 bytes, so 2215 and 2217 miss it by
        // one on either side.
        QTest::addColumn<int>("size");
        QTest::newRow("no file") << -1;
        QTest::newRow("empty") << 0;
        QTest::newRow("2215 bytes") << 2215;
        QTest::newRow("2217 bytes") << 2217;
    }
    void firstStart() {
        QFETCH(int, size);
        DataDir data;
        // The empty second name leaves a gap: engines 1 and 3 exist, 2 does not.
        data.writeEngines({"Alpha", "", "Gamma"});
        // Filled with ones rather than zeros, so that content taken over from a file of the wrong
        // size would show as a deviation from the defaults.
        if (size >= 0)
            QVERIFY(WriteFile(ZebPath(data), std::string(static_cast<size_t>(size), '\x01')));
        MemoryCredentials credentials;
        FindlarkShell shell(ShellOptions(data));
        AppWindows& w = shell.windows();
        QVERIFY(w.Form3);

        bool hintSeen = false;
        QList<bool> ticks;
        // The ticks are noted while the hint is up, so they must have been set before it appears.
        // Box 4 lies beyond the three listed names and has to stay empty.
        OnNextModal<TForm5>([&](TForm5* hint) {
            hintSeen = true;
            for (int k = 1; k <= 4; ++k) ticks << w.Form1->EngineCheckBoxes[k]->isChecked();
            hint->Button2->click();
        });
        StartPastTheSplash(shell);
        QVERIFY(w.Form1->isVisible());
        // The hint comes up through the event loop and not within the start call, so the test has
        // to wait for it.
        QTRY_VERIFY(hintSeen);
        QCOMPARE(ticks, (QList<bool>{true, false, true, false}));
        QVERIFY(w.Form1->EngineTable[1].Selected);
        QVERIFY(!w.Form1->EngineTable[2].Selected);
        // A first start has its User-Agent text at once, whereas a start from a stored file has
        // none until the first collection, as storedFileRoundTrip shows.
        QCOMPARE(w.Form1->Settings.UserAgentText, std::string("Mozilla/2.0"));
        QCOMPARE(int(w.Form1->Settings.ActiveTimeout.load()), 30);
        // The wrong file is still there with its old size: the start does not repair it, the
        // closing below does.
        if (size >= 0)
            QCOMPARE(QFileInfo(QString::fromStdString(ZebPath(data))).size(), qint64(size));

        QVERIFY(w.Form1->close());
        SettingsRecord saved;
        QVERIFY(ReadSettingsFile(ZebPath(data), saved));
        // The defaults plus the two named engines must be all that is saved. The comparison covers
        // the whole record, so no byte of the old content may come through.
        SettingsRecord expected = DefaultSettingsRecord();
        expected.EngineSelected[1] = expected.EngineSelected[3] = true;
        QVERIFY(saved == expected);
    }

    // "Einstellungen sofort durchführen": the Options dialog over the hint, then both gone.
    void firstStartHintOpensTheOptions() {
        DataDir data;
        data.writeEngines({"Alpha"});
        MemoryCredentials credentials;
        FindlarkShell shell(ShellOptions(data));
        AppWindows& w = shell.windows();
        bool hintBehind = false;
        bool optionsShown = false;
        OnNextModal<TForm5>([&](TForm5* hint) {
            // Armed inside the action for the hint, right before the click that opens the Options
            // dialog over it. `hint` is captured by value because it is a parameter of the outer
            // lambda and a reference to it would end with that call.
            OnNextModal<TForm3>([&, hint](TForm3* d) {
                optionsShown = true;
                hintBehind = hint->isVisible();
                d->edi_proxy->setText(QStringLiteral("proxy.firststart"));
                d->Button1->click();
            });
            hint->Button1->click();
        });
        StartPastTheSplash(shell);
        QTRY_VERIFY(optionsShown);
        QVERIFY(hintBehind);
        // The hint closes only after the Options dialog has gone, so this is waited for and not
        // checked at once.
        QTRY_VERIFY(!w.Form5->isVisible());
        QVERIFY(!w.Form3->isVisible());
        QCOMPARE(w.Form1->Settings.Record.ProxyUrl, std::string("proxy.firststart"));
        // Nobody ticked the box: entering the address did it through proxyRule, and applying
        // collected the tick.
        QVERIFY(w.Form1->Settings.Record.UseProxy);
    }

    // A stored file: the engines it selects, the record in the dialog, the password from
    // the store; closing writes it back without the password.
    void storedFileRoundTrip() {
        DataDir data;
        data.writeEngines({"Alpha", "Beta"});
        SettingsRecord stored = DefaultSettingsRecord();
        // The record holds Windows-1252 bytes, where \xFC is the ü; the field in the window shows
        // it as Unicode.
        stored.SearchWords = "M\xFCnchen";
        stored.EngineSelected[2] = true;
        // Just two engines are listed. The flag for slot 5 must not tick a box, and closing, which
        // collects the boxes, drops it from the file.
        stored.EngineSelected[5] = true;  // no engine there
        stored.ProxyUrl = "proxy";
        stored.UseProxy = true;
        stored.BasicAuth = true;
        // Bytes the program has no control for. Given values of their own, they show at the end
        // whether the file is carried over or built anew.
        stored.Reserved1280[7] = 0x77;
        stored.Reserved2215 = 0x15;
        QVERIFY(WriteSettingsFile(ZebPath(data), stored));
        MemoryCredentials credentials;
        // The password is laid down under the unbound key and still found at the start. Closing
        // saves the new one under the key that ProxyPasswordKey makes from the record.
        credentials.store->Store(kUnboundProxyPasswordKey, kProxyPasswordLabel,
                                 "aus dem Schl\xFCsselbund");

        FindlarkShell shell(ShellOptions(data));
        AppWindows& w = shell.windows();
        // The spy has to exist before the start, or it could miss the signal.
        QSignalSpy activated(w.Form1, &TForm1::firstActivation);
        StartPastTheSplash(shell);
        QTRY_COMPARE(activated.count(), 1);
        QCOMPARE(w.Form1->Edit1->text(), QStringLiteral("München"));
        QVERIFY(!w.Form1->EngineCheckBoxes[1]->isChecked());
        QVERIFY(w.Form1->EngineCheckBoxes[2]->isChecked());
        QVERIFY(!w.Form1->EngineCheckBoxes[5]->isChecked());
        QCOMPARE(w.Form3->edt_pass->text(), QStringLiteral("aus dem Schlüsselbund"));
        QVERIFY(w.Form1->Settings.UserAgentText.empty());  // until the first collection

        // The dialog was never opened in this run; closing the main window collects its controls
        // all the same.
        w.Form3->edt_pass->setText(QStringLiteral("neu"));
        QVERIFY(w.Form1->close());
        const auto bytes = ReadFile(ZebPath(data));
        QVERIFY(bytes && bytes->size() == 2216);
        QCOMPARE(int((*bytes)[512]), 0);
        // Searches the whole file, so the password may not turn up in any field of it.
        QCOMPARE(bytes->find("neu"), std::string::npos);
        QCOMPARE(credentials.store->Secrets().at(ProxyPasswordKey(stored)), std::string("neu"));
        SettingsRecord back;
        QVERIFY(ReadSettingsFile(ZebPath(data), back));
        QCOMPARE(back.Reserved1280[7], uint8_t(0x77));
        QCOMPARE(back.Reserved2215, uint8_t(0x15));
        QVERIFY(back.EngineSelected[2] && !back.EngineSelected[5]);
    }

    // Closing the Options dialog does not read the file again.
    void theFileIsReadOnce() {
        DataDir data;
        data.writeEngines({"Alpha"});
        QVERIFY(WriteSettingsFile(ZebPath(data), DefaultSettingsRecord()));
        MemoryCredentials credentials;
        FindlarkShell shell(ShellOptions(data));
        AppWindows& w = shell.windows();
        QSignalSpy activated(w.Form1, &TForm1::firstActivation);
        StartPastTheSplash(shell);
        QTRY_COMPARE(activated.count(), 1);

        // Changes the file behind the running program. If anything read it again, these words
        // would turn up in the main window's field.
        SettingsRecord other = DefaultSettingsRecord();
        other.SearchWords = "from a second read";
        QVERIFY(WriteSettingsFile(ZebPath(data), other));
        OnNextModal<TForm3>([](TForm3* d) { d->Button3->click(); });
        QTest::mouseClick(w.Form1->OptionButton, Qt::LeftButton);
        // Gives the window another chance to be activated after the dialog. The short wait lets
        // the events arrive before the count is checked, since a signal that must not come cannot
        // be waited for.
        w.Form1->activateWindow();
        QTest::qWait(20);
        QCOMPARE(activated.count(), 1);
        QVERIFY(w.Form1->Edit1->text().isEmpty());
    }

    // "Suchmaschinen gleichzeitig abfragen" lives in a file of its own: ZEB.CFG keeps every
    // byte, whether the box was ever touched or not, and a folder where it never was gets no
    // file for it.
    void askAtOnceIsKeptBesideTheRecord() {
        DataDir data;
        data.writeEngines({"Alpha", "Beta"});
        SettingsRecord stored = DefaultSettingsRecord();
        stored.EngineSelected[2] = true;
        // Reserved bytes other than zero make the comparison of the files sensitive to a record
        // that is written back incompletely.
        stored.Reserved1280[3] = 0x33;
        stored.Reserved2055[1] = 0x55;
        QVERIFY(WriteSettingsFile(ZebPath(data), stored));
        // The bytes as first written are the measure for all three sessions below.
        const auto original = ReadFile(ZebPath(data));
        QVERIFY(original && original->size() == 2216);
        const std::string windowFile = data.path() + "/FENSTER.CFG";
        MemoryCredentials credentials;

        // One program run: start, let `during` act on the activated windows, close.
        auto session = [&](const std::function<void(AppWindows&)>& during) {
            // Every call builds a new shell and destroys it at the end, so a setting can pass from
            // one session to the next only through what was stored outside the windows.
            FindlarkShell::Options options;
            options.dataDirectory = data.path();
            FindlarkShell shell(options);
            AppWindows& w = shell.windows();
            QSignalSpy activated(w.Form1, &TForm1::firstActivation);
            shell.Start();
            // Calls the splash's timer handler three times by hand instead of waiting for the real
            // timer.
            for (int tick = 0; tick < 3; ++tick) w.StartupForm->Timer1Timer();
            QTRY_COMPARE(activated.count(), 1);
            during(w);
            QVERIFY(w.Form1->close());
        };

        // The session that never touches the box: ZEB.CFG is unchanged afterwards and no second
        // file has appeared.
        session([](AppWindows& w) { QVERIFY(!w.Form3->AskAtOnce->isChecked()); });
        QCOMPARE(ReadFile(ZebPath(data)), original);
        QVERIFY(!FileExists(windowFile));

        session([](AppWindows& w) {
            OnNextModal<TForm3>([](TForm3* d) {
                // A control on a page that is not in front is not visible, so the page has to be
                // changed before the check and the click.
                d->PageControl1->setCurrentWidget(d->TabSheet1);
                QVERIFY(d->AskAtOnce->isVisible());
                d->AskAtOnce->click();
                d->Button1->click();
            });
            QTest::mouseClick(w.Form1->OptionButton, Qt::LeftButton);
            // The setting has its place in WindowSettings and not in Settings.Record, which is why
            // ZEB.CFG can stay the same.
            QVERIFY(w.Form1->WindowSettings.AskAtOnce);
        });
        QCOMPARE(ReadFile(ZebPath(data)), original);
        // Compares the complete content, the CR LF at the end of the line included.
        QCOMPARE(ReadFile(windowFile), std::optional<std::string>("AskAtOnce=1\r\n"));

        // Read back at the next start; "Abbrechen" leaves it as it was.
        session([](AppWindows& w) {
            QVERIFY(w.Form3->AskAtOnce->isChecked());
            QVERIFY(w.Form1->WindowSettings.AskAtOnce);
            // Unticks the box and cancels. Setting and file must still say 1 after the session has
            // closed.
            OnNextModal<TForm3>([](TForm3* d) {
                d->AskAtOnce->click();
                d->Button3->click();
            });
            QTest::mouseClick(w.Form1->OptionButton, Qt::LeftButton);
            QVERIFY(w.Form1->WindowSettings.AskAtOnce);
        });
        QCOMPARE(ReadFile(ZebPath(data)), original);
        QCOMPARE(ReadFile(windowFile), std::optional<std::string>("AskAtOnce=1\r\n"));
    }

    // A file that cannot be written does not keep the program from ending.
    void unwritableFileStillCloses() {
        DataDir data;
        data.writeEngines({"Alpha"});
        MemoryCredentials credentials;
        // A folder in the file's place fails for every user; a read-only folder as well,
        // except for root.
        QVERIFY(QDir(data.qpath()).mkdir(QStringLiteral("ZEB.CFG")));
        // Comes after mkdir(), which needs the write permission taken away here.
        QFile::setPermissions(data.qpath(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        Windows w(data);
        QSignalSpy closing(w.form1.get(), &TForm1::closing);
        w.form1->show();
        ScriptedNotices notices;
        QVERIFY(w.form1->close());
        QCOMPARE(closing.count(), 1);
        // The user is told which file and why, and the program still ends.
        QCOMPARE(notices.texts(),
                 QStringList{FromCp1252("Die Einstellungen konnten nicht gespeichert werden: " +
                                        ZebPath(data) + ": Ist ein Verzeichnis")});
        // The permission is given back because entries of a read-only folder cannot be removed by
        // an ordinary user.
        QFile::setPermissions(
            data.qpath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The folder still stands in the file's place: the failed save did not remove or replace
        // it.
        QVERIFY(QFileInfo(QString::fromStdString(ZebPath(data))).isDir());
    }
};

// Supplies main() with a QApplication and runs the slots of the class. The generated moc code is
// included after the class because it needs the full definition, which exists in no header.
QTEST_MAIN(OptionsTest)
#include "tst_options.moc"
