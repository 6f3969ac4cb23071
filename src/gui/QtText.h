#pragma once
// The core keeps texts as Windows-1252 bytes; widgets hold UTF-16. These two meet here only.
#include <QString>
#include <string>
#include <string_view>

#include "core/text/cp1252.h"

namespace findlark::gui {

inline QString FromCp1252(std::string_view text) {
    return QString::fromStdU16String(Cp1252ToUtf16(text));
}

inline std::string ToCp1252(const QString& text) { return Utf16ToCp1252(text.toStdU16String()); }

}  // namespace findlark::gui
