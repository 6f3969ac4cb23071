/*
 * Lists the folders where installed files may lie and sets up a data folder with an engine file.
 * InstalledDirs gives the candidates in order of preference; PrepareDataDirectory and
 * PrintEngineFileHint both take the first one that holds the example. The former copies it into
 * the data folder, the latter only names it on standard error. Nothing is remembered between
 * calls: each looks at the file system afresh.
 */
#include "gui/DataHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>

#include "core/build_info.h"
#include "core/platform/file.h"
#include "core/text/lines.h"
#include "gui/QtText.h"

namespace findlark::gui {

QStringList InstalledDirs(const QString& name) {
    const QDir program(QCoreApplication::applicationDirPath());
    return {program.filePath(name),
            QDir::cleanPath(
                program.filePath(QString::fromUtf8(kShareFromProgram) + QLatin1Char('/') + name))};
}

QString MenuDataDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/findlark");
}

// An empty result also covers the case that no example was found. mkpath makes the parents with
// the usual mode and mkdir only the last folder with the narrow one: for "a/b/c", only c is closed
// to others. A single mkpath over the whole path would leave c with the usual mode too.
QString PrepareDataDirectory(const QString& dir, const QStringList& exampleDirs) {
    const QDir data(dir);
    // A folder made here holds the search history and the proxy user: the user's alone.
    // A folder that exists keeps the mode its owner gave it.
    if (!data.exists() && !(QDir().mkpath(QFileInfo(data.absolutePath()).path()) &&
                            QDir().mkdir(data.absolutePath(),
                                         QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))) {
        // The reason the failed mkdir left.
        return QStringLiteral("Der Ordner %1 konnte nicht angelegt werden: %2")
            .arg(QDir::toNativeSeparators(data.absolutePath()), FromCp1252(LastFileError()));
    }
    const QString target = data.filePath(kEngineFileName);
    // An engine file already there is never overwritten, so later starts keep the user's edits.
    if (QFile::exists(target)) return {};
    for (const QString& from : exampleDirs) {
        const QString example = QDir(from).filePath(kEngineFileName);
        if (!QFile::exists(example)) continue;
        FileFailure failure;
        const auto bytes = ReadFile(QFile::encodeName(example).toStdString(), &failure);
        // The first example found decides: if it cannot be read, the later folders are not tried.
        if (!bytes) return FromCp1252(failure.Message());
        if (const FileResult copied = WriteFile(QFile::encodeName(target).toStdString(), *bytes);
            !copied)
            return FromCp1252(copied.Failure().Message());
        // The user's copy is theirs to edit, whatever the installed example's mode.
        QFile::setPermissions(
            target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        return {};
    }
    return {};
}

void PrintEngineFileHint(const QString& dir, const QStringList& exampleDirs) {
    QString example;
    for (const QString& from : exampleDirs) {
        const QFileInfo file(QDir(from), kEngineFileName);
        if (file.isFile()) {
            example = QDir::toNativeSeparators(file.absoluteFilePath());
            break;
        }
    }
    // One arg() call fills both places in a single pass. With chained calls a folder named "a%2b"
    // would get the file name put into its own name.
    QString text = QStringLiteral("findlark: Im Ordner %1 gibt es keine %2.\n")
                       .arg(QDir::toNativeSeparators(dir), kEngineFileName);
    text += example.isEmpty() ? QStringLiteral("Eine Beispieldatei ist nicht installiert.\n")
                              : QStringLiteral(
                                    "Eine Beispieldatei liegt unter %1.\n"
                                    "\"findlark --menu\" oder \"findlark --data-dir ORDNER\" "
                                    "richtet einen Ordner mit ihr ein.\n")
                                    .arg(example);
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

}  // namespace findlark::gui
