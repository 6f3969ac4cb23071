/*
 * Builds the JSON by appending to one string. HitsAsJson cuts each hit line with SplitHit, passes
 * the pieces through ReadableText and lets AppendJsonString quote them. Scores and engine slots
 * are read by the line's index, so both lists must be at least as long as the lines.
 */
#include "core/results/hit_json.h"

#include "core/results/html_stuff.h"
#include "core/results/html_text.h"
#include "core/text/cp1252.h"

namespace findlark {

namespace {

void AppendJsonString(std::string& out, std::string_view utf8) {
    out += '"';
    for (const char c : utf8) {
        // Unsigned, because where char is signed the bytes of multi-byte UTF-8 characters would be
        // negative and pass for control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

}  // namespace

std::string ReadableText(std::string_view cp1252Html) {
    // As a browser shows it: each run of blanks (no-break spaces among them) is one blank.
    const std::string text = HtmlTextToUtf8(cp1252Html);
    std::string out;
    bool blank = false;  // a blank is due before the next character
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool noBreak = c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0';
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || noBreak) {
            // Blanks in front are dropped since out is still empty; trailing ones stay due and are
            // never written.
            blank = !out.empty();
            // Steps over the second byte of the no-break space, C2 A0.
            i += noBreak;
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

std::string HitsAsJson(const MergedHits& hits, std::span<const std::string> engineNames) {
    std::string out = "[";
    for (size_t i = 0; i < hits.lines.size(); ++i) {
        const HitParts parts = SplitHit(hits.lines[i]);
        const int slot = hits.engineSlots[i];
        // Slots count from 1; one outside the names gives an empty engine.
        const std::string engine = slot >= 1 && static_cast<size_t>(slot) <= engineNames.size()
                                       ? engineNames[slot - 1]
                                       : std::string();
        out += i == 0 ? "\n" : ",\n";
        out += "{\"rank\":" + std::to_string(i + 1) + ",\"title\":";
        AppendJsonString(out, ReadableText(parts.title));
        out += ",\"link\":";
        AppendJsonString(out, ReadableText(parts.link));
        out += ",\"snippet\":";
        AppendJsonString(out, ReadableText(parts.description));
        out += ",\"engine\":";
        AppendJsonString(out, Cp1252ToUtf8(engine));
        out += ",\"score\":" + std::to_string(hits.scores[i]) + "}";
    }
    // Without hits the result is "[", a line break and "]".
    out += "\n]\n";
    return out;
}

}  // namespace findlark
