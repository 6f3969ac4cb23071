// findlark: the desktop front end. Options besides Qt's own: see kOptions.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/build_info.h"
#include "core/text/command_line.h"
#include "gui/Application.h"
#include "gui/DataHome.h"
#include "gui/QtText.h"
#include "gui/ShowNotice.h"

namespace {

// main's parser and the help text both read this table, so a new entry is accepted and listed at
// once, but does nothing until main asks for it by name.
constexpr std::array kOptions{
    findlark::CommandOption{"--menu", "",
                            "work in $XDG_DATA_HOME/findlark (~/.local/share/findlark), as the "
                            "menu starts it"},
    findlark::CommandOption{"--data-dir", "DIR", "work in DIR instead of the working directory"},
    findlark::CommandOption{"--auto-close-notices", "",
                            "every message box closes by itself and is echoed to stderr"},
    findlark::CommandOption{"--help", "", "show this help and exit"},
    findlark::CommandOption{"--version", "", "show the version and exit"},
};

std::string Usage() {
    return "usage: findlark [--menu | --data-dir DIR] [--auto-close-notices] [Qt options]\n" +
           findlark::OptionHelp(kOptions, 22);
}

}  // namespace

// Returns 0 after help or version, 2 for a command line it can't accept, and otherwise whatever
// the shell's Run returns.
int main(int argc, char** argv) {
    // Answered before Qt starts, so they work without a display.
    for (int i = 1; i < argc; ++i) {
        // The scan ignores position, so "--data-dir --help" prints the help too. The short -h is
        // matched only here and has no entry in kOptions.
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(Usage().c_str(), stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("findlark %s\n", findlark::kVersion);
            return 0;
        }
    }

    QApplication app(argc, argv);  // takes Qt's own options out of argv
    // Must follow the QApplication constructor, which shrinks argc and argv: from "-style fusion
    // --menu" only "--menu" is left to parse.
    const findlark::CommandLine line =
        findlark::ParseCommandLine(kOptions, std::vector<std::string>(argv + 1, argv + argc));
    // Stray words are refused as well: a leftover operand "foo" gives "unknown option foo". A
    // parser error takes precedence over operands.
    if (!line.error.empty() || !line.operands.empty()) {
        const std::string problem =
            line.error.empty() ? "unknown option " + line.operands.front() : line.error;
        std::fprintf(stderr, "findlark: %s\n%s", problem.c_str(), Usage().c_str());
        return 2;
    }
    if (line.Has("--auto-close-notices")) findlark::gui::SetAutoCloseNotices(true);
    const bool menu = line.Has("--menu");
    QString dataDir = QFile::decodeName(line.Value("--data-dir").c_str());
    // An explicit --data-dir wins over --menu.
    if (menu && dataDir.isEmpty()) dataDir = findlark::gui::MenuDataDirectory();
    // An empty path has to stay empty, because QDir would turn it into the working directory and
    // the branch for a chosen folder would run below.
    if (!dataDir.isEmpty()) dataDir = QDir(dataDir).absolutePath();

    findlark::gui::InitApplication();
    findlark::gui::FindlarkShell::Options options;
    if (!dataDir.isEmpty()) {
        // A chosen folder that still has no engines says which it is, and why.
        QString note = QStringLiteral("Ordner: ") + QDir::toNativeSeparators(dataDir);
        // A problem here doesn't end the program; it becomes the note's second line and the shell
        // still starts.
        if (const QString problem = findlark::gui::PrepareDataDirectory(dataDir);
            !problem.isEmpty())
            note += QLatin1Char('\n') + problem;
        options.dataDirectory = QFile::encodeName(dataDir).toStdString();
        options.missingFileNote = findlark::gui::ToCp1252(note);
    } else if (!QFile::exists(findlark::gui::kEngineFileName)) {
        // Started in a folder without engines: the terminal learns how to get some.
        findlark::gui::PrintEngineFileHint(QDir::currentPath());
    }
    findlark::gui::FindlarkShell shell(options);
    return shell.Run();
}
