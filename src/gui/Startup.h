#pragma once
// The splash window: shown first, for three ticks of a one-second timer, then it hides and
// shows the main window. It stays hidden until the program ends.
#include <QWidget>
#include <cstdint>

class QFrame;
class QLabel;
class QTimer;

namespace findlark::gui {

class TStartupForm : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kClientWidth = 491;  // not scaled with the screen
    static constexpr int kClientHeight = 99;
    static constexpr int kTicksShown = 3;

    explicit TStartupForm(QWidget* parent = nullptr);

    // The window shown on the last tick.
    void setMainWindow(QWidget* mainWindow) { mainWindow_ = mainWindow; }

    void Timer1Timer();
    uint16_t TickCount() const { return tickCount_; }

    QFrame* Panel1;
    QLabel* Image1;
    QTimer* Timer1;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* mainWindow_ = nullptr;
    uint16_t tickCount_ = 0;
};

}  // namespace findlark::gui
