#include "core/results/collated_lines.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>
#include <numeric>
#include <string_view>

#include "core/results/text_scan.h"
#include "core/text/cp1252.h"

namespace findlark {
namespace {

const std::array<char16_t, 256>& Utf16Table() {
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[b] = static_cast<char16_t>(Cp1252ToCodePoint(static_cast<unsigned char>(b)));
        return t;
    }();
    return table;
}

// The lines in the new order. (Copies would lie in memory in list order, which the passes that
// follow read a little faster, but not by what the copying costs.)
StringList Pick(StringList& lines, const std::vector<size_t>& order) {
    StringList out;
    out.reserve(order.size());
    for (const size_t i : order) out.push_back(std::move(lines[i]));
    return out;
}

}  // namespace

namespace {

constexpr int kUndecided = 2;

bool Ranked(const std::array<uint8_t, 128>& ranks, char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x80 && ranks[u] != 0;
}

// The rule of Collator::AsciiRanks on two whole texts: -1, 0 or 1, or kUndecided.
int CompareByRanks(const std::array<uint8_t, 128>& ranks, bool printableRanked, std::string_view a,
                   std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    // Lines that sort next to each other share long starts. Where every printable ASCII
    // character has a rank, sixteen bytes at a time that are equal and printable are passed
    // over, as the loop below would pass over them one by one.
    if (printableRanked)
        for (; i + 16 <= n; i += 16) {
            const Bytes16 x = Load16(a.data() + i), y = Load16(b.data() + i);
            if (const size_t k = FirstLane((x != y) | (x < ' ') | (x > '~')); k < 16) {
                i += k;
                break;
            }
        }
    for (; i < n; ++i) {
        if (a[i] == b[i]) {
            if (!Ranked(ranks, a[i])) return kUndecided;
            continue;
        }
        if (!Ranked(ranks, a[i]) || !Ranked(ranks, b[i])) return kUndecided;
        const uint8_t ra = ranks[static_cast<unsigned char>(a[i])],
                      rb = ranks[static_cast<unsigned char>(b[i])];
        if (ra == rb) continue;
        if ((i + 1 < a.size() && static_cast<unsigned char>(a[i + 1]) >= 0x80) ||
            (i + 1 < b.size() && static_cast<unsigned char>(b[i + 1]) >= 0x80))
            return kUndecided;
        return ra < rb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    const std::string_view longer = a.size() > b.size() ? a : b;
    if (!Ranked(ranks, longer[n])) return kUndecided;
    return a.size() < b.size() ? -1 : 1;
}

// Sorts the entries stably by `compare` (negative, zero, positive) and gives their indices in
// the new order, marking each entry that compares equal to the one before it.
template <class Entry, class Compare>
std::vector<size_t> SortedOrder(std::vector<Entry>& entries, const Compare& compare,
                                std::vector<bool>* sameAsPrevious) {
    // Entries that compare equal keep their order, as in a stable sort: their index decides.
    // Sorting in place so is quicker than the merging of a stable sort.
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        const int c = compare(a, b);
        return c < 0 || (c == 0 && a.index < b.index);
    });
    const size_t n = entries.size();
    std::vector<size_t> order(n);
    for (size_t k = 0; k < n; ++k) order[k] = entries[k].index;
    if (sameAsPrevious) {
        sameAsPrevious->assign(n, false);
        for (size_t k = 1; k < n; ++k)
            (*sameAsPrevious)[k] = compare(entries[k - 1], entries[k]) == 0;
    }
    return order;
}

}  // namespace

namespace {

// The line in UTF-16 at `out`, which holds as many characters as the line bytes.
void Widen(std::string_view line, char16_t* out) {
    // The code page equals Latin-1 except for 0x80 to 0x9F: widen every byte, then mend
    // those few.
    const auto* in = reinterpret_cast<const unsigned char*>(line.data());
    bool mend = false;
    for (size_t i = 0; i < line.size(); ++i) {
        out[i] = in[i];
        mend |= (in[i] & 0xE0) == 0x80;
    }
    if (mend) {
        const auto& table = Utf16Table();
        for (size_t i = 0; i < line.size(); ++i) out[i] = table[in[i]];
    }
}

}  // namespace

