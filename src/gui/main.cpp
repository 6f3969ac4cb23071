// findlark: the desktop front end. Options besides Qt's own:
//   --auto-close-notices  every message box closes by itself and is echoed to stderr
//                         (for unattended runs, e.g. tests of the start-up)
#include <QApplication>
#include <cstring>

#include "gui/Application.h"
#include "gui/ShowNotice.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--auto-close-notices") == 0)
            findlark::gui::SetAutoCloseNotices(true);
    }
    findlark::gui::InitApplication();
    findlark::gui::FindlarkShell shell;
    return shell.Run();
}
