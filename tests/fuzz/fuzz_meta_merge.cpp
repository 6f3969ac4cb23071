// The meta merge on several result pages at once: any number of pages of any bytes and any
// search words go through the steps the merge takes (hits of each page, one sorted list,
// repeated links removed, ranked, the meta page). The pages are held in memory and the junk
// list is built once, so that a run gets through millions of inputs.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/engines/engine_table.h"
#include "core/results/html_stuff.h"
#include "core/results/meta_merge.h"
#include "core/text/lines.h"

using namespace findlark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const JunkList junk = LoadJunkList();
    const Collator& collator = UserCollator();
    FuzzedDataProvider in(data, size);
    const std::string words = in.ConsumeRandomLengthString(251);
    StringList hits;
    for (int slot = 1; slot <= kMetaEngineSlots && in.remaining_bytes() > 0; ++slot) {
        StringList pageHits = PageHits(SplitLines(in.ConsumeRandomLengthString(4096)), junk);
        for (const std::string& hit : pageHits) {
            if (hit.find_first_of("\r\n") != std::string::npos) std::abort();
        }
        hits.insert(hits.end(), std::make_move_iterator(pageHits.begin()),
                    std::make_move_iterator(pageHits.end()));
    }
    SortUnique(hits, collator);
    std::vector<bool> same;
    RemoveDuplicateLinks(hits, collator, &same);
    if (same.size() != hits.size()) std::abort();
    const size_t count = hits.size();
    RankSortedHits(hits, same, SplitSearchWords(words));
    if (hits.size() > count) std::abort();
    (void)JoinLines(MetaResultPage(hits));
    return 0;
}