CollatedLines::CollatedLines(const StringList& lines, const Collator& collator)
    : lines_(&lines), collator_(&collator), ranks_(collator.AsciiRanks()) {
    if (ranks_) {
        printableRanked_ = std::all_of(ranks_->begin() + 0x20, ranks_->begin() + 0x7F,
                                       [](uint8_t rank) { return rank != 0; });
        return;
    }
    size_t total = 0;
    for (const auto& l : lines) total += l.size();
    text_.resize(total);
    start_.reserve(lines.size() + 1);
    size_t at = 0;
    for (const auto& l : lines) {
        start_.push_back(at);
        Widen(l, text_.data() + at);
        at += l.size();
    }
    start_.push_back(total);
}

int CollatedLines::Compare(size_t a, size_t b) const {
    if (!ranks_) return collator_->CompareUtf16(Line16(a), Line16(b));
    const int c = CompareByRanks(*ranks_, printableRanked_, (*lines_)[a], (*lines_)[b]);
    return c != kUndecided ? c : collator_->CompareUtf16(Wide(a), Wide(b));
}

std::u16string_view CollatedLines::Wide(size_t i) const {
    if (wide_.empty()) wide_.resize(lines_->size());
    const std::string& line = (*lines_)[i];
    if (wide_[i].size() != line.size()) {
        wide_[i].resize(line.size());
        Widen(line, wide_[i].data());
    }
    return wide_[i];
}

std::vector<size_t> CollatedLines::StableOrder(std::vector<bool>* sameAsPrevious) const {
    if (ranks_) return OrderByRanks(sameAsPrevious);
    return lines_->size() < kKeySortFrom ? OrderByComparing(sameAsPrevious)
                                         : OrderByKeyPrefix(sameAsPrevious);
}

std::vector<size_t> CollatedLines::OrderByRanks(std::vector<bool>* sameAsPrevious) const {
    // Each line is represented by the ranks of its first ranked characters after the start
    // that all lines share (hit lines all begin with "<P><A HREF="http://"); where those do
    // not decide, the lines are compared in full. The ranks are packed eight to a word, the
    // first in the highest byte, so that a comparison of words orders as one of the ranks.
    constexpr size_t kWords = 6, kPrefix = 8 * kWords;
    struct Entry {
        std::array<uint64_t, kWords> key;
        uint8_t valid;     // ranked characters after the shared start, at most kPrefix
        bool complete;     // they end the line
        bool nextIsAscii;  // the character after them is ASCII (or there is none)
        uint32_t index;
    };
    const auto& ranks = *ranks_;
    const StringList& lines = *lines_;
    const size_t n = lines.size();

    size_t shared = 0;  // ranked characters at the start of every line
    if (n > 0) {
        const std::string& first = lines[0];
        while (shared < first.size() && Ranked(ranks, first[shared])) ++shared;
        for (size_t i = 1; i < n && shared > 0; ++i) {
            const std::string_view l = lines[i];
            if (l.substr(0, shared) == std::string_view(first).substr(0, shared)) continue;
            size_t k = 0;
            while (k < shared && k < l.size() && l[k] == first[k]) ++k;
            shared = k;
        }
    }

    std::vector<Entry> entries(n);
    for (size_t i = 0; i < n; ++i) {
        const std::string_view l =
            std::string_view(lines[i]).substr(std::min(shared, lines[i].size()));
        const std::string_view head = l.substr(0, kPrefix);
        size_t k = 0;
        if (printableRanked_ && head.size() == kPrefix)
            for (; k < kPrefix; k += 16)
                if (const size_t lane = FirstLane((Load16(head.data() + k) < ' ') |
                                                  (Load16(head.data() + k) > '~'));
                    lane < 16) {
                    k += lane;
                    break;
                }
        while (k < head.size() && Ranked(ranks, head[k])) ++k;
        uint8_t bytes[kPrefix] = {};
        for (size_t j = 0; j < k; ++j) bytes[j] = ranks[static_cast<unsigned char>(head[j])];
        Entry& e = entries[i];
        for (size_t w = 0; w < kWords; ++w) {
            std::memcpy(&e.key[w], bytes + 8 * w, 8);
            if constexpr (std::endian::native == std::endian::little)
                e.key[w] = __builtin_bswap64(e.key[w]);
        }
        e.valid = static_cast<uint8_t>(k);
        e.complete = k == l.size();
        e.nextIsAscii = k >= l.size() || static_cast<unsigned char>(l[k]) < 0x80;
        e.index = static_cast<uint32_t>(i);
    }
    auto compare = [&](const Entry& a, const Entry& b) {
        const size_t m = std::min(a.valid, b.valid);
        // The first rank that differs, at d (m where the first m agree).
        size_t d = m, w = 0;
        for (; 8 * w < m; ++w)
            if (a.key[w] != b.key[w]) {
                d = std::min<size_t>(m, 8 * w + std::countl_zero(a.key[w] ^ b.key[w]) / 8);
                break;
            }
        if (d < m) {
            // The characters after the difference: ranked ones in the key, or the end.
            const bool aNext = d + 1 < a.valid || (d + 1 == a.valid && a.nextIsAscii);
            const bool bNext = d + 1 < b.valid || (d + 1 == b.valid && b.nextIsAscii);
            if (aNext && bNext) return a.key[w] < b.key[w] ? -1 : 1;
        } else if (a.valid == b.valid) {
            if (a.complete && b.complete) return 0;
        } else if (a.valid < b.valid ? a.complete : b.complete) {
            return a.valid < b.valid ? -1 : 1;
        }
        return Compare(a.index, b.index);
    };
    return SortedOrder(entries, compare, sameAsPrevious);
}

