/*
 * Parses the option text of an engine definition into EngineOptions. ReadEngineOptions takes one
 * option after another from the front of the text through NextOption, splits it into key and value
 * and sets the matching field. It stops at the first error and returns a German message that
 * quotes the offending part; options read before it stay set. A repeated key overwrites the
 * earlier value.
 */
#include "core/engines/engine_options.h"

namespace findlark {

namespace {

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The next option of `text` up to a ";" outside quotes; `text` is left behind it.
std::string_view NextOption(std::string_view& text) {
    char quote = 0;
    size_t i = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // Inside quotes the other quote character is plain text. An unclosed quote runs to the
        // end, taking later semicolons with it.
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';') {
            break;
        }
    }
    const std::string_view option = text.substr(0, i);
    // Skips the semicolon too; without one the text becomes empty, which ends the caller's loop.
    text.remove_prefix(i < text.size() ? i + 1 : i);
    return TrimBlanks(option);
}

std::string Quoted(std::string_view s) { return std::string("\"").append(s).append("\""); }

}  // namespace

std::string ReadEngineOptions(std::string_view text, EngineOptions& options, bool* more) {
    if (more != nullptr) *more = false;
    while (!text.empty()) {
        const std::string_view option = NextOption(text);
        if (option.empty()) continue;
        if (more != nullptr && option == "+" && TrimBlanks(text).empty()) {
            *more = true;
            break;
        }
        // The first "=" splits, so a value may hold more: r=//a[@id="x"] gives key r and value
        // //a[@id="x"].
        const size_t eq = option.find('=');
        if (eq == std::string_view::npos) return "Option ohne \"=\": " + Quoted(option);
        const std::string_view key = TrimBlanks(option.substr(0, eq));
        const std::string value(TrimBlanks(option.substr(eq + 1)));
        if (key == "q") {
            if (value == "form")
                options.Query = QueryEncoding::Form;
            else if (value == "plain")
                options.Query = QueryEncoding::Plain;
            else
                return "q= erwartet form oder plain, nicht " + Quoted(value);
        } else if (key == "cs") {
            options.Charset = value;
        } else if (key == "r") {
            options.Selectors.Results = value;
        } else if (key == "l") {
            options.Selectors.Link = value;
        } else if (key == "t") {
            options.Selectors.Title = value;
        } else if (key == "s") {
            options.Selectors.Snippet = value;
        } else {
            return "unbekannte Option " + Quoted(key);
        }
    }
    return {};
}

}  // namespace findlark
