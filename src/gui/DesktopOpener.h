#pragma once
// The desktop's own opener for a page, where QDesktopServices has none to call.
#include <QUrl>

namespace findlark::gui {

// True when the opener was started.
bool OpenWithDesktopOpener(const QUrl& url);

}  // namespace findlark::gui
