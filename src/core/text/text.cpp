/*
 * Byte-wise text helpers that leave their input alone and return a new string: upper-casing,
 * masking and escaping for display, trimming, and taking apart or building paths. DataFilePath
 * relies on WithTrailingSeparator for the joint.
 */
#include "core/text/text.h"

namespace findlark {

std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = UpperAscii(c);
    return out;
}

std::string ShowControlBytes(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // As a signed char, 0xE4 would be negative, fall below 0x20 and turn into "?".
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && c != '\t' && c != '\n') || b == 0x7F) c = '?';
    }
    return out;
}

std::string EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the input, so the "&" of an added reference is not escaped again: "<&" gives
    // "&lt;&amp;".
    for (const char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string TrimLeft(std::string_view text) {
    size_t b = 0;
    while (b < text.size() && IsTrimmable(text[b])) ++b;
    return std::string(text.substr(b));
}

std::string TrimRight(std::string_view text) {
    size_t e = text.size();
    while (e > 0 && IsTrimmable(text[e - 1])) --e;
    return std::string(text.substr(0, e));
}

std::string Trim(std::string_view text) {
    // For text of blanks alone b reaches e, the second loop does not run and the result is empty.
    size_t b = 0, e = text.size();
    while (b < e && IsTrimmable(text[b])) ++b;
    while (e > b && IsTrimmable(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

std::string BareFileName(std::string_view path) {
    // Both separators count on every platform; a path ending in one gives an empty name.
    const size_t p = path.find_last_of("/\\");
    return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

std::string WithTrailingSeparator(std::string_view dir) {
    std::string path(dir);
    // An empty directory gets no separator, so the file name stays relative instead of pointing at
    // the root.
    if (!path.empty() && path.back() != '/' && path.back() != kPathSeparator)
        path += kPathSeparator;
    return path;
}

std::string DataFilePath(std::string_view dataDirectory, std::string_view fileName) {
    return WithTrailingSeparator(dataDirectory) + std::string(fileName);
}

}  // namespace findlark
