// Platforms without desktop services of their own (offscreen, bare X servers) still have the
// freedesktop opener.
#include <QProcess>

#include "gui/DesktopOpener.h"

namespace findlark::gui {

bool OpenWithDesktopOpener(const QUrl& url) {
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

}  // namespace findlark::gui
