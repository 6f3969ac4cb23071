#pragma once
// Tells in one pass over a text whether any of a fixed set of patterns occurs in it, with the
// ASCII letters compared without regard to case. The junk filter runs every hit against all
// its patterns; a scan per pattern would cost a hundred passes per hit.
//
// An Aho-Corasick automaton: a trie of the patterns whose missing edges are filled through the
// failure links, over classes of bytes rather than all 256. Its plain reference, one search per
// pattern, is in tests/core/results/html_stuff_test.cpp (PatternSet.AgreesWithASearchPerPattern).
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/text/lines.h"

namespace findlark {

class PatternSet {
  public:
    // Empty patterns never match.
    explicit PatternSet(const StringList& patterns);

    bool FoundIn(std::string_view text) const;

  private:
    std::array<uint8_t, 256> class_{};  // byte (ASCII upper-cased) -> symbol class
    uint32_t classes_ = 1;              // class 0: bytes no pattern holds
    std::vector<uint32_t>
        next_;  // row + class -> row of the next state; a state's row is state * classes_
    std::vector<uint32_t> depth_;  // by row: the length of the pattern start the state stands for
    uint32_t found_ = 0;           // the row of the state a found pattern leads to
};

}  // namespace findlark
