/*
 * Builds a small fixed-size dialog with the figures of a search run and an OK button. The
 * constructor lays out captions and value labels in design measures, which DesignScale turns into
 * screen pixels. Nothing here computes a figure: the value labels are public, start empty or at
 * "0", and are filled from outside.
 */
#include "gui/SearchResult.h"

#include <QLabel>
#include <QPushButton>

#include "gui/DesignScale.h"
#include "gui/PlainLabel.h"

namespace findlark::gui {

TResultForm::TResultForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("ResultForm"));
    setWindowTitle(QStringLiteral("Suche erfolgreich beendet"));
    const DesignScale s(ScreenPixelsPerInchNow());
    setFixedSize(s.size(kClientWidth, kClientHeight));
    setFont(s.font(kFontSansSerif, 13));

    auto label = [&](const char* name, const QString& text, int left, int top) {
        QLabel* l = MakeLabel(this, name, text);
        s.placeAutoSized(l, left, top);
        return l;
    };
    const QFont bold = s.font(kFontArial, 15, true);
    NumEngines = label("NumEngines", QStringLiteral("0"), 20, 18);
    NumEngines->setFont(bold);
    Label3 = label("Label3", QStringLiteral("Suchmaschinen abgefragt:"), 40, 18);
    Label3->setFont(bold);
    Label1 = label("Label1", QStringLiteral("Benötigte Zeit:"), 20, 48);
    SearchTime = label("SearchTime", QString(), 150, 48);
    Label4 = label("Label4", QStringLiteral("Abfrage erfolgreich:"), 20, 72);
    SearchSuccess = label("SearchSuccess", QString(), 150, 72);
    Label5 = label("Label5", QStringLiteral("Fehler bei Abfrage:"), 20, 96);
    SearchError = label("SearchError", QString(), 150, 96);
    // Both labels got their bold font after being placed, so they are measured again; at the size
    // for the dialog's font the wider text could be cut off.
    for (QLabel* l : {NumEngines, Label3}) l->adjustSize();

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    s.place(Button1, 87, 142, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &TResultForm::Button1Click);

    // Plain screen pixels: unlike the measures above, 240 and 220 do not go through DesignScale.
    move(kDesignedLeft, kDesignedTop);
}

void TResultForm::Button1Click() { accept(); }

}  // namespace findlark::gui
