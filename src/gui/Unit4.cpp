/*
 * A modal question that holds up its caller until one of three buttons is pressed.
 * ShowTransferError() fills in the message and blocks in exec(); each button handler goes through
 * Choose(), which stores the answer in ErrorChoice and ends exec(), and the stored value is then
 * returned. Escape and window closing are swallowed, so the caller never gets an answer that
 * nobody gave.
 */
#include "gui/Unit4.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "core/run/run_texts.h"
#include "gui/DesignScale.h"
#include "gui/PlainLabel.h"
#include "gui/QtText.h"

namespace findlark::gui {

TFehler::TFehler(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("Fehler"));
    setWindowTitle(QStringLiteral("Fehlermeldung"));
    const DesignScale s(ScreenPixelsPerInchNow());
    setFixedSize(s.size(kClientWidth, kClientHeight));
    setFont(s.font(kFontSansSerif, 13));

    Label1 = new QLabel(QStringLiteral("Fehler !"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(s.font(kFontSansSerif, 20, true));
    QPalette red = Label1->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label1->setPalette(red);
    s.placeAutoSized(Label1, 26, 16);

    Label2 = MakeLabel(this, "Label2");
    s.place(Label2, 27, 61, kClientWidth - 27 - 8, 20);

    auto button = [&](const char* name, const QString& caption, int left, int width) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a dialog are auto-default, so Enter would press one of them; with that
        // off, a stray Enter does not answer the question.
        b->setAutoDefault(false);
        s.place(b, left, 110, width, 25);
        return b;
    };
    Button1 = button("Button1", QStringLiteral("Wiederholen"), 20, 91);
    Button2 = button("Button2", QStringLiteral("Überspringen"), 120, 91);
    Button3 = button("Button3", QStringLiteral("Abbrechen"), 220, 85);
    connect(Button1, &QPushButton::clicked, this, &TFehler::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFehler::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TFehler::Button3Click);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // rect() is the client area, so the title bar is not counted in. For 317 by 149 pixels its
        // centre is (158, 74); with the screen's centre at (959, 539) the dialog moves to (801,
        // 465).
        move(screen->availableGeometry().center() - rect().center());
    }
}

TransferChoice TFehler::ShowTransferError(TransferErrorCode code) {
    Label2->setText(FromCp1252(MessageFor(code)));
    exec();
    // The result of exec() can be dropped: Choose() stored the same number before it ended the
    // loop.
    return static_cast<TransferChoice>(ErrorChoice);
}

void TFehler::Choose(TransferChoice choice) {
    ErrorChoice = static_cast<int32_t>(choice);
    done(ErrorChoice);
}

void TFehler::Button1Click() { Choose(TransferChoice::Retry); }
void TFehler::Button2Click() { Choose(TransferChoice::Skip); }
void TFehler::Button3Click() { Choose(TransferChoice::Abort); }

void TFehler::closeEvent(QCloseEvent* event) {
    // done() hides the dialog without a close event; any other close is refused.
    event->ignore();
}

}  // namespace findlark::gui
