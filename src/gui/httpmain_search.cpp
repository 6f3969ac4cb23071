// The search run of the main window: started by StartButton, Button3 and Enter in Edit1.
#include <QLabel>
#include <QLineEdit>

#include "gui/ShowNotice.h"
#include "gui/httpmain.h"

namespace findlark::gui {

void TForm1::btn_doitClick() {
    if (Edit1->text().isEmpty()) {
        ShowNotice(QStringLiteral("Keine Suchworte angegeben!"));
        return;
    }
    if (CountSelectedEngines() == 0) {
        ShowNotice(QStringLiteral("Keine Suchmaschine ausgewählt!"));
        return;
    }
    RunSearch();
}

// The run itself, once the input is known to be complete: preparation, the engine loop,
// the merge, the archive and the statistics.
void TForm1::RunSearch() {
    Label5->setText(QStringLiteral("0"));
    // Settings that cannot be collected stop the search before it starts.
    if (!CollectSettings()) return;
}

void TForm1::StopButtonClick() {}

}  // namespace findlark::gui
