#include "core/results/collated_lines.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <numeric>
#include <string_view>

#include "core/text/cp1252.h"

namespace findlark {
namespace {

const std::array<char16_t, 256>& Utf16Table() {
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b) t[b] = static_cast<char16_t>(Cp1252ToCodePoint(static_cast<unsigned char>(b)));
        return t;
    }();
    return table;
}

StringList Pick(StringList& lines, const std::vector<size_t>& order) {
    StringList out;
    out.reserve(order.size());
    for (const size_t i : order) out.push_back(std::move(lines[i]));
    return out;
}

}  // namespace

CollatedLines::CollatedLines(const StringList& lines, const Collator& collator) : collator_(&collator) {
    const auto& table = Utf16Table();
    size_t total = 0;
    for (const auto& l : lines) total += l.size();
    text_.resize(total);
    start_.reserve(lines.size() + 1);
    size_t at = 0;
    for (const auto& l : lines) {
        start_.push_back(at);
        for (const char c : l) text_[at++] = table[static_cast<unsigned char>(c)];
    }
    start_.push_back(at);
}

int CollatedLines::Compare(size_t a, size_t b) const {
    const std::u16string_view all(text_);
    return collator_->CompareUtf16(all.substr(start_[a], start_[a + 1] - start_[a]),
                                   all.substr(start_[b], start_[b + 1] - start_[b]));
}

std::vector<size_t> CollatedLines::StableOrder() const {
    std::vector<size_t> order(start_.size() - 1);
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) { return Less(a, b); });
    return order;
}

StringList SortedUniqueLines(StringList lines, const Collator& collator) {
    const CollatedLines view(lines, collator);
    std::vector<size_t> order = view.StableOrder();
    std::vector<size_t> kept;
    kept.reserve(order.size());
    for (const size_t i : order)
        if (kept.empty() || !view.Equal(kept.back(), i)) kept.push_back(i);
    return Pick(lines, kept);
}

void StableSortLines(StringList& lines, const Collator& collator, const std::vector<bool>* unchanged) {
    const CollatedLines view(lines, collator);
    std::vector<size_t> order;
    if (unchanged && unchanged->size() == lines.size()) {
        std::vector<size_t> still, moved;
        for (size_t i = 0; i < lines.size(); ++i) ((*unchanged)[i] ? still : moved).push_back(i);
        bool inOrder = true;
        for (size_t k = 1; k < still.size() && inOrder; ++k) inOrder = !view.Less(still[k], still[k - 1]);
        if (inOrder) {
            std::stable_sort(moved.begin(), moved.end(), [&](size_t a, size_t b) { return view.Less(a, b); });
            order.reserve(lines.size());
            // Ties go by the old position, which is what one stable sort of the whole list gives.
            std::merge(still.begin(), still.end(), moved.begin(), moved.end(), std::back_inserter(order),
                       [&](size_t a, size_t b) {
                           const int c = view.Compare(a, b);
                           return c < 0 || (c == 0 && a < b);
                       });
        }
    }
    if (order.empty()) order = view.StableOrder();
    lines = Pick(lines, order);
}

}  // namespace findlark
