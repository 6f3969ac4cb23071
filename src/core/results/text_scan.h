#pragma once
// Substring tests with the ASCII letters compared as upper case, without making an
// upper-cased copy of the text.
#include <cstddef>
#include <string_view>

#include "core/text/text.h"

namespace findlark {

// The first position at or after `from` where `upperPattern` (already upper case) occurs in
// the upper-cased text, or npos.
inline size_t FindUpper(std::string_view text, std::string_view upperPattern, size_t from = 0) {
    const size_t m = upperPattern.size();
    if (m == 0) return from <= text.size() ? from : std::string_view::npos;
    if (text.size() < m) return std::string_view::npos;
    const char first = upperPattern[0];
    for (size_t i = from; i + m <= text.size(); ++i) {
        if (UpperAscii(text[i]) != first) continue;
        size_t k = 1;
        while (k < m && UpperAscii(text[i + k]) == upperPattern[k]) ++k;
        if (k == m) return i;
    }
    return std::string_view::npos;
}

inline bool ContainsUpper(std::string_view text, std::string_view upperPattern) {
    return FindUpper(text, upperPattern) != std::string_view::npos;
}

inline bool BeginsWithUpper(std::string_view text, std::string_view upperPattern) {
    if (text.size() < upperPattern.size()) return false;
    for (size_t k = 0; k < upperPattern.size(); ++k)
        if (UpperAscii(text[k]) != upperPattern[k]) return false;
    return true;
}

inline std::string_view TrimLeftView(std::string_view text) {
    size_t b = 0;
    while (b < text.size() && IsTrimmable(text[b])) ++b;
    return text.substr(b);
}

inline std::string_view TrimView(std::string_view text) {
    text = TrimLeftView(text);
    size_t e = text.size();
    while (e > 0 && IsTrimmable(text[e - 1])) --e;
    return text.substr(0, e);
}

}  // namespace findlark
