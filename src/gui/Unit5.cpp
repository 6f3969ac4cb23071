/*
 * A fixed-size modal dialog that lets the user open the settings now or leave them for later. The
 * constructor lays out the texts and the two buttons, and showEvent() centres the window. The
 * first button runs the callback given to setShowOptions() and then ends with Accepted; the
 * second, and through reject() also Escape and the close box, ends with Rejected.
 */
#include "gui/Unit5.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "gui/Application.h"
#include "gui/DesignScale.h"
#include "gui/PlainLabel.h"

namespace findlark::gui {

TForm5::TForm5(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("Form5"));
    const DesignScale s(ScreenPixelsPerInchNow());
    setFixedSize(s.size(kClientWidth, kClientHeight));
    setFont(s.font(kFontSansSerif, 13));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 213));
    setPalette(pal);
    setAutoFillBackground(true);

    auto label = [&](const char* name, const QString& text) { return MakeLabel(this, name, text); };

    Label1 = label("Label1", QStringLiteral("Willkommen als Benutzer der Findlark"));
    Label1->setFont(s.font(kFontArial, 20));
    s.placeAutoSized(Label1, 16, 12);

    Label2 =
        label("Label2",
              QStringLiteral(
                  "Bevor Sie das Programm nutzen können, müssen Sie eventuell einige Einstellungen "
                  "vornehmen. Dies betrifft vor allem die Benutzerinnen und Benutzer unter Ihnen, "
                  "deren Internetzugang über einen Proxy-Server führt."));
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    s.place(Label2, 16, 50, 410, 66);

    Label3 =
        label("Label3",
              QStringLiteral(
                  "Um die notwendigen Einstellungen sofort durchzuführen, klicken Sie in diesem "
                  "Dialogfeld auf die entsprechende Schaltfläche. Im Programm können Sie die "
                  "Einstellungen jederzeit ändern, indem Sie auf OPTIONEN klicken."));
    Label3->setWordWrap(true);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    s.place(Label3, 16, 120, 410, 66);

    // Both buttons stay auto-default, so Enter presses this one, the first, until the focus moves
    // to the other.
    Button1 = new QPushButton(QStringLiteral("Einstellungen sofort durchführen"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    s.place(Button1, 16, 198, 200, 27);
    Button2 = new QPushButton(QStringLiteral("Einstellungen später durchführen"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // 16 + 200 plus a gap of 10 gives the left edge 226; the button ends at 426, which leaves the
    // same margin of 16 in the 442 wide client area as on the left.
    s.place(Button2, 226, 198, 200, 27);
    connect(Button1, &QPushButton::clicked, this, &TForm5::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm5::Button2Click);

    setWindowTitle(kApplicationTitle + QStringLiteral(" - Starthinweis"));
}

void TForm5::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // frameGeometry() includes the title bar and borders, and move() takes the frame's corner,
        // so the window is centred as a whole.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TForm5::Button1Click() {
    // The hint stays, repainted, behind the Options dialog until that closes.
    repaint();
    // The callback has to block until the Options dialog is closed, or done() would take the hint
    // away at once. Without a callback the button just closes the hint.
    if (showOptions_) showOptions_();
    done(QDialog::Accepted);
}

// Calls done() directly: reject() is overridden to call this method, so going through it would
// recurse without end.
void TForm5::Button2Click() { done(QDialog::Rejected); }

}  // namespace findlark::gui
