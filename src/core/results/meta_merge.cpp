#include "core/results/meta_merge.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <numeric>
#include <unordered_set>

#include "core/engines/engine_table.h"
#include "core/results/collated_lines.h"
#include "core/results/page_extraction.h"
#include "core/results/text_scan.h"
#include "core/text/text.h"

namespace findlark {
namespace {

constexpr std::string_view kApplicationTitle = "Findlark";

bool IsWordChar(char c) {
    switch (static_cast<unsigned char>(c)) {
        case 0xC4: case 0xD6: case 0xDC: case 0xDF: case 0xE4: case 0xF6: case 0xFC:
            return true;
        default:
            return c >= 'A' && c <= 'Z';
    }
}

// One group of rank prefixes: `lead` (or nothing), a number from `lo` to `hi` in ascending
// order, then `suffix`. A prefix "n" + suffix matches exactly when the token's leading digit
// run is n written without leading zeros, so each step reads that run once instead of
// trying every n.
size_t StripNumberGroup(std::string_view t, size_t at, bool lead, unsigned lo, unsigned hi, char suffix) {
    unsigned next = lo;
    while (next <= hi) {
        size_t i = at;
        if (lead) {
            if (i >= t.size() || t[i] != ' ') break;
            ++i;
        }
        size_t j = i;
        unsigned value = 0;
        while (j < t.size() && j - i < 4 && t[j] >= '0' && t[j] <= '9') value = value * 10 + unsigned(t[j++] - '0');
        if (j == i || t[i] == '0' || j - i > 3) break;
        if (value < next || value > hi || j >= t.size() || t[j] != suffix) break;
        at = j + 1;
        next = value + 1;
    }
    return at;
}

void StripRankNumbers(std::string& token) {
    if (token.empty()) return;
    const char c = token[0];
    if (c != ' ' && (c < '1' || c > '9')) return;
    size_t at = StripNumberGroup(token, 0, false, 80, 100, '%');
    at = StripNumberGroup(token, at, false, 1, 20, ':');
    at = StripNumberGroup(token, at, false, 1, 20, ')');
    at = StripNumberGroup(token, at, false, 1, 20, '.');
    at = StripNumberGroup(token, at, true, 1, 20, '.');
    token.erase(0, at);
}

// Finds `<id>.html` with the extension in any letter case.
class PageFinder {
public:
    explicit PageFinder(std::string_view dataDirectory) : dir_(dataDirectory) {}

    std::string Find(const std::string& id) {
        std::string path = ResultPagePath(dir_, id);
        if (FileExists(path)) return path;
        if (!scanned_) Scan();
        const auto it = byId_.find(id);
        return it == byId_.end() ? std::string() : DataFilePath(dir_, it->second);
    }

private:
    void Scan() {
        scanned_ = true;
        std::error_code ec;
        const std::string dir = dir_.empty() ? std::string(".") : std::string(dir_);
        for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.size() > 5 && UpperAscii(std::string_view(name).substr(name.size() - 5)) == ".HTML" &&
                FileExists(DataFilePath(dir_, name)))
                byId_.emplace(name.substr(0, name.size() - 5), name);
        }
    }

    std::string_view dir_;
    bool scanned_ = false;
    std::map<std::string, std::string> byId_;
};

}  // namespace

SearchWordTable SplitSearchWords(std::string_view text) {
    SearchWordTable table;
    std::string t = Trim(UpperAscii(text));
    std::erase(t, '"');
    std::string words;
    words.reserve(t.size());
    for (const char c : t)
        if (!(c == ' ' && !words.empty() && words.back() == ' ')) words += c;

    size_t slot = 0;  // slot 1
    for (const char c : words) {
        if (slot + 1 >= kSearchWordSlots) break;
        if (IsWordChar(c)) {
            if (table[slot].size() < kSearchWordLength) table[slot] += c;
        } else {
            ++slot;
        }
    }
    return table;
}

size_t CountOccurrences(std::string_view text, std::string_view word) {
    const size_t m = word.size();
    if (m == 0 || text.find(word) == std::string_view::npos) return 0;
    // Matching state per kept character: removing an occurrence pops it off the stack, and
    // the state below it is where a search from the start of the shortened text would stand.
    std::vector<uint32_t> fail(m, 0);
    for (size_t i = 1, k = 0; i < m; ++i) {
        while (k > 0 && word[i] != word[k]) k = fail[k - 1];
        if (word[i] == word[k]) ++k;
        fail[i] = static_cast<uint32_t>(k);
    }
    std::vector<uint32_t> states;
    states.reserve(text.size());
    size_t count = 0;
    for (const char c : text) {
        size_t s = states.empty() ? 0 : states.back();
        while (s > 0 && word[s] != c) s = fail[s - 1];
        if (word[s] == c) ++s;
        states.push_back(static_cast<uint32_t>(s));
        if (s == m) {
            states.resize(states.size() - m);
            ++count;
        }
    }
    return count;
}

