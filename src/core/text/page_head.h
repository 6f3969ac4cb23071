#pragma once
// The head of every HTML page Findlark writes, right after "<HTML>": the page says it is
// Windows-1252, so no browser guesses its encoding, and lets no script run, since it holds
// HTML taken from engines and is opened as a local file.
#include <array>
#include <string_view>

namespace findlark {

inline constexpr std::array<std::string_view, 4> kPageHead = {
    "<HEAD>",
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">",
    "<META HTTP-EQUIV=\"Content-Security-Policy\" CONTENT=\"script-src 'none'\">",
    "</HEAD>",
};

}  // namespace findlark
