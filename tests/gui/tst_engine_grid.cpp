// The engine check boxes: placement per screen density, captions, enabled state, the two
// tab buttons and the copy of the ticks into the engine table.
#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>
#include <memory>

#include "gui/DesignScale.h"
#include "gui/httpmain.h"
#include "gui_fixture.h"

using namespace findlark::gui;
using namespace findlark::test;

namespace {
// The pin lives until the return, so the whole constructor runs at the pinned density and nothing
// after the call does. Write ENGINES.CFG before calling this: the tests expect the captions to be
// there as soon as the form exists.
std::unique_ptr<TForm1> MakeForm(const DataDir& data, int ppi) {
    PixelsPerInchPin pin(ppi);
    return std::make_unique<TForm1>(nullptr, data.path());
}
}  // namespace

// Qt Test runs each private slot as a test, once per row where a slot with the suffix _data
// supplies rows. Each test makes its own directory and form, so their order does not matter.
class EngineGridTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { InitApplication(); }

    // The column step follows the density, 125 pixels at 120: 119 * 125 / 120 rounds to 124. The
    // rows do not scale. They have two fixed sets, 17 apart below 120 and 19 apart from 120 on, so
    // 119 and 120 sit on either side of the switch.
    void placement_data() {
        QTest::addColumn<int>("ppi");
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<QList<int>>("rows");
        QTest::newRow("96") << 96 << QList<int>{10, 110, 210} << QList<int>{2, 19, 36, 53, 70, 87};
        QTest::newRow("119") << 119 << QList<int>{10, 134, 258}
                             << QList<int>{2, 19, 36, 53, 70, 87};
        QTest::newRow("120") << 120 << QList<int>{10, 135, 260}
                             << QList<int>{7, 26, 45, 64, 83, 102};
        QTest::newRow("144") << 144 << QList<int>{10, 160, 310}
                             << QList<int>{7, 26, 45, 64, 83, 102};
    }
    void placement() {
        QFETCH(int, ppi);
        QFETCH(QList<int>, columns);
        QFETCH(QList<int>, rows);
        DataDir data;
        data.writeEngines(AllSlotNames());
        auto form = MakeForm(data, ppi);
        // The pin is gone by now, so this is the density the form kept from its construction.
        QCOMPARE(form->ScreenPixelsPerInch, ppi);

        QWidget* const sheets[] = {form->TabSheet1, form->TabSheet2, form->TabSheet3,
                                   form->TabSheet4};
        for (int k = 1; k <= 72; ++k) {
            QCheckBox* box = form->EngineCheckBoxes[k];
            QVERIFY(box);
            // Boxes count from 1 and fill a tab column by column, six to a column. Box 26 has
            // inTab 7, so it stands in column 1, row 1, and 25 / 18 puts it on the second sheet.
            const int inTab = (k - 1) % 18;
            QCOMPARE(box->parentWidget(), sheets[(k - 1) / 18]);
            QCOMPARE(box->pos(), QPoint(columns[inTab / 6], rows[inTab % 6]));
            // 110 wide, but no wider than a column, so a box ends where the next column begins.
            QCOMPARE(box->width(), std::min(110, columns[1] - columns[0]));
            // The window is not shown here, so isVisible would be false for every box; isVisibleTo
            // asks only whether the box itself is hidden within its sheet.
            QVERIFY(box->isVisibleTo(box->parentWidget()));
        }
        // Box 19 opens the second tab at the top left, like box 1 the first.
        QCOMPARE(form->EngineCheckBoxes[19]->parentWidget(), form->TabSheet2);
        QCOMPARE(form->EngineCheckBoxes[19]->pos(), form->EngineCheckBoxes[1]->pos());
        QCOMPARE(form->EngineCheckBoxes[18]->parentWidget(), form->TabSheet1);
    }

    // Below 120 pixels per inch the tab control grows by 4 x 5 after scaling.
    void pageControlSize_data() {
        QTest::addColumn<int>("ppi");
        QTest::addColumn<QRect>("geometry");
        // Edges are rounded, not sizes: top 84 becomes 67 and bottom 247 becomes 198, which gives
        // a height of 131, where 163 scaled alone would give 130.
        QTest::newRow("96") << 96 << QRect(120, 67, 298 + 4, 131 + 5);
        QTest::newRow("120") << 120 << QRect(150, 84, 373, 163);
    }
    void pageControlSize() {
        QFETCH(int, ppi);
        QFETCH(QRect, geometry);
        DataDir data;
        data.writeEngines({});
        auto form = MakeForm(data, ppi);
        QCOMPARE(form->PageControl1->geometry(), geometry);
    }

    void captionsAndEmptySlots() {
        DataDir data;
        // Slot 2 is a valid block without a name; the third name holds a Windows-1252 umlaut.
        data.writeEngines({"Alpha", "", "M\xFCller & Co", "  Padded  "});
        auto form = MakeForm(data, 120);
        QCOMPARE(form->EngineCheckBoxes[1]->text(), QStringLiteral("Alpha"));
        QCOMPARE(form->EngineCheckBoxes[3]->text(), QStringLiteral("Müller & Co"));
        QCOMPARE(form->EngineCheckBoxes[4]->text(), QStringLiteral("Padded"));
        for (const int k : {1, 3, 4}) QVERIFY(form->EngineCheckBoxes[k]->isEnabled());
        // Slot 2 has a block without a name and slots 5 to 72 have no block at all; both kinds
        // must look the same.
        for (int k = 1; k <= 72; ++k) {
            if (k == 1 || k == 3 || k == 4) continue;
            QCOMPARE(form->EngineCheckBoxes[k]->text(), QStringLiteral("(undefiniert)"));
            QVERIFY(!form->EngineCheckBoxes[k]->isEnabled());
            QVERIFY(!form->EngineCheckBoxes[k]->isChecked());
        }
    }

    void emptyFileTicksNothing() {
        DataDir data;
        data.writeRaw("");
        auto form = MakeForm(data, 96);
        for (int tab = 0; tab < 4; ++tab) {
            form->PageControl1->setCurrentIndex(tab);
            QTest::mouseClick(form->Button1, Qt::LeftButton);
        }
        for (int k = 1; k <= 72; ++k) {
            QCOMPARE(form->EngineCheckBoxes[k]->text(), QStringLiteral("(undefiniert)"));
            QVERIFY(!form->EngineCheckBoxes[k]->isEnabled());
            QVERIFY(!form->EngineCheckBoxes[k]->isChecked());
        }
        QCOMPARE(form->CountSelectedEngines(), 0);
    }

    // The two buttons touch the shown tab only, and never a disabled box.
    void tabButtonsActOnShownTabOnly() {
        DataDir data;
        auto names = AllSlotNames();
        // The vector counts from 0 and the slots from 1. Slot 60 is on the fourth tab, which holds
        // 55 to 72.
        names[60 - 1].clear();  // an empty slot on "Spezial"
        data.writeEngines(names);
        auto form = MakeForm(data, 120);
        // Box 60 must be unticked for this to hold, and every other box in the range ticked.
        auto ticked = [&](int from, int to) {
            for (int k = from; k <= to; ++k)
                if (form->EngineCheckBoxes[k]->isChecked() != (k != 60)) return false;
            return true;
        };
        auto unticked = [&](int from, int to) {
            for (int k = from; k <= to; ++k)
                if (form->EngineCheckBoxes[k]->isChecked()) return false;
            return true;
        };

        form->PageControl1->setCurrentIndex(3);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QVERIFY(ticked(55, 72));
        QVERIFY(unticked(1, 54));

        form->PageControl1->setCurrentIndex(0);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QVERIFY(ticked(1, 18));
        QVERIFY(unticked(19, 54));

        form->PageControl1->setCurrentIndex(3);
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QVERIFY(unticked(19, 72));
        QVERIFY(ticked(1, 18));
        QVERIFY(!form->EngineCheckBoxes[60]->isEnabled());
    }

    // The Selected flags are taken from the boxes when counted, not on every click.
    void countSelectedCopiesTicks() {
        DataDir data;
        data.writeEngines(AllSlotNames());
        auto form = MakeForm(data, 120);
        // The count has to clear this flag as well as set others, since box 7 is not ticked.
        form->EngineTable[7].Selected = true;  // stale from an earlier count
        form->EngineCheckBoxes[3]->setChecked(true);
        form->EngineCheckBoxes[5]->setChecked(true);
        form->EngineCheckBoxes[5]->setChecked(false);
        form->EngineCheckBoxes[72]->setChecked(true);
        QVERIFY(!form->EngineTable[3].Selected);

        QCOMPARE(form->CountSelectedEngines(), 2);
        for (int k = 1; k <= 72; ++k) QCOMPARE(form->EngineTable[k].Selected, k == 3 || k == 72);
    }
};

QTEST_MAIN(EngineGridTest)
#include "tst_engine_grid.moc"
