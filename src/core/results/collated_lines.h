#pragma once
// Bulk sorting of string lists in the collator's order. Each line is converted to UTF-16 once
// and the lines are compared directly; the collator skips the common start of two lines
// cheaply, which suits hit lines that all begin alike much better than full sort keys.
#include <cstddef>
#include <string>
#include <vector>

#include "core/text/collation.h"
#include "core/text/lines.h"

namespace findlark {

class CollatedLines {
public:
    CollatedLines(const StringList& lines, const Collator& collator);

    int Compare(size_t a, size_t b) const;
    bool Less(size_t a, size_t b) const { return Compare(a, b) < 0; }
    bool Equal(size_t a, size_t b) const { return Compare(a, b) == 0; }

    // Indices in ascending order; lines that compare equal keep their order.
    std::vector<size_t> StableOrder() const;

private:
    const Collator* collator_;
    std::u16string text_;
    std::vector<size_t> start_;  // line i is text_[start_[i], start_[i + 1])
};

// Sorted, each line at most once: of lines that compare equal the first one stays.
StringList SortedUniqueLines(StringList lines, const Collator& collator);

// Sorted; equal lines all stay, in the order they had. `unchanged[i]` may tell that line i is
// in order with the other unchanged lines already; that is checked, and then only the rest is
// sorted and merged in.
void StableSortLines(StringList& lines, const Collator& collator, const std::vector<bool>* unchanged = nullptr);

}  // namespace findlark
