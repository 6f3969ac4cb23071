#pragma once
// What a present-day engine's block says in its line 12 beyond the designed fields: how its
// search words go out, what charset its pages are in, and the selectors that find its results
// on the parsed page. A line 12 without the options prefix carries no options.
#include <cstdint>
#include <string>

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

}  // namespace findlark
