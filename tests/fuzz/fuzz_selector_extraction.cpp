// The selector extraction on any page and any selectors: the parser and XPath must keep to
// their bounds, and every hit line must be one hit of the merge's form, with nothing of the
// page able to add a tag or a line.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/results/html_stuff.h"
#include "core/results/meta_merge.h"
#include "core/results/selector_extraction.h"

using namespace findlark;

namespace {

const char* const kResults[] = {"//li", "//div[@class='r']", "//*", "//a/..", "//body/*"};
const char* const kRelative[] = {"",  ".//a/@href", ".//a", "string(@href)",
                                 ".", "..//text()", "*[2]"};
const char* const kAddresses[] = {"https://www.example.org/search?q=x", "http://a/b/c/d;p?q", "",
                                  "https://h"};

std::string Pick(FuzzedDataProvider& in, const char* const* list, size_t n) {
    if (in.ConsumeBool()) return in.ConsumeRandomLengthString(40);
    return list[in.ConsumeIntegralInRange<size_t>(0, n - 1)];
}

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    ResultSelectors s;
    s.Results = Pick(in, kResults, std::size(kResults));
    s.Link = Pick(in, kRelative, std::size(kRelative));
    s.Title = Pick(in, kRelative, std::size(kRelative));
    s.Snippet = Pick(in, kRelative, std::size(kRelative));
    const std::string address = kAddresses[in.ConsumeIntegralInRange<size_t>(0, 3)];
    const std::string page = in.ConsumeRemainingBytesAsString();

    const std::string check = CheckSelectors(s);
    const SelectorOutcome out = SelectResults(page, address, s);
    Check(out.error.empty() || out.results.empty());
    Check(out.results.size() <= out.found);
    if (!check.empty()) Check(!out.error.empty());

    const StringList lines = HitLines(out);
    for (const std::string& line : lines) {
        Check(line.find_first_of("\r\n") == std::string::npos);
        Check(line.starts_with("<P><A HREF=\"http"));
        // The tags of the line are the four it was made with.
        size_t tags = 0;
        for (const char c : line) tags += c == '<';
        Check(tags == 4 && line.find("<BR></A>") != std::string::npos);
    }
    static const JunkList junk = LoadJunkList();
    const StringList hits = PageHits(lines, junk);
    Check(hits.size() <= lines.size());
    return 0;
}
