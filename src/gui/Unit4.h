#pragma once
// The transfer error dialog: why an engine could not be asked, and whether to retry it, skip
// it or abort the run. Only its three buttons close it.
#include <QDialog>
#include <cstdint>

#include "core/run/search_run.h"

class QLabel;
class QPushButton;

namespace findlark::gui {

class TFehler : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kClientWidth = 317;  // at 120 pixels per inch
    static constexpr int kClientHeight = 149;

    explicit TFehler(QWidget* parent = nullptr);

    // Shows MessageFor(code) modally; returns ErrorChoice once a button closed the dialog.
    // The dialog has no line for a TLS reason; the terminal prints it.
    TransferChoice ShowTransferError(TransferErrorCode code);

    // A TransferChoice value (1 retry, 2 skip, 3 abort); kept from one showing to the next.
    int32_t ErrorChoice = 0;

    void Button1Click();
    void Button2Click();
    void Button3Click();

    QLabel* Label1;
    QLabel* Label2;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;

  public slots:
    // Esc and the window manager's close do nothing: there is no way out but the buttons.
    void reject() override {}

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void Choose(TransferChoice choice);
};

}  // namespace findlark::gui
