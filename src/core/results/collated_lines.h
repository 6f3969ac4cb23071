#pragma once
// Bulk sorting of string lists in the collator's order, with the same results as comparing
// every pair with Collator::Compare, only faster:
// - Where the collator offers ASCII ranks (Collator::AsciiRanks), two lines are compared by
//   those ranks as far as that decides, and by the collator only where it does not (a
//   non-ASCII or control character before the first difference). Sorting takes the ranks of
//   eight characters at a time as one number and sorts by those numbers; lines are compared
//   only within small groups and where the ranks do not decide.
// - Otherwise each line is converted to UTF-16 once. Up to some thousand lines they are
//   compared directly (the collator skips the common start of two lines cheaply); larger
//   lists are sorted by the first bytes of their sort keys, with a direct comparison on ties.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/collation.h"
#include "core/text/lines.h"

namespace findlark {

class CollatedLines {
  public:
    // `lines` must outlive this object and stay unchanged.
    CollatedLines(const StringList& lines, const Collator& collator);

    int Compare(size_t a, size_t b) const;
    bool Less(size_t a, size_t b) const { return Compare(a, b) < 0; }
    bool Equal(size_t a, size_t b) const { return Compare(a, b) == 0; }
    // Less, with lines that compare equal in the order of their index: a sort by it is stable.
    bool LessOrEarlier(size_t a, size_t b) const {
        const int c = Compare(a, b);
        return c < 0 || (c == 0 && a < b);
    }

    // Indices in ascending order; lines that compare equal keep their order. With
    // `sameAsPrevious`, element k tells whether line order[k] compares equal to order[k - 1].
    std::vector<size_t> StableOrder(std::vector<bool>* sameAsPrevious = nullptr) const;

    // Without ASCII ranks: from this many lines on the order is found through sort key prefixes.
    static constexpr size_t kKeySortFrom = 16384;

  private:
    std::vector<size_t> OrderByRanks(std::vector<bool>* sameAsPrevious) const;
    std::vector<size_t> OrderByComparing(std::vector<bool>* sameAsPrevious) const;
    std::vector<size_t> OrderByKeyPrefix(std::vector<bool>* sameAsPrevious) const;
    std::u16string_view Line16(size_t i) const {
        return std::u16string_view(text_).substr(start_[i], start_[i + 1] - start_[i]);
    }
    // With ASCII ranks: line i in UTF-16, made when the collator first needs it.
    std::u16string_view Wide(size_t i) const;

    const StringList* lines_;
    const Collator* collator_;
    const std::array<uint8_t, 128>* ranks_;  // null: no shortcut, the UTF-16 text below is used
    bool printableRanked_ = false;           // every character from " " to "~" has a rank
    std::u16string text_;
    std::vector<size_t> start_;                 // line i is text_[start_[i], start_[i + 1])
    mutable std::vector<std::u16string> wide_;  // by line; not yet made while its size differs
};

// Sorted, each line at most once: of lines that compare equal the first one stays.
StringList SortedUniqueLines(StringList lines, const Collator& collator);

// Sorted; equal lines all stay, in the order they had. `unchanged[i]` may tell that line i is
// in order with the other unchanged lines already; that is checked, and then only the rest is
// sorted and merged in. `sameAsPrevious` receives for each line of the result whether it
// compares equal to the one before.
void StableSortLines(StringList& lines, const Collator& collator,
                     const std::vector<bool>* unchanged = nullptr,
                     std::vector<bool>* sameAsPrevious = nullptr);

}  // namespace findlark