std::vector<size_t> CollatedLines::OrderByComparing(std::vector<bool>* sameAsPrevious) const {
    std::vector<size_t> order(lines_->size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) { return Less(a, b); });
    if (sameAsPrevious) {
        sameAsPrevious->assign(order.size(), false);
        for (size_t k = 1; k < order.size(); ++k)
            (*sameAsPrevious)[k] = Equal(order[k - 1], order[k]);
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
    const size_t n = lines_->size();
    std::vector<Entry> entries(n);
    for (size_t i = 0; i < n; ++i) {
        entries[i].key.fill(0);
        collator_->SortKeyPrefix(Line16(i), entries[i].key.data(), kPrefix);
        entries[i].index = i;
    }
    auto compare = [this](const Entry& a, const Entry& b) {
        const int c = std::memcmp(a.key.data(), b.key.data(), kPrefix);
        return c != 0 ? c : Compare(a.index, b.index);
    };
    return SortedOrder(entries, compare, sameAsPrevious);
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

void StableSortLines(StringList& lines, const Collator& collator,
                     const std::vector<bool>* unchanged, std::vector<bool>* sameAsPrevious) {
    const CollatedLines view(lines, collator);
    std::vector<size_t> order;
    if (unchanged && unchanged->size() == lines.size()) {
        std::vector<size_t> still, moved;
        for (size_t i = 0; i < lines.size(); ++i) ((*unchanged)[i] ? still : moved).push_back(i);
        bool inOrder = true;
        for (size_t k = 1; k < still.size() && inOrder; ++k)
            inOrder = !view.Less(still[k], still[k - 1]);
        if (inOrder) {
            std::stable_sort(moved.begin(), moved.end(),
                             [&](size_t a, size_t b) { return view.Less(a, b); });
            order.reserve(lines.size());
            // Ties go by the old position, which is what one stable sort of the whole list gives.
            std::merge(still.begin(), still.end(), moved.begin(), moved.end(),
                       std::back_inserter(order), [&](size_t a, size_t b) {
                           const int c = view.Compare(a, b);
                           return c < 0 || (c == 0 && a < b);
                       });
            if (sameAsPrevious) {
                sameAsPrevious->assign(order.size(), false);
                for (size_t k = 1; k < order.size(); ++k)
                    (*sameAsPrevious)[k] = view.Equal(order[k - 1], order[k]);
            }
        }
    }
    if (order.empty() && !lines.empty()) order = view.StableOrder(sameAsPrevious);
    if (lines.empty() && sameAsPrevious) sameAsPrevious->clear();
    lines = Pick(lines, order);
}

}  // namespace findlark
