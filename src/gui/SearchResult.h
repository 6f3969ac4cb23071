#pragma once
// The statistics dialog at the end of a search run that was not halted.
#include <QDialog>

class QLabel;
class QPushButton;

namespace findlark::gui {

class TResultForm : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kClientWidth = 248;  // at 120 pixels per inch
    static constexpr int kClientHeight = 179;
    static constexpr int kDesignedLeft = 240;  // screen place, not centred
    static constexpr int kDesignedTop = 220;

    explicit TResultForm(QWidget* parent = nullptr);

    void Button1Click();

    QLabel* NumEngines;
    QLabel* Label3;
    QLabel* Label1;
    QLabel* SearchTime;
    QLabel* Label4;
    QLabel* SearchSuccess;
    QLabel* Label5;
    QLabel* SearchError;
    QPushButton* Button1;
};

}  // namespace findlark::gui
