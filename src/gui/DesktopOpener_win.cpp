// QDesktopServices already goes through the shell on Windows: there is no other opener.
#include "gui/DesktopOpener.h"

namespace findlark::gui {

bool OpenWithDesktopOpener(const QUrl&) { return false; }

}  // namespace findlark::gui
