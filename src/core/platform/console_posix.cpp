/*
 * Passes bytes through or converts them according to the codeset of the process's locale, asked
 * anew on each call. In a charset that is neither UTF-8 nor one of the Latin ones, output goes out
 * as UTF-8 while input is taken as it stands.
 */
#include <langinfo.h>
#include <unistd.h>

#include <cstring>

#include "core/platform/console.h"
#include "core/text/cp1252.h"
#include "core/text/text.h"

namespace findlark {

namespace {

enum class Charset { Utf8, Latin, Other };

Charset LocaleCharset() {
    // This follows setlocale; until the program calls it, the answer is that of the C locale.
    const char* codeset = nl_langinfo(CODESET);
    if (!codeset) return Charset::Other;
    if (std::strcmp(codeset, "UTF-8") == 0) return Charset::Utf8;
    if (std::strcmp(codeset, "ISO-8859-1") == 0 || std::strcmp(codeset, "ISO-8859-15") == 0 ||
        std::strcmp(codeset, "CP1252") == 0) {
        return Charset::Latin;
    }
    return Charset::Other;
}

}  // namespace

std::string FromTerminal(std::string_view text) {
    if (LocaleCharset() == Charset::Utf8) return Utf8ToCp1252(text);
    return std::string(text);
}

std::string ToTerminal(std::string_view text) {
    if (LocaleCharset() == Charset::Latin) return ShowControlBytes(text);
    return Cp1252ToUtf8(ShowControlBytes(text));
}

std::string Utf8ToTerminal(std::string_view text) {
    if (LocaleCharset() == Charset::Latin) return Utf8ToCp1252(ShowControlBytes(text));
    return ShowControlBytes(text);
}

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) != 0; }

}  // namespace findlark
