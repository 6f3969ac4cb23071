#pragma once
// The terminal edge (FromTerminal and ToTerminal come from the platform layer).
#include <span>
#include <string>
#include <string_view>

#include "core/platform/console.h"

namespace findlark::cli {

// ToTerminal, but every occurrence of `path` stays the bytes it is: a file path names a file
// whatever the locale says, so it is printed as the file system holds it.
std::string ToTerminalKeeping(std::string_view text, std::string_view path);

// The search words of the command line as one text, decoded, one blank between two words.
std::string SearchTextFromTerminal(std::span<const std::string> words);

}  // namespace findlark::cli
