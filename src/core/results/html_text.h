#pragma once
// What a reader sees of a piece of a hit line: its tags dropped and its character references
// put in, as UTF-8 (a reference may name a character Windows-1252 lacks).
#include <string>
#include <string_view>

namespace findlark {

// `html` is Windows-1252; "&amp;", "&auml;", "&#228;" and "&#xE4;" become their characters, a
// reference that names none stays as it stands; C1 controls become "?".
std::string HtmlTextToUtf8(std::string_view html);

}  // namespace findlark
