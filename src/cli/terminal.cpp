/*
 * Converts between the locale's encoding and Windows-1252. The character set is looked up on every
 * call, so setlocale must have run before.
 */
#include "cli/terminal.h"

#include <langinfo.h>

#include <cstring>

#include "core/text/cp1252.h"

namespace findlark::cli {

namespace {

enum class Charset { Utf8, Latin, Other };

Charset LocaleCharset() {
    const char* codeset = nl_langinfo(CODESET);
    if (!codeset) return Charset::Other;
    if (std::strcmp(codeset, "UTF-8") == 0) return Charset::Utf8;
    if (std::strcmp(codeset, "ISO-8859-1") == 0 || std::strcmp(codeset, "ISO-8859-15") == 0 ||
        std::strcmp(codeset, "CP1252") == 0) {
        return Charset::Latin;
    }
    // Under such a locale arguments pass through unchanged, while output is still UTF-8.
    return Charset::Other;
}

}  // namespace

std::string FromTerminal(std::string_view text) {
    if (LocaleCharset() == Charset::Utf8) return Utf8ToCp1252(text);
    return std::string(text);
}

std::string ToTerminal(std::string_view text) {
    if (LocaleCharset() == Charset::Latin) return std::string(text);
    return Cp1252ToUtf8(text);
}

std::string ToTerminalKeeping(std::string_view text, std::string_view path) {
    // An empty path would be found at position 0 every time without shortening the text, and the
    // loop below would never end.
    if (path.empty()) return ToTerminal(text);
    std::string out;
    for (size_t at; (at = text.find(path)) != std::string_view::npos;
         text.remove_prefix(at + path.size())) {
        out += ToTerminal(text.substr(0, at));
        out += path;
    }
    return out + ToTerminal(text);
}

}  // namespace findlark::cli
