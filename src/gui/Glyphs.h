#pragma once
// The program's pictures, painted at run time: tool-bar glyphs, the logo and the icon.
#include <QIcon>
#include <QPixmap>

namespace findlark::gui {

enum class Glyph { Start, Stop, Options, About, Help, End };

QIcon ToolGlyph(Glyph glyph, int size);
// The word mark with a magnifier, drawn to fill `size`.
QPixmap LogoPixmap(QSize size);
// The small program picture of the About box and the window icon.
QPixmap ProgramIcon(QSize size);

}  // namespace findlark::gui
