#include "core/results/meta_merge.h"

#include <algorithm>
#include <bit>
#include <map>
#include <numeric>
#include <unordered_map>

#include "core/archive/result_archive.h"
#include "core/engines/engine_table.h"
#include "core/platform/file.h"
#include "core/publisher.h"
#include "core/results/collated_lines.h"
#include "core/results/page_extraction.h"
#include "core/results/text_scan.h"
#include "core/text/page_head.h"
#include "core/text/text.h"

namespace findlark {
namespace {

bool IsWordChar(char c) {
    switch (static_cast<unsigned char>(c)) {
        case 0xC4:
        case 0xD6:
        case 0xDC:
        case 0xDF:
        case 0xE4:
        case 0xF6:
        case 0xFC:
            return true;
        default:
            return c >= 'A' && c <= 'Z';
    }
}

// One group of rank prefixes: `lead` (or nothing), a number from `lo` to `hi` in ascending
// order, then `suffix`. A prefix "n" + suffix matches exactly when the token's leading digit
// run is n written without leading zeros, so each step reads that run once instead of
// trying every n.
size_t StripNumberGroup(std::string_view t, size_t at, bool lead, unsigned lo, unsigned hi,
                        char suffix) {
    unsigned next = lo;
    while (next <= hi) {
        size_t i = at;
        if (lead) {
            if (i >= t.size() || t[i] != ' ') break;
            ++i;
        }
        size_t j = i;
        unsigned value = 0;
        while (j < t.size() && j - i < 4 && t[j] >= '0' && t[j] <= '9')
            value = value * 10 + unsigned(t[j++] - '0');
        if (j == i || t[i] == '0' || j - i > 3) break;
        if (value < next || value > hi || j >= t.size() || t[j] != suffix) break;
        at = j + 1;
        next = value + 1;
    }
    return at;
}

// The length of the rank numbers in front of the token.
size_t RankNumbersLength(std::string_view token) {
    if (token.empty()) return 0;
    const char c = token[0];
    if (c == ' ')  // only the last group
        return token.size() > 1 && token[1] >= '1' && token[1] <= '9'
                   ? StripNumberGroup(token, 0, true, 1, 20, '.')
                   : 0;
    if (c < '1' || c > '9') return 0;
    // Most numbers in front of a token are no rank: the first group that can take the leading
    // one tells, by its value and the byte behind it.
    unsigned value = 0;
    size_t end = 0;
    while (end < token.size() && end < 4 && token[end] >= '0' && token[end] <= '9')
        value = value * 10 + unsigned(token[end++] - '0');
    const char after = end < token.size() ? token[end] : '\0';
    if (!(value >= 80 && value <= 100 && after == '%') &&
        !(value <= 20 && (after == ':' || after == ')' || after == '.')))
        return 0;
    size_t at = StripNumberGroup(token, 0, false, 80, 100, '%');
    at = StripNumberGroup(token, at, false, 1, 20, ':');
    at = StripNumberGroup(token, at, false, 1, 20, ')');
    at = StripNumberGroup(token, at, false, 1, 20, '.');
    return StripNumberGroup(token, at, true, 1, 20, '.');
}

void DropFront(std::string& token, size_t n) { token.erase(0, n); }
void DropFront(std::string_view& token, size_t n) { token.remove_prefix(n); }

// The link text of the "similar sites" links, which go with a token on either side.
constexpr std::string_view kSimilarSites = "[&#196;hnliche Sites]";

// RemoveRankingDecorations, keeping only the tokens that pass `keep` afterwards. Without
// `similarSites` no token begins with that marker.
template <class Tokens, class Keep>
void RemoveRankingDecorationsIn(Tokens& tokens, bool similarSites, const Keep& keep) {
    if (similarSites) DeleteMarkerBlock(tokens, kSimilarSites, 1, 1);
    // The two markers without neighbours and the rank numbers each look at one token alone,
    // so one pass does all three.
    size_t kept = 0;
    for (auto& t : tokens) {
        // Most tokens begin with a byte that no decoration begins with, blanks included.
        const char c = std::string_view(t).empty() ? '\0' : t[0];
        if (IsTrimmable(c) || c == '%' || c == '&' || (c >= '1' && c <= '9')) {
            const std::string_view v = TrimLeftView(t);
            if (BeginsWith(v, "%") || BeginsWith(v, "&nbsp;(100%&nbsp;relevant)")) continue;
            if (const size_t n = RankNumbersLength(t)) DropFront(t, n);
        }
        if (!keep(t)) continue;
        if (&tokens[kept] != &t) tokens[kept] = std::move(t);
        ++kept;
    }
    tokens.resize(kept);
}

// Finds `<id>.html` with the extension in any letter case.
class PageFinder {
  public:
    explicit PageFinder(std::string_view dataDirectory) : dir_(dataDirectory) {}

