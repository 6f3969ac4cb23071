#include "core/results/html_text.h"

#include <libxml/HTMLparser.h>

#include "core/text/cp1252.h"

namespace findlark {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsAlnum(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The character of the reference whose name or number begins at html[at] (behind "&"), and
// where the reference ends; nothing when it names none.
char32_t Reference(std::string_view html, size_t at, size_t& end) {
    char32_t cp = 0;
    size_t i = at;
    if (i < html.size() && html[i] == '#') {
        const bool hex = i + 1 < html.size() && (html[i + 1] == 'x' || html[i + 1] == 'X');
        i += hex ? 2 : 1;
        const size_t digits = i;
        for (; i < html.size() && (hex ? IsHexDigit(html[i]) : IsDigit(html[i])) && i - digits < 8;
             ++i)
            cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(IsDigit(html[i])
                                                                  ? html[i] - '0'
                                                                  : (html[i] | 0x20) - 'a' + 10);
        if (i == digits || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
        // As browsers read them: these numbers name the Windows-1252 characters of the bytes.
        if (cp >= 0x80 && cp <= 0x9F) cp = Cp1252ToCodePoint(static_cast<unsigned char>(cp));
    } else {
        for (; i < html.size() && IsAlnum(html[i]) && i - at < 32; ++i) {
        }
        if (i == at) return 0;
        const std::string name(html.substr(at, i - at));
        const htmlEntityDesc* e = htmlEntityLookup(reinterpret_cast<const xmlChar*>(name.c_str()));
        if (e == nullptr) return 0;
        cp = e->value;
    }
    if (i >= html.size() || html[i] != ';') return 0;
    end = i + 1;
    return cp;
}

}  // namespace

std::string HtmlTextToUtf8(std::string_view html) {
    std::string out;
    // A C1 control (the five bytes Windows-1252 leaves undefined, or a reference to one) could
    // steer a terminal: it is shown as "?".
    auto put = [&](char32_t cp) { AppendUtf8(out, cp >= 0x80 && cp <= 0x9F ? U'?' : cp); };
    for (size_t i = 0; i < html.size();) {
        const char c = html[i];
        if (const size_t close = c == '<' ? html.find('>', i) : std::string_view::npos;
            close != std::string_view::npos) {
            i = close + 1;
            continue;
        }
        size_t end = 0;
        if (c == '&') {
            if (const char32_t cp = Reference(html, i + 1, end); cp != 0) {
                put(cp);
                i = end;
                continue;
            }
        }
        put(Cp1252ToCodePoint(static_cast<unsigned char>(c)));
        ++i;
    }
    return out;
}

}  // namespace findlark
