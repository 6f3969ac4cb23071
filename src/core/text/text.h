#pragma once
// Small text rules shared by every unit: texts are Windows-1252 bytes, upper-casing touches
// only a to z, trimming removes characters of code 32 or lower.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/platform/file.h"

namespace findlark {

std::string UpperAscii(std::string_view text);
// Inline: page processing calls it for every byte.
inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

inline bool IsTrimmable(char c) { return static_cast<unsigned char>(c) <= 32; }
// Control bytes of a remote text could drive a terminal (its title, the screen, the
// clipboard through OSC 52): each is shown as "?", DEL too. Tabs stay, and so do the line
// feeds of our own multi-line messages (a line of an answer holds none).
std::string ShowControlBytes(std::string_view text);

// `text` for a page: "<", ">", "&" and the double quote as character references.
std::string EscapeHtml(std::string_view text);

std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
std::string Trim(std::string_view text);

// A short string of capacity n: longer values are cut without notice.
inline std::string CutTo(std::string_view text, size_t n) { return std::string(text.substr(0, n)); }

inline bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}
inline bool BeginsWith(std::string_view text, std::string_view part) {
    return text.substr(0, part.size()) == part;
}

// The bare file name of a path (the text after its last separator).
std::string BareFileName(std::string_view path);

// A file of the data directory; the directory may or may not end with a separator.
// `dir` ending in a path separator, as the data directory always does; empty stays empty.
std::string WithTrailingSeparator(std::string_view dir);
std::string DataFilePath(std::string_view dataDirectory, std::string_view fileName);

}  // namespace findlark
