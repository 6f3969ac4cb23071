#pragma once
// The first-start hint: shown modally when there are no settings yet, offering to open the
// Options dialog at once.
#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

namespace findlark::gui {

class TForm5 : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kClientWidth = 442;  // at 120 pixels per inch
    static constexpr int kClientHeight = 237;

    explicit TForm5(QWidget* parent = nullptr);

    // What "Einstellungen sofort durchführen" opens (the Options dialog, modally).
    void setShowOptions(std::function<void()> showOptions) {
        showOptions_ = std::move(showOptions);
    }

    void Button1Click();
    void Button2Click();

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QPushButton* Button1;
    QPushButton* Button2;

  public slots:
    // Esc and the close box do what "Einstellungen später durchführen" does.
    void reject() override { Button2Click(); }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::function<void()> showOptions_;
};

}  // namespace findlark::gui
