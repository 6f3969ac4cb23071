#include "gui/DataHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/build_info.h"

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

void PrepareDataDirectory(const QString& dir, const QStringList& exampleDirs) {
    const QDir data(dir);
    // A folder made here holds the search history and the proxy user: the user's alone.
    // A folder that exists keeps the mode its owner gave it.
    if (!data.exists() && !(QDir().mkpath(QFileInfo(data.absolutePath()).path()) &&
                            QDir().mkdir(data.absolutePath(),
                                         QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))) {
        return;
    }
    const QString target = data.filePath(kEngineFileName);
    if (QFile::exists(target)) return;
    for (const QString& from : exampleDirs) {
        const QString example = QDir(from).filePath(kEngineFileName);
        if (!QFile::exists(example)) continue;
        if (QFile::copy(example, target)) {
            // The installed example is read-only; the user's copy is theirs to edit.
            QFile::setPermissions(
                target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
        return;
    }
}

}  // namespace findlark::gui
