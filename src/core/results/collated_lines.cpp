#include "core/results/collated_lines.h"

#include <algorithm>
#include <array>
#include <cstring>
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
    char16_t* out = text_.data();
    for (const auto& l : lines) {
        start_.push_back(static_cast<size_t>(out - text_.data()));
        // The code page equals Latin-1 except for 0x80 to 0x9F: widen every byte (a loop the
        // compiler vectorizes), then mend those few.
        const auto* in = reinterpret_cast<const unsigned char*>(l.data());
        bool mend = false;
        for (size_t i = 0; i < l.size(); ++i) {
            out[i] = in[i];
            mend |= (in[i] & 0xE0) == 0x80;
        }
        if (mend)
            for (size_t i = 0; i < l.size(); ++i) out[i] = table[in[i]];
        out += l.size();
    }
    start_.push_back(total);
}

int CollatedLines::Compare(size_t a, size_t b) const { return collator_->CompareUtf16(Line(a), Line(b)); }

std::vector<size_t> CollatedLines::StableOrder(std::vector<bool>* sameAsPrevious) const {
    return start_.size() - 1 < kKeySortFrom ? OrderByComparing(sameAsPrevious) : OrderByKeyPrefix(sameAsPrevious);
}

std::vector<size_t> CollatedLines::OrderByComparing(std::vector<bool>* sameAsPrevious) const {
    std::vector<size_t> order(start_.size() - 1);
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) { return Less(a, b); });
    if (sameAsPrevious) {
        sameAsPrevious->assign(order.size(), false);
        for (size_t k = 1; k < order.size(); ++k) (*sameAsPrevious)[k] = Equal(order[k - 1], order[k]);
    }
    return order;
}

std::vector<size_t> CollatedLines::OrderByKeyPrefix(std::vector<bool>* sameAsPrevious) const {
    // Sort key bytes are never zero, so a zero-padded complete key orders right against a
    // longer one; equal prefixes fall back to the full comparison.
    constexpr size_t kPrefix = 64;
    struct Entry {
        std::array<uint8_t, kPrefix> key;
        size_t index;
    };
    const size_t n = start_.size() - 1;
    std::vector<Entry> entries(n);
    for (size_t i = 0; i < n; ++i) {
        entries[i].key.fill(0);
        collator_->SortKeyPrefix(Line(i), entries[i].key.data(), kPrefix);
        entries[i].index = i;
    }
    auto compare = [this](const Entry& a, const Entry& b) {
        const int c = std::memcmp(a.key.data(), b.key.data(), kPrefix);
        return c != 0 ? c : Compare(a.index, b.index);
    };
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const Entry& a, const Entry& b) { return compare(a, b) < 0; });
    std::vector<size_t> order(n);
    for (size_t k = 0; k < n; ++k) order[k] = entries[k].index;
    if (sameAsPrevious) {
        sameAsPrevious->assign(n, false);
        for (size_t k = 1; k < n; ++k) (*sameAsPrevious)[k] = compare(entries[k - 1], entries[k]) == 0;
    }
    return order;
}

StringList SortedUniqueLines(StringList lines, const Collator& collator) {
    std::vector<bool> same;
    const std::vector<size_t> order = CollatedLines(lines, collator).StableOrder(&same);
    std::vector<size_t> kept;
    kept.reserve(order.size());
    for (size_t k = 0; k < order.size(); ++k)
        if (!same[k]) kept.push_back(order[k]);
    return Pick(lines, kept);
}

void StableSortLines(StringList& lines, const Collator& collator, const std::vector<bool>* unchanged,
                     std::vector<bool>* sameAsPrevious) {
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
            if (sameAsPrevious) {
                sameAsPrevious->assign(order.size(), false);
                for (size_t k = 1; k < order.size(); ++k) (*sameAsPrevious)[k] = view.Equal(order[k - 1], order[k]);
            }
        }
    }
    if (order.empty() && !lines.empty()) order = view.StableOrder(sameAsPrevious);
    if (lines.empty() && sameAsPrevious) sameAsPrevious->clear();
    lines = Pick(lines, order);
}

}  // namespace findlark
