#pragma once
// Present-day result pages hold several links per result and many results on one line, so a
// block may name its results by XPath selectors on the parsed page instead: each result found
// becomes one hit line of the form the merge reads.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/engines/engine_options.h"
#include "core/text/lines.h"

namespace findlark {

// What a page may make the parser build. Past the node limit the rest of the page is not
// read, nor is it from a tag of more attributes than their limit (the parser checks each
// attribute against all before it); an evaluation that takes more steps than its limit ends
// the selection.
inline constexpr size_t kSelectorNodeLimit = 200000;  // elements, attributes, comments, texts
inline constexpr size_t kSelectorAttributeLimit = 256;
inline constexpr unsigned long kSelectorStepLimit = 50000000;  // XPath steps per page

// The expressions a block without l=, t= or s= gets: the first link of the result, the text
// of its first anchor, no snippet.
inline constexpr std::string_view kDefaultLinkSelector = "(.//a[@href])[1]/@href";
inline constexpr std::string_view kDefaultTitleSelector = "(.//a[@href])[1]";

// One result as found, each text empty where its expression found nothing. The texts are
// Windows-1252 as they go into a page: what a browser shows of the nodes, with "&", "<", ">"
// and '"' written as references and characters the code page lacks as numeric references.
struct SelectedResult {
    std::string Link;  // absolute (http or https), percent-encoded, "&" as "&amp;"
    std::string Title;
    std::string Snippet;
};

struct SelectorOutcome {
    size_t found = 0;  // nodes the results expression found
    std::vector<SelectedResult> results;
    std::string error;  // why the selectors failed on this page; empty when they worked
    std::string note;   // the page was read only in part, and why
};

// The results of `pageText` (the page, Windows-1252) whose address is `pageAddress`.
SelectorOutcome SelectResults(std::string_view pageText, std::string_view pageAddress,
                              const ResultSelectors& selectors);

// Why the selectors cannot work on any page (an expression that does not compile, or gives a
// number or truth value where nodes or a text belong); empty when they can.
std::string CheckSelectors(const ResultSelectors& selectors);

// The hit line of a result, "<P><A HREF="link">title<BR></A>snippet"; the link stands in for
// a missing title. Empty for a result without a link.
std::string HitLine(const SelectedResult& result);
StringList HitLines(const SelectorOutcome& outcome);

}  // namespace findlark
