#pragma once
// The terminal edge: arguments come in the locale's encoding, the core speaks Windows-1252.
#include <string>
#include <string_view>

namespace findlark::cli {

// An argument in the locale's encoding as Windows-1252: under a UTF-8 locale it is decoded
// (characters the code page lacks become "?"); bytes that do not decode stay as they are.
std::string FromTerminal(std::string_view text);
// A core text for the terminal: as it stands under a Latin-1 or Windows-1252 locale,
// UTF-8 otherwise.
std::string ToTerminal(std::string_view text);
// The same, but every occurrence of `path` stays the bytes it is: a file path names a file
// whatever the locale says, so it is printed as the file system holds it.
std::string ToTerminalKeeping(std::string_view text, std::string_view path);

}  // namespace findlark::cli
