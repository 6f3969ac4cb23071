#pragma once
// Windows-1252 is the byte encoding of every text the core handles. These conversions are
// used only at the edges: the GUI (UTF-16) and the terminal (UTF-8).
#include <string>
#include <string_view>

namespace findlark {

// Every byte maps to one code point; the five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same number, so a round trip
// never loses a byte.
char32_t Cp1252ToCodePoint(unsigned char byte);
// The byte for a code point, or '?' when the code page has none.
char CodePointToCp1252(char32_t cp);

void AppendUtf8(std::string& out, char32_t cp);
std::string Cp1252ToUtf8(std::string_view text);
std::u16string Cp1252ToUtf16(std::string_view text);
// Characters the code page cannot hold become "?"; bytes that are not valid UTF-8 are taken
// as Windows-1252 as they stand.
std::string Utf8ToCp1252(std::string_view text);
std::string Utf16ToCp1252(std::u16string_view text);
// Every sequence is valid UTF-8; one that the end of the text cuts short counts as valid, so
// a body cut at its size limit is still recognised.
bool IsUtf8(std::string_view text);

}  // namespace findlark
