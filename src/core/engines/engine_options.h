#pragma once
// What a present-day engine's block says in its line 12 beyond the designed fields: how its
// search words go out, what charset its pages are in, and the selectors that find its results
// on the parsed page. A line 12 without the options prefix carries no options.
#include <cstdint>
#include <string>
#include <string_view>

namespace findlark {

enum class QueryEncoding : uint8_t {
    ByScheme,  // https addresses: the UTF-8 form encoding; everything else: the designed one
    Form,      // UTF-8, percent-encoded as HTML forms send it
    Plain,     // the designed encoding, byte for byte
};

// XPath 1.0 expressions: `Results` finds the results of a page; the others are evaluated
// relative to each result. Empty `Results`: the page is cut by its markers alone.
struct ResultSelectors {
    std::string Results;
    std::string Link;
    std::string Title;
    std::string Snippet;

    bool Any() const { return !Results.empty(); }
};

struct EngineOptions {
    QueryEncoding Query = QueryEncoding::ByScheme;
    std::string Charset;  // empty: taken from the answer
    ResultSelectors Selectors;
};

// A line 12 that begins with this prefix holds options; any other line 12 is kept unread.
inline constexpr std::string_view kEngineOptionsPrefix = "fl:";

// Reads the options of `text` (a line after its prefix, or the line that continues it) into
// `options`: "key=value" separated by ";", where a ";" inside '...' or "..." does not separate.
// With `more`, a lone "+" as the last option asks for the next line, and *more says so;
// without it "+" is an option like any other. Returns why the text is wrong, or nothing.
std::string ReadEngineOptions(std::string_view text, EngineOptions& options, bool* more);

}  // namespace findlark
