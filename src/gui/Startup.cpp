/*
 * Shows a splash window and hands over to the main window after a few timer ticks. Each showing
 * centres the splash on the primary screen, sets the tick count to zero and starts the timer. The
 * last tick hides the splash, stops the timer and shows the window given to setMainWindow, so
 * stopping Timer1 from outside holds that window back.
 */
#include "gui/Startup.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include "gui/Application.h"
#include "gui/Glyphs.h"

namespace findlark::gui {

// Image1 takes Panel1 as its parent, so Panel1 must stay declared before it in the class: members
// are initialised in order of declaration.
TStartupForm::TStartupForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      Panel1(new QFrame(this)),
      Image1(new QLabel(Panel1)),
      Timer1(new QTimer(this)) {
    setObjectName(QStringLiteral("StartupForm"));
    setWindowTitle(kApplicationTitle);
    setFixedSize(kClientWidth, kClientHeight);

    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(2);
    Panel1->setGeometry(0, 0, kClientWidth, kClientHeight);
    Panel1->setAutoFillBackground(true);
    QPalette pal = Panel1->palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    Panel1->setPalette(pal);

    Image1->setObjectName(QStringLiteral("Image1"));
    const QSize logo(400, 80);
    Image1->setPixmap(LogoPixmap(logo));
    // Centres the logo in the panel: (491 - 400) / 2 = 45 from the left, (99 - 80) / 2 = 9 from
    // the top.
    Image1->setGeometry((kClientWidth - logo.width()) / 2, (kClientHeight - logo.height()) / 2,
                        logo.width(), logo.height());

    // Runs only while the splash is up: a notice shown while the windows are being created
    // must not let the main window appear before it is complete.
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TStartupForm::Timer1Timer);
}

void TStartupForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    tickCount_ = 0;
    Timer1->start();
}

void TStartupForm::Timer1Timer() {
    ++tickCount_;
    // Ticks 1 and 2 return here; the third, about three seconds after the showing, goes on.
    if (tickCount_ < kTicksShown) return;
    hide();
    Timer1->stop();
    if (mainWindow_) mainWindow_->show();
}

}  // namespace findlark::gui