    std::string Find(const std::string& id) {
        std::string path = PageFilePath(dir_, id);
        if (FileExists(path)) return path;
        if (!scanned_) Scan();
        const auto it = byId_.find(id);
        return it == byId_.end() ? std::string() : DataFilePath(dir_, it->second);
    }

  private:
    void Scan() {
        scanned_ = true;
        for (const std::string& name :
             FileNamesIn(dir_.empty() ? std::string(".") : std::string(dir_))) {
            if (name.size() > 5 &&
                UpperAscii(std::string_view(name).substr(name.size() - 5)) == ".HTML" &&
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
    return OccurrenceCounter(word).Count(text);
}

// The word as a Knuth-Morris-Pratt automaton, its failure function folded into a full table of
// transitions (state * 256 + byte), so that a text is walked one byte per step. Its plain
// reference, removing the first occurrence and searching again, is CountOccurrencesReference
// in tests/core/results/meta_merge_test.cpp.
//
// Removing an occurrence as soon as it is complete, with the matching state of every kept
// character on a stack, counts exactly what removing the first occurrence and searching again
// from the start counts: the first occurrence of a text is the one that ends first, and the
// state below the removed characters is where a new search would stand at that point.
OccurrenceCounter::OccurrenceCounter(std::string_view word, bool upperText)
    : word_(word), upper_(upperText) {
    const size_t m = word_.size();
    if (m == 0 || m > 255) return;
    next_.assign(m * 256, 0);
    auto byte = [](char c) { return static_cast<unsigned char>(c); };
    auto set = [&](size_t state, int b, uint8_t to) {
        next_[state * 256 + static_cast<size_t>(b)] = to;
    };
    set(0, byte(word_[0]), 1);
    for (size_t j = 1, x = 0; j < m; ++j) {
        for (int b = 0; b < 256; ++b) set(j, b, next_[x * 256 + static_cast<size_t>(b)]);
        set(j, byte(word_[j]), static_cast<uint8_t>(j + 1));
        x = next_[x * 256 + byte(word_[j])];
    }
    if (upper_)
        for (size_t j = 0; j < m; ++j)
            for (int b = 'a'; b <= 'z'; ++b)
                set(j, b, next_[j * 256 + static_cast<size_t>(b - 32)]);
    // ASCII letters differ from their other case in bit 0x20 alone.
    auto fold = [&](char c) -> unsigned char { return upper_ && c >= 'A' && c <= 'Z' ? 0x20 : 0; };
    lanes_[kFirstFold].fill(fold(word_[0]));
    lanes_[kFirstChar].fill(byte(word_[0]) | fold(word_[0]));
    lanes_[kLastFold].fill(fold(word_[m - 1]));
    lanes_[kLastChar].fill(byte(word_[m - 1]) | fold(word_[m - 1]));
    for (size_t k = 0; k < std::min<size_t>(m, 16); ++k) {
        lanes_[kHeadFold][k] = fold(word_[k]);
        lanes_[kHead][k] = byte(word_[k]) | fold(word_[k]);
        headLanes_ |= 1u << k;
    }
    for (int b = 0; b < 256; ++b)
        for (size_t j = 0; j + 1 < m; ++j)
            endsStart_[static_cast<size_t>(b)] |= next_[j * 256 + static_cast<size_t>(b)] == j + 1;
}

size_t OccurrenceCounter::Count(std::string_view text) const {
    const size_t m = word_.size();
    if (m == 0 || text.size() < m) return 0;
    if (next_.empty()) return CountWithFailureLinks(text);
    // Where the walk stands at state 0 after a removal, it goes on as a fresh search would, to
    // the next occurrence in the text. It stands at 0 unless the kept text in front of the
    // occurrence ends in a start of the word; that state depends on the last m - 1 kept
    // characters only, and those follow the previous removal (where the walk stood at 0) or
    // lie in the text. Only when it is not 0 can a removal join the text around it into a
    // new occurrence, and then the walk goes through the whole text.
    size_t count = 0;
    size_t kept = 0;  // the walk stands at state 0 here
    for (size_t at = Find(text, 0); at != std::string_view::npos; at = Find(text, kept)) {
        // A start of the word that the kept text ends in ends in the character in front.
        uint8_t state = 0;
        if (at > kept && endsStart_[static_cast<unsigned char>(text[at - 1])])
            for (size_t i = std::max(kept, at >= m - 1 ? at - (m - 1) : 0); i < at; ++i)
                state = next_[size_t{state} * 256 + static_cast<unsigned char>(text[i])];
        if (state != 0) return Walk(text);
        ++count;
        kept = at + m;
    }
    return count;
}

// The first occurrence at or after `from`, or npos. Sixteen positions at a time are tested
// for the word's first and last character; only where both stand is the rest compared.
size_t OccurrenceCounter::Find(std::string_view text, size_t from) const {
    const size_t m = word_.size();
    auto lane = [&](size_t k) { return Load16(reinterpret_cast<const char*>(lanes_[k].data())); };
    const Bytes16 first = lane(kFirstChar), firstFold = lane(kFirstFold), last = lane(kLastChar),
                  lastFold = lane(kLastFold);
    auto at = [&](size_t i) { return upper_ ? UpperAscii(text[i]) : text[i]; };
    // The first sixteen characters are compared at once where the text holds sixteen bytes.
    auto matchesAt = [&](size_t i) {
        size_t k = 0;
        if (i + 16 <= text.size()) {
            const Bytes16 b = Load16(text.data() + i) | lane(kHeadFold);
            if ((LaneBits(b == lane(kHead)) & headLanes_) != headLanes_) return false;
            k = 16;
        }
        while (k < m && at(i + k) == word_[k]) ++k;
        return k >= m;
    };
    // The lanes of the block at `i` that hold a candidate; after the whole blocks one more
    // ends at the text's end, without the lanes the blocks before it tested.
    auto candidates = [&](size_t i) {
        const Bytes16 a = Load16(text.data() + i) | firstFold,
                      b = Load16(text.data() + i + m - 1) | lastFold;
        return LaneBits((a == first) & (b == last));
    };
    auto firstMatch = [&](size_t i, unsigned mask) {
        for (; mask != 0; mask &= mask - 1)
            if (const size_t k = i + static_cast<size_t>(std::countr_zero(mask)); matchesAt(k))
                return k;
        return std::string_view::npos;
    };
    size_t i = from;
    for (; i + m - 1 + 16 <= text.size(); i += 16)
        if (const size_t k = firstMatch(i, candidates(i)); k != std::string_view::npos) return k;
    if (i + m > text.size()) return std::string_view::npos;
    if (text.size() >= m - 1 + 16) {
        const size_t last16 = text.size() - (m - 1) - 16;
        return firstMatch(last16, candidates(last16) & (0xFFFFu << (i - last16)));
    }
    for (; i + m <= text.size(); ++i)
        if (matchesAt(i)) return i;
    return std::string_view::npos;
}

size_t OccurrenceCounter::Walk(std::string_view text) const {
    const size_t m = word_.size();
    thread_local std::vector<uint8_t> stack;
    if (stack.size() < text.size()) stack.resize(text.size());
    size_t top = 0, count = 0;
    uint8_t state = 0;
    for (const char c : text) {
        state = next_[size_t{state} * 256 + static_cast<unsigned char>(c)];
        if (state == m) {
            top -= m - 1;  // the occurrence's other characters
            state = top ? stack[top - 1] : 0;
            ++count;
        } else {
            stack[top++] = state;
        }
    }
    return count;
}

size_t OccurrenceCounter::CountWithFailureLinks(std::string_view text) const {
    const size_t m = word_.size();
    auto at = [&](char c) { return upper_ ? UpperAscii(c) : c; };
    std::vector<uint32_t> fail(m, 0);
    for (size_t i = 1, k = 0; i < m; ++i) {
        while (k > 0 && word_[i] != word_[k]) k = fail[k - 1];
        if (word_[i] == word_[k]) ++k;
        fail[i] = static_cast<uint32_t>(k);
    }
    std::vector<uint32_t> states;
    states.reserve(text.size());
    size_t count = 0;
    for (const char raw : text) {
        const char c = at(raw);
        size_t s = states.empty() ? 0 : states.back();
        while (s > 0 && word_[s] != c) s = fail[s - 1];
        if (word_[s] == c) ++s;
        states.push_back(static_cast<uint32_t>(s));
        if (s == m) {
            states.resize(states.size() - m);
            ++count;
        }
    }
    return count;
}

namespace {

// The counters of one search: one per filled slot (a word given twice counts twice) and the
// one that is subtracted.
class ScoreCounter {
  public:
    explicit ScoreCounter(const SearchWordTable& words) {
        for (const auto& w : words)
            if (!w.empty()) counters_.push_back({OccurrenceCounter(w, true), 1});
        counters_.push_back({OccurrenceCounter("NEWSGROUP", true), -1});
    }

    long Score(std::string_view hit) const {
        long score = 0;
        for (const auto& c : counters_) score += c.sign * static_cast<long>(c.counter.Count(hit));
        return score;
    }

  private:
    struct Counter {
        OccurrenceCounter counter;
        long sign;
    };
    std::vector<Counter> counters_;
};

}  // namespace

long RelevanceScore(std::string_view hit, const SearchWordTable& words) {
    return ScoreCounter(words).Score(hit);
}

void RemoveRankingDecorations(StringList& tokens) {
    RemoveRankingDecorationsIn(tokens, true, [](std::string_view) { return true; });
}

namespace {

// `similarSites`: a token may begin with that marker. A page token is a piece of a line or
// one of the made ones, so it can only where a line or a made token holds the marker.
StringList HitsOfPage(PageTokens page, bool similarSites, const JunkList& junk) {
    similarSites = similarSites || std::ranges::any_of(page.made, [](std::string_view m) {
                       return Contains(m, kSimilarSites);
                   });
    // KeepAnchorsAndText looks at one token alone too, so it joins that pass. A token of a
    // page holds a "<" only at its start (none once rank numbers went), so it is text unless
    // it begins with one, and an anchor or other tag whose name begins with A by its next
    // bytes.
    RemoveRankingDecorationsIn(page.tokens, similarSites, [](std::string_view t) {
        if (t.empty() || t[0] != '<') return true;
        const size_t a = t.size() > 1 && t[1] == '/' ? 2 : 1;
        return a < t.size() && UpperAscii(t[a]) == 'A';
    });
    return BuildHits(page.tokens, junk);
}

}  // namespace

StringList PageHits(const StringList& pageLines, const JunkList& junk) {
    const bool similarSites = std::ranges::any_of(
        pageLines, [](std::string_view line) { return Contains(line, kSimilarSites); });
    return HitsOfPage(SplitTagViews(pageLines), similarSites, junk);
}

StringList PageHits(std::string_view pageText, const JunkList& junk) {
    // The lines are split into tokens as they are found, without a list of them: of a big
    // page, no more than the text and its tokens exist at once.
    return HitsOfPage(SplitTagViews(pageText), Contains(pageText, kSimilarSites), junk);
}

void RankHits(StringList& hits, const SearchWordTable& words, const Collator& collator) {
    std::vector<bool> same(hits.size(), false);
    const CollatedLines view(hits, collator);
    bool sorted = true;
    for (size_t i = 1; i < hits.size() && sorted; ++i) {
        const int c = view.Compare(i - 1, i);
        sorted = c <= 0;
        same[i] = c == 0;
    }
    if (!sorted) StableSortLines(hits, collator, nullptr, &same);
    RankSortedHits(hits, same, words);
}

namespace {

// The lines by score, highest first, lines of one score in their order. Scores are small
// numbers, so they are counted out; only scores that spread wider than there are lines are
// sorted.
std::vector<size_t> ScoreOrder(const std::vector<long>& score) {
    const size_t n = score.size();
    std::vector<size_t> order(n);
    if (n == 0) return order;
    const auto [low, high] = std::minmax_element(score.begin(), score.end());
    const long top = *high;
    if (static_cast<unsigned long>(top - *low) >= n) {
        std::iota(order.begin(), order.end(), size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return score[a] > score[b]; });
        return order;
    }
    // Where the next line of each score goes, from the top score down.
    std::vector<size_t> next(static_cast<size_t>(top - *low) + 1, 0);
    for (const long s : score) ++next[static_cast<size_t>(top - s)];
    std::exclusive_scan(next.begin(), next.end(), next.begin(), size_t{0});
    for (size_t i = 0; i < n; ++i) order[next[static_cast<size_t>(top - score[i])]++] = i;
    return order;
}

}  // namespace

void RankSortedHits(StringList& hits, const std::vector<bool>& sameAsPrevious,
                    const SearchWordTable& words, std::vector<long>* scores) {
    const size_t n = hits.size();
    const ScoreCounter counter(words);
    std::vector<long> score(n);
    for (size_t i = 0; i < n; ++i) {
        PrefetchLine(hits, i + kLinesAhead);
        PrefetchLine(hits, i + kLinesAhead, 64);
        score[i] = counter.Score(hits[i]);
    }
    std::vector<size_t> order = ScoreOrder(score);

    // Lines that compare equal stand together, so those of them with one score follow each
    // other in the order; the first of them stays.
    std::vector<size_t> group(n);  // the first line of each line's group
    for (size_t i = 0; i < n; ++i) group[i] = i > 0 && sameAsPrevious[i] ? group[i - 1] : i;
    size_t kept = 0;
    for (const size_t i : order)
        if (kept == 0 || score[order[kept - 1]] != score[i] || group[order[kept - 1]] != group[i])
            order[kept++] = i;
    group = {};
    StringList ranked;
    ranked.reserve(kept);
    for (size_t k = 0; k < kept; ++k) ranked.push_back(std::move(hits[order[k]]));
    hits = std::move(ranked);
    if (scores) {
        scores->resize(kept);
        for (size_t k = 0; k < kept; ++k) (*scores)[k] = score[order[k]];
    }
}

namespace {

// The lines of the meta result page, one call each: the head, the hits, the end.
template <typename AddLine>
void RenderMetaResultPage(const StringList& rankedHits, AddLine&& add) {
    add("<HTML>");
    for (const std::string_view line : kPageHead) add(line);
    add("<TABLE BORDER=0 CELLPADDING=3 CELLSPACING=0 WIDTH=100%>");
    add("<TR>");
    add("<TD ALIGN=center BGCOLOR=#ffffcc>");
    add("<FONT FACE=arial,helvetica>" + std::string(ApplicationTitle) +
        "&nbsp;&nbsp;&nbsp;<B>Zusammenfassung der Suchergebnisse (" +
        std::to_string(rankedHits.size()) + ")</B></FONT>");
    add("</TD>");
    add("</TR>");
    add("</TABLE>");
    add("</CENTER>");
    add("<P><FONT FACE=\"Arial,Helvetica\"><FONT SIZE=-1>");
    // One engine's hit must not run script on the page of all: ranking and links are
    // settled, so the cleaning changes nothing but what the browser would run.
    for (const std::string& hit : rankedHits) add(WithoutScript(hit));
    add("</HTML>");
}

// The engine slot of each hit: the first page (in slot order) with a hit of its link, since
// of the hits of one link only one stays, and not always as a page held it. Links are told
// apart by their hash; two links of one hash would share a slot, which only names an engine
// wrongly.
class HitOrigins {
  public:
    void Add(const StringList& pageHits, int slot) {
        for (const std::string& hit : pageHits) slots_.try_emplace(Hash(hit), slot);
    }
    void Reserve(size_t n) { slots_.reserve(n); }
    std::vector<int> Of(const StringList& hits) const {
        std::vector<int> slots;
        slots.reserve(hits.size());
        for (const std::string& hit : hits) {
            const auto at = slots_.find(Hash(hit));
            slots.push_back(at == slots_.end() ? 0 : at->second);
        }
        return slots;
    }

  private:
    static size_t Hash(std::string_view hit) {
        return std::hash<std::string_view>{}(LinkKeyView(hit));
    }
    std::unordered_map<size_t, int> slots_;
};

}  // namespace

StringList MetaResultPage(const StringList& rankedHits) {
    StringList page;
    page.reserve(rankedHits.size() + kPageHead.size() + 11);
    RenderMetaResultPage(rankedHits, [&page](std::string_view line) { page.emplace_back(line); });
    return page;
}

FileResult SaveMetaResultPage(const std::string& path, const StringList& rankedHits) {
    LineFileWriter out(path);
    RenderMetaResultPage(rankedHits, [&out](std::string_view line) { out.Add(line); });
    return out.Close();
}

MergedHits MergeHits(std::string_view dataDirectory, std::span<const std::string> slotPageIds,
                     std::string_view searchWords, const Collator& collator) {
    MergedHits merged;
    // The rows are built in and never change, so their matcher is built once per program.
    static const JunkList junk = LoadJunkList();
    PageFinder pages(dataDirectory);
    std::vector<StringList> pageHits;
    std::vector<int> pageSlots;
    const size_t slots = std::min<size_t>(slotPageIds.size(), kMetaEngineSlots);
    for (size_t k = 0; k < slots; ++k) {
        const std::string& id = slotPageIds[k];
        if (id.empty()) continue;
        const std::string path = pages.Find(id);
        if (path.empty()) continue;
        const auto bytes = ReadFile(path, &merged.failure);
        if (!bytes) return merged;
        pageHits.push_back(PageHits(*bytes, junk));
        pageSlots.push_back(static_cast<int>(k) + 1);
    }
    // The hits of all pages go into one list of their number, each moved once.
    size_t total = 0;
    for (const StringList& page : pageHits) total += page.size();
    HitOrigins origins;
    origins.Reserve(total);
    StringList hits;
    hits.reserve(total);
    for (size_t p = 0; p < pageHits.size(); ++p) {
        StringList& page = pageHits[p];
        origins.Add(page, pageSlots[p]);
        hits.insert(hits.end(), std::make_move_iterator(page.begin()),
                    std::make_move_iterator(page.end()));
        page = StringList();
    }
    SortUnique(hits, collator);
    std::vector<bool> same;
    RemoveDuplicateLinks(hits, collator, &same);
    RankSortedHits(hits, same, SplitSearchWords(searchWords), &merged.scores);
    merged.engineSlots = origins.Of(hits);
    merged.lines = std::move(hits);
    return merged;
}

MergeOutcome MergeResults(std::string_view dataDirectory, std::span<const std::string> slotPageIds,
                          std::string_view metaPageId, std::string_view searchWords,
                          const Collator& collator) {
    return WriteMergedHits(MergeHits(dataDirectory, slotPageIds, searchWords, collator),
                           PageFilePath(dataDirectory, metaPageId));
}

MergeOutcome WriteMergedHits(const MergedHits& merged, const std::string& path) {
    MergeOutcome outcome;
    if (!merged.failure.path.empty()) {
        outcome.failure = merged.failure;
    } else if (FileResult saved = SaveMetaResultPage(path, merged.lines); !saved) {
        outcome.failure = saved.Failure();
    } else {
        outcome.hitCount = merged.lines.size();
        outcome.written = true;
    }
    return outcome;
}

}  // namespace findlark
