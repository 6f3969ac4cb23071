#pragma once
// The meta merge: the hits of the result pages of engine slots 1 to 36, without junk and
// repeated links, ranked by how often the search words occur in them, as one page.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/results/html_stuff.h"
#include "core/text/collation.h"
#include "core/text/lines.h"

namespace findlark {

inline constexpr size_t kSearchWordSlots = 15;  // slots 1 to 15; at most 1 to 14 get a word
inline constexpr size_t kSearchWordLength = 20;
using SearchWordTable = std::array<std::string, kSearchWordSlots>;  // [0] is slot 1

// Upper-cased words of the search text: runs of A to Z and the German umlauts and sharp s;
// every other character moves on to the next slot.
SearchWordTable SplitSearchWords(std::string_view text);

// How many times `word` can be removed from `text`, each time its first occurrence, with the
// text searched again from the start after every removal. 0 for an empty word.
size_t CountOccurrences(std::string_view text, std::string_view word);

// CountOccurrences for one word and many texts; with `upperText` each text is read as if
// upper-cased (ASCII letters only), without making a copy.
class OccurrenceCounter {
  public:
    explicit OccurrenceCounter(std::string_view word, bool upperText = false);
    size_t Count(std::string_view text) const;

  private:
    size_t Find(std::string_view text, size_t from) const;
    size_t Walk(std::string_view text) const;
    size_t CountWithFailureLinks(std::string_view text) const;

    std::string word_;
    bool upper_;
    std::vector<uint8_t> next_;  // words up to 255 characters: state * 256 + byte -> state
    // Lanes for Find: the first and the last character, each sixteen times over, and the
    // first sixteen characters. A text byte b stands for a character c when (b | fold) == c;
    // where the case counts not, c is in lower case and its fold is 0x20, else the fold is 0.
    enum { kFirstChar, kFirstFold, kLastChar, kLastFold, kHead, kHeadFold };
    std::array<std::array<unsigned char, 16>, 6> lanes_{};
    unsigned headLanes_ = 0;             // the lanes of kHead that hold a character
    std::array<bool, 256> endsStart_{};  // the byte can end a start of the word shorter than it
};

// Sum of the counts of the words in the upper-cased hit, less the count of "NEWSGROUP".
long RelevanceScore(std::string_view hit, const SearchWordTable& words);

// Removes the engines' ranking decorations from a token list: the "similar sites" links,
// percentages, relevance notes and the rank numbers in front of titles.
void RemoveRankingDecorations(StringList& tokens);

// The hit lines of one engine result page, junk left out; from its lines or its text.
StringList PageHits(const StringList& pageLines, const JunkList& junk);
StringList PageHits(std::string_view pageText, const JunkList& junk);

// Ranks hits: higher score first, within one score the collator's order; of lines that
// compare equal within one score only the first stays.
void RankHits(StringList& hits, const SearchWordTable& words,
              const Collator& collator = UserCollator());
// The same for hits in the collator's order already, with `sameAsPrevious[i]` telling whether
// hit i compares equal to hit i - 1; `scores`, when given, gets the score of each ranked hit.
void RankSortedHits(StringList& hits, const std::vector<bool>& sameAsPrevious,
                    const SearchWordTable& words, std::vector<long>* scores = nullptr);

// The ranked hits of a search, best first: what every output of the meta result is made of.
struct MergedHits {
    StringList lines;              // the hit lines, as the meta result page holds them
    std::vector<long> scores;      // the score of each line
    std::vector<int> engineSlots;  // the engine slot (1 to 36) that gave each line
    FileFailure failure;  // a result page that could not be read (empty path: none); then no hits
};

// Reads the result pages named in `slotPageIds` (element 0 is slot 1; empty: not asked;
// only slots 1 to 36 are read) and ranks their hits.
MergedHits MergeHits(std::string_view dataDirectory, std::span<const std::string> slotPageIds,
                     std::string_view searchWords, const Collator& collator = UserCollator());

// The meta result page of ranked hit lines: as lines, and written to a file.
StringList MetaResultPage(const StringList& rankedHits);
FileResult SaveMetaResultPage(const std::string& path, const StringList& rankedHits);

struct MergeOutcome {
    size_t hitCount = 0;   // hit lines on the page
    bool written = false;  // false: a page could not be read or the meta page not written
    FileFailure failure;   // why, when a file failed (an empty path: no file failed)
};

// The meta result page of merged hits written to `path`; what failed, if anything.
MergeOutcome WriteMergedHits(const MergedHits& merged, const std::string& path);

// MergeHits, then the meta result page written as `metaPageId`.html.
MergeOutcome MergeResults(std::string_view dataDirectory, std::span<const std::string> slotPageIds,
                          std::string_view metaPageId, std::string_view searchWords,
                          const Collator& collator = UserCollator());

}  // namespace findlark
