// findlark-icons: writes the program icon, as the window draws it, as PNG files in the
// freedesktop icon theme layout: OUT/hicolor/NxN/apps/findlark.png.
//   findlark-icons OUT
// Needs no screen (the build runs it with QT_QPA_PLATFORM=offscreen).
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "gui/Glyphs.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: findlark-icons OUT\n", stderr);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString dir = QStringLiteral("hicolor/%1x%1/apps").arg(size);
        const QString path = out.filePath(dir + QStringLiteral("/findlark.png"));
        if (!out.mkpath(dir) || !findlark::gui::ProgramIcon(QSize(size, size)).save(path)) {
            std::fprintf(stderr, "findlark-icons: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