long RelevanceScore(std::string_view hit, const SearchWordTable& words) {
    const std::string u = UpperAscii(hit);
    long score = 0;
    for (const auto& w : words) score += static_cast<long>(CountOccurrences(u, w));
    return score - static_cast<long>(CountOccurrences(u, "NEWSGROUP"));
}

void RemoveRankingDecorations(StringList& tokens) {
    DeleteMarkerBlock(tokens, "[&#196;hnliche Sites]", 1, 1);
    DeleteMarkerBlock(tokens, "%", 0, 0);
    DeleteMarkerBlock(tokens, "&nbsp;(100%&nbsp;relevant)", 0, 0);
    for (auto& t : tokens) StripRankNumbers(t);
}

StringList PageHits(StringList pageLines, const JunkList& junk) {
    SplitTags(pageLines);
    RemoveRankingDecorations(pageLines);
    KeepAnchorsAndText(pageLines);
    BuildHits(pageLines, junk);
    return pageLines;
}

void RankHits(StringList& hits, const SearchWordTable& words, const Collator& collator) {
    const size_t n = hits.size();
    std::vector<int> order(n > 0 ? n - 1 : 0);  // sign of Compare(i, i + 1)
    {
        const CollatedLines view(hits, collator);
        bool sorted = true;
        for (size_t i = 0; i + 1 < n; ++i) sorted = (order[i] = view.Compare(i, i + 1)) <= 0 && sorted;
        if (!sorted) {
            StableSortLines(hits, collator);
            const CollatedLines again(hits, collator);
            for (size_t i = 0; i + 1 < n; ++i) order[i] = again.Compare(i, i + 1);
        }
    }
    std::vector<long> score(n);
    for (size_t i = 0; i < n; ++i) score[i] = RelevanceScore(hits[i], words);

    // Lines that compare equal stand together; of those, each score keeps its first line.
    std::vector<size_t> kept;
    kept.reserve(n);
    std::unordered_set<long> seen;
    for (size_t i = 0; i < n; ++i) {
        if (i == 0 || order[i - 1] != 0) seen.clear();
        if (seen.insert(score[i]).second) kept.push_back(i);
    }
    std::stable_sort(kept.begin(), kept.end(), [&](size_t a, size_t b) { return score[a] > score[b]; });
    StringList ranked;
    ranked.reserve(kept.size());
    for (const size_t i : kept) ranked.push_back(std::move(hits[i]));
    hits = std::move(ranked);
}

StringList MetaResultPage(const StringList& rankedHits) {
    StringList page = {
        "<HTML>",
        "<TABLE BORDER=0 CELLPADDING=3 CELLSPACING=0 WIDTH=100%>",
        "<TR>",
        "<TD ALIGN=center BGCOLOR=#ffffcc>",
        "<FONT FACE=arial,helvetica>" + std::string(kApplicationTitle) +
            "&nbsp;&nbsp;&nbsp;<B>Zusammenfassung der Suchergebnisse (" + std::to_string(rankedHits.size()) +
            ")</B></FONT>",
        "</TD>",
        "</TR>",
        "</TABLE>",
        "</CENTER>",
        "<P><FONT FACE=\"Arial,Helvetica\"><FONT SIZE=-1>",
    };
    page.reserve(page.size() + rankedHits.size() + 1);
    page.insert(page.end(), rankedHits.begin(), rankedHits.end());
    page.push_back("</HTML>");
    return page;
}

MergeOutcome MergeResults(std::string_view dataDirectory, std::span<const std::string> slotPageIds,
                          std::string_view metaPageId, std::string_view searchWords, const Collator& collator) {
    MergeOutcome outcome;
    const JunkList junk = LoadJunkList();
    PageFinder pages(dataDirectory);
    StringList hits;
    const size_t slots = std::min<size_t>(slotPageIds.size(), kMetaEngineSlots);
    for (size_t k = 0; k < slots; ++k) {
        const std::string& id = slotPageIds[k];
        if (id.empty()) continue;
        const std::string path = pages.Find(id);
        if (path.empty()) continue;
        const auto bytes = ReadFile(path);
        if (!bytes) {
            outcome.failedPath = path;
            return outcome;
        }
        StringList pageHits = PageHits(SplitLines(*bytes), junk);
        hits.insert(hits.end(), std::make_move_iterator(pageHits.begin()), std::make_move_iterator(pageHits.end()));
    }
    SortUnique(hits, collator);
    RemoveDuplicateLinks(hits, collator);
    RankHits(hits, SplitSearchWords(searchWords), collator);

    const std::string path = ResultPagePath(dataDirectory, metaPageId);
    if (!SaveStringList(path, MetaResultPage(hits))) {
        outcome.failedPath = path;
        return outcome;
    }
    outcome.hitCount = hits.size();
    outcome.written = true;
    return outcome;
}

}  // namespace findlark
