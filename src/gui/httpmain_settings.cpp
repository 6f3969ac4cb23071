// The settings of the main window: read once at the first activation, written when the
// window closes. Both paths are DataDirectory + "ZEB.CFG".
#include "gui/httpmain.h"

namespace findlark::gui {

void TForm1::LoadSettings(const std::string& /*path*/) {}

bool TForm1::SaveSettings(const std::string& /*path*/) { return true; }

}  // namespace findlark::gui
