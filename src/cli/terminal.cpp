/*
 * Converts text between the program and the terminal, leaving file paths untouched and joining
 * search words.
 */
#include "cli/terminal.h"

namespace findlark::cli {

std::string ToTerminalKeeping(std::string_view text, std::string_view path) {
    // An empty path would match at position 0 without ever shortening the text, and the loop below
    // would not end.
    if (path.empty()) return ToTerminal(text);
    std::string out;
    for (size_t at; (at = text.find(path)) != std::string_view::npos;
         text.remove_prefix(at + path.size())) {
        out += ToTerminal(text.substr(0, at));
        out += path;
    }
    return out + ToTerminal(text);
}

std::string SearchTextFromTerminal(std::span<const std::string> words) {
    std::string text;
    for (const std::string& word : words) {
        if (!text.empty()) text += ' ';
        text += FromTerminal(word);
    }
    return text;
}

}  // namespace findlark::cli
