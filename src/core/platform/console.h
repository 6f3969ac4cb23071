#pragma once
// The terminal edge: arguments come in the terminal's encoding (the locale's on POSIX, the
// console's code page on Windows), the core speaks Windows-1252.
#include <cstdio>
#include <string>
#include <string_view>

namespace findlark {

// An argument in the terminal's encoding as Windows-1252: characters the code page lacks
// become "?"; bytes that do not decode stay as they are.
std::string FromTerminal(std::string_view text);
// A core text for the terminal: as it stands where the terminal speaks Latin-1 or
// Windows-1252, in the terminal's encoding otherwise; its control bytes shown as "?"
// (ShowControlBytes).
std::string ToTerminal(std::string_view text);
// A UTF-8 text for the terminal, as ToTerminal does for a core text.
std::string Utf8ToTerminal(std::string_view text);
bool IsTerminal(std::FILE* stream);

}  // namespace findlark
