#pragma once
// Where the program works and where its installed files are. Started from a terminal it
// works in the working directory; started from the desktop menu (--menu) in the user's data
// folder; --data-dir chooses any folder. A chosen folder is made on first start and gets the
// example engine file, so a new user has engines to start with.
#include <QString>
#include <QStringList>

namespace findlark::gui {

inline const QString kEngineFileName = QStringLiteral("ENGINES.CFG");

// The folders that may hold the installed file or folder `name`: beside the program (a build
// that was never installed), then the installed data folder.
QStringList InstalledDirs(const QString& name);

// The user's data folder and in it "findlark": $XDG_DATA_HOME/findlark (~/.local/share/findlark
// without it) on Linux, %LOCALAPPDATA%\findlark on Windows.
QString MenuDataDirectory();

// Makes `dir` if needed and copies the example engine file into it when it holds no engine
// file. Without an example nothing is copied, and the start-up reports the missing file.
// Gives what failed, with the path and the system's reason, or nothing.
QString PrepareDataDirectory(
    const QString& dir, const QStringList& exampleDirs = InstalledDirs(QStringLiteral("examples")));

// For a start in a folder without an engine file: tells on standard error where the example
// file is and that --menu or --data-dir sets up a folder with it.
void PrintEngineFileHint(
    const QString& dir, const QStringList& exampleDirs = InstalledDirs(QStringLiteral("examples")));

}  // namespace findlark::gui
