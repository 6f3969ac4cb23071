/*
 * Builds the fixed-size About box once in its constructor and leaves showing and closing to Qt.
 * Each control is created as a child of the dialog, so Qt deletes it along with the dialog, and is
 * placed from design coordinates scaled to the current screen. A click on the OK button runs
 * accept, which ends the modal showing.
 */
#include "gui/Info.h"

#include <QLabel>
#include <QPushButton>

#include "gui/Application.h"
#include "gui/DesignScale.h"
#include "gui/Glyphs.h"
#include "gui/PlainLabel.h"

namespace findlark::gui {

QString TForm2::CopyrightLine() {
    return QStringLiteral("Copyright © 2024 Die Findlark-Entwickler");
}

QString TForm2::LegalNotice() {
    return QStringLiteral(
        "Dieses Programm ist urheberrechtlich geschützt. Sie dürfen es frei nutzen und unverändert "
        "weitergeben. Für die Inhalte der Suchergebnisse sind allein die abgefragten Suchmaschinen "
        "verantwortlich.");
}

TForm2::TForm2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint) {
    setObjectName(QStringLiteral("Form2"));
    const DesignScale s(ScreenPixelsPerInchNow());
    setFixedSize(s.size(kClientWidth, kClientHeight));
    setFont(s.font(kFontSansSerif, 13));

    auto label = [&](const char* name) { return MakeLabel(this, name); };

    Label1 = label("Label1");
    Label1->setText(QStringLiteral("Programminformation"));
    Label1->setFont(s.font(kFontArial, 18, true));
    // Text and font are set before this call because the label is sized to them.
    s.placeAutoSized(Label1, 8, 8);

    Image1 = label("Image1");
    s.place(Image1, 8, 40, 38, 36);
    // The label is placed first because its scaled size decides the picture's; at 120 pixels per
    // inch that is 38 by 36, and the icon uses the smaller side.
    Image1->setPixmap(ProgramIcon(Image1->size()));

    Label2 = label("Label2");
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label2->setWordWrap(true);
    s.place(Label2, 4, 86, 309, 20);

    Label3 = label("Label3");
    Label3->setText(CopyrightLine());
    s.placeAutoSized(Label3, 8, 116);

    Label4 = label("Label4");
    Label4->setWordWrap(true);
    Label4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    s.place(Label4, 8, 140, 299, 80);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    s.place(Button1, 120, 228, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    // Filled once; nothing is computed when the box is shown.
    setWindowTitle(kApplicationTitle + QStringLiteral(" - Programminfo"));
    Label2->setText(kApplicationTitle);
    Label4->setText(LegalNotice());

    // These are screen coordinates and are not scaled with the pixels per inch.
    move(kDesignedLeft, kDesignedTop);
}

}  // namespace findlark::gui
