// findlark: the desktop front end. Options besides Qt's own: see kUsage.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstring>

#include "core/build_info.h"
#include "gui/Application.h"
#include "gui/DataHome.h"
#include "gui/ShowNotice.h"

namespace {

// Turns the command line into a data directory and a notice mode, then runs the shell, whose
// result becomes the exit code. Two passes read the arguments: the first answers help and version,
// the second takes what Qt has left. A bad argument there prints the problem with the usage text
// and returns 2 before InitApplication.
constexpr const char* kUsage =
    "usage: findlark [--menu | --data-dir DIR] [--auto-close-notices] [Qt options]\n"
    "  --menu                work in $XDG_DATA_HOME/findlark (~/.local/share/findlark), as the "
    "menu starts it\n"
    "  --data-dir DIR        work in DIR instead of the working directory\n"
    "  --auto-close-notices  every message box closes by itself and is echoed to stderr\n"
    "  --help                show this help and exit\n"
    "  --version             show the version and exit\n";

int Usage(const char* problem) {
    std::fprintf(stderr, "findlark: %s\n%s", problem, kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Answered before Qt starts, so they work without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("findlark %s\n", findlark::kVersion);
            return 0;
        }
    }

    QApplication app(argc, argv);  // takes Qt's own options out of argv
    bool menu = false;
    QString dataDir;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--auto-close-notices") == 0) {
            findlark::gui::SetAutoCloseNotices(true);
        } else if (std::strcmp(a, "--menu") == 0) {
            menu = true;
        } else if (std::strcmp(a, "--data-dir") == 0) {
            // The next argument is taken as it stands, so "--data-dir --menu" names a directory
            // "--menu".
            if (i + 1 >= argc) return Usage("--data-dir needs a directory");
            dataDir = QFile::decodeName(argv[++i]);
        } else if (std::strncmp(a, "--data-dir=", 11) == 0) {
            // The prefix is 11 characters long: "--data-dir=/tmp/x" yields "/tmp/x".
            dataDir = QFile::decodeName(a + 11);
        } else {
            return Usage((std::string("unknown option ") + a).c_str());
        }
    }
    // A named directory wins over --menu in either order; an empty one counts as not given.
    if (menu && dataDir.isEmpty()) dataDir = findlark::gui::MenuDataDirectory();
    if (!dataDir.isEmpty()) dataDir = QDir(dataDir).absolutePath();

    findlark::gui::InitApplication();
    findlark::gui::FindlarkShell::Options options;
    // With no directory chosen, nothing is prepared and options.dataDirectory keeps its default.
    if (!dataDir.isEmpty()) {
        findlark::gui::PrepareDataDirectory(dataDir);
        options.dataDirectory = QFile::encodeName(dataDir).toStdString();
    }
    findlark::gui::FindlarkShell shell(options);
    return shell.Run();
}
