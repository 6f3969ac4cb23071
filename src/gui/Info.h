#pragma once
// The About box: program information, filled once at creation, shown modally.
#include <QDialog>

class QLabel;
class QPushButton;

namespace findlark::gui {

class TForm2 : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kClientWidth = 316;  // at 120 pixels per inch
    static constexpr int kClientHeight = 265;
    static constexpr int kDesignedLeft = 86;  // screen place, not centred
    static constexpr int kDesignedTop = 154;

    explicit TForm2(QWidget* parent = nullptr);

    static QString CopyrightLine();
    static QString LegalNotice();

    QLabel* Label1;
    QLabel* Image1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QPushButton* Button1;
};

}  // namespace findlark::gui
