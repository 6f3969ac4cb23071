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
    size_t i = 0;
    // Sixteen bytes at a time from a register: read back from the line after each store,
    // as the stores could change it, a byte costs several instructions.
    for (; i + 16 <= line.size(); i += 16) {
        Bytes16 block = Load16(line.data() + i);
        mend |= FirstLane((block & Repeated16('\xE0')) == Repeated16('\x80')) < 16;
        for (size_t k = 0; k < 16; ++k) out[i + k] = block[k];
    }
    for (; i < line.size(); ++i) {
        out[i] = in[i];
        mend |= (in[i] & 0xE0) == 0x80;
    }
    if (mend) {
        const auto& table = Utf16Table();
        for (i = 0; i < line.size(); ++i) out[i] = table[in[i]];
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

namespace {

struct Numbered {
    uint64_t word;
    uint32_t line;
};

// Sorts by the numbers (lines with equal numbers in any order): by the highest byte in which
// they differ, then each set with one value there by the next byte in which its numbers
// differ, and so on; `scratch` has room for n. A most-significant-digit radix sort, a byte a
// digit. Its plain reference, a stable sort by the collator, is in
// tests/core/results/collated_lines_test.cpp
// (CollatedLines.EveryWayOfOrderingAgreesWithTheCollator).
void SortByNumber(Numbered* items, Numbered* scratch, size_t n) {
    if (n < 32) {
        std::sort(items, items + n,
                  [](const Numbered& x, const Numbered& y) { return x.word < y.word; });
        return;
    }
    uint64_t any = 0, all = ~uint64_t{0};
    for (size_t k = 0; k < n; ++k) {
        any |= items[k].word;
        all &= items[k].word;
    }
    if (any == all) return;
    const int shift = (63 - std::countl_zero(any ^ all)) / 8 * 8;
    auto byteOf = [shift](const Numbered& x) { return (x.word >> shift) & 0xFF; };
    std::array<size_t, 257> start{};
    for (size_t k = 0; k < n; ++k) ++start[byteOf(items[k]) + 1];
    for (size_t v = 0; v < 256; ++v) start[v + 1] += start[v];
    std::array<size_t, 256> at;
    std::copy(start.begin(), start.end() - 1, at.begin());
    for (size_t k = 0; k < n; ++k) scratch[at[byteOf(items[k])]++] = items[k];
    std::copy(scratch, scratch + n, items);
    for (size_t v = 0; v < 256; ++v)
        if (start[v + 1] - start[v] > 1)
            SortByNumber(items + start[v], scratch + start[v], start[v + 1] - start[v]);
}

// The collator's order of lines through their ASCII ranks, eight characters at a time. Where
// two lines agree in their ranks up to a position, hold ranked characters there and go on with
// a ranked character, an ASCII one or the end, different ranks there order them. So a group of
// lines that agree in their first 8w ranks, and go on so through the next eight characters,
// is sorted by the next eight ranks taken as one number, and each set of lines with the same
// number is a group of its own, a word further on. The lines that do not go on so, and small
// groups, are sorted by comparison.
class RankOrder {
  public:
    // Every line begins with the same `shared` ranked characters.
    RankOrder(const CollatedLines& view, const StringList& lines,
              const std::array<uint8_t, 128>& ranks, size_t shared)
        : view_(view),
          lines_(lines),
          ranks_(ranks),
          shared_(shared),
          order_(lines.size()),
          leaf_(lines.size(), kCompared),
          equalBefore_(lines.size(), false) {
        std::iota(order_.begin(), order_.end(), uint32_t{0});
        Sort(0, order_.size(), 0);
    }

    std::vector<size_t> Order(std::vector<bool>* sameAsPrevious) const {
        const size_t n = order_.size();
        if (sameAsPrevious) {
            sameAsPrevious->assign(n, false);
            for (size_t k = 1; k < n; ++k) {
                const uint32_t a = order_[k - 1], b = order_[k];
                // Lines that different numbers put apart differ; lines of one small group
                // side by side were compared.
                if (leaf_[a] != kCompared && leaf_[b] != kCompared)
                    (*sameAsPrevious)[k] = leaf_[a] == leaf_[b] && equalBefore_[b];
                else
                    (*sameAsPrevious)[k] = view_.Compare(a, b) == 0;
            }
        }
        return std::vector<size_t>(order_.begin(), order_.end());
    }

  private:
    // Groups up to this size are sorted by comparison, and so are groups this many words on.
    static constexpr size_t kSmall = 16, kWords = 8;
    // The last group of a line, or this for a line sorted by comparison into a larger group.
    static constexpr uint32_t kCompared = 0;

    // Sorts a small group by inserting one line after the other; every two lines that end up
    // side by side are compared on the way, which tells whether they are equal.
    void InsertionSort(size_t b, size_t e) {
        for (size_t k = b; k < e; ++k) PrefetchLine(lines_, order_[k], shared_);
        const uint32_t leaf = nextLeaf_++;
        for (size_t k = b; k < e; ++k) {
            const uint32_t line = order_[k];
            leaf_[line] = leaf;
            size_t at = k;
            int c = 0, passed = 0;  // the comparisons with the lines before and after it
            while (at > b && ((c = view_.Compare(order_[at - 1], line)) > 0 ||
                              (c == 0 && order_[at - 1] > line))) {
                passed = c;
                order_[at] = order_[at - 1];
                --at;
            }
            order_[at] = line;
            if (at < k) equalBefore_[order_[at + 1]] = passed == 0;
            equalBefore_[line] = at > b && c == 0;
        }
    }

    // The ranks of the characters [at, at + 8) after the shared start, as one number with the
    // first in the highest byte, where they are all ranked and followed by an ASCII character
    // or the end.
    bool Word(uint32_t line, size_t at, uint64_t& word) const {
        const std::string& l = lines_[line];
        const size_t from = shared_ + at;
        if (from + 8 > l.size()) return false;
        word = 0;
        for (size_t j = from; j < from + 8; ++j) {
            const auto c = static_cast<unsigned char>(l[j]);
            const uint8_t rank = c < 0x80 ? ranks_[c] : 0;
            if (rank == 0) return false;
            word = word << 8 | rank;
        }
        return from + 8 == l.size() || static_cast<unsigned char>(l[from + 8]) < 0x80;
    }

    // Sorts order_[b, e), lines that agree in their first 8w ranks and go on so.
    void Sort(size_t b, size_t e, size_t w) {
        const auto first = order_.begin();
        if (e - b <= kSmall) return InsertionSort(b, e);
        if (w == kWords) {
            std::sort(first + b, first + e,
                      [this](uint32_t x, uint32_t y) { return view_.LessOrEarlier(x, y); });
            return;
        }
        std::vector<Numbered> numbered;
        numbered.reserve(e - b);
        std::vector<uint32_t> others;
        for (size_t k = b; k < e; ++k) {
            if (k + 2 * kLinesAhead < e) Prefetch(&lines_[order_[k + 2 * kLinesAhead]]);
            if (k + kLinesAhead < e) PrefetchLine(lines_, order_[k + kLinesAhead], shared_ + 8 * w);
            uint64_t word;
            if (Word(order_[k], 8 * w, word))
                numbered.push_back({word, order_[k]});
            else
                others.push_back(order_[k]);
        }
        std::vector<Numbered> scratch(numbered.size());
        SortByNumber(numbered.data(), scratch.data(), numbered.size());
        const size_t count = numbered.size();
        for (size_t k = 0; k < count; ++k) order_[b + k] = numbered[k].line;
        for (size_t k = 0, end; k < count; k = end) {
            end = k + 1;
            while (end < count && numbered[end].word == numbered[k].word) ++end;
            if (end - k == 1)
                leaf_[order_[b + k]] = nextLeaf_++;
            else
                Sort(b + k, b + end, w + 1);
        }
        if (others.empty()) return;
        auto less = [this](uint32_t x, uint32_t y) { return view_.LessOrEarlier(x, y); };
        std::sort(others.begin(), others.end(), less);
        for (const uint32_t line : others) leaf_[line] = kCompared;
        std::vector<uint32_t> merged;
        merged.reserve(e - b);
        std::merge(first + b, first + b + count, others.begin(), others.end(),
                   std::back_inserter(merged), less);
        std::copy(merged.begin(), merged.end(), first + b);
    }

    const CollatedLines& view_;
    const StringList& lines_;
    const std::array<uint8_t, 128>& ranks_;
    size_t shared_;
    std::vector<uint32_t> order_;
    std::vector<uint32_t> leaf_;     // by line
    std::vector<bool> equalBefore_;  // by line, in its small group
    uint32_t nextLeaf_ = kCompared + 1;
};

}  // namespace

std::vector<size_t> CollatedLines::OrderByRanks(std::vector<bool>* sameAsPrevious) const {
    const auto& ranks = *ranks_;
    const StringList& lines = *lines_;
    const size_t n = lines.size();
    // Hit lines all begin with "<P><A HREF="http://"; the ranks are taken after that start.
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
    return RankOrder(*this, lines, ranks, shared).Order(sameAsPrevious);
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
        // The check compares the unchanged lines side by side, which tells the equal ones too.
        std::vector<bool> stillSame(still.size(), false);
        bool inOrder = true;
        for (size_t k = 1; k < still.size() && inOrder; ++k) {
            if (k + kLinesAhead < still.size()) PrefetchLine(lines, still[k + kLinesAhead]);
            const int c = view.Compare(still[k], still[k - 1]);
            inOrder = c >= 0;
            stillSame[k] = c == 0;
        }
        if (inOrder) {
            std::stable_sort(moved.begin(), moved.end(),
                             [&](size_t a, size_t b) { return view.Less(a, b); });
            order.reserve(lines.size());
            // Ties go by the old position, which is what one stable sort of the whole list gives.
            std::merge(still.begin(), still.end(), moved.begin(), moved.end(),
                       std::back_inserter(order),
                       [&](size_t a, size_t b) { return view.LessOrEarlier(a, b); });
            if (sameAsPrevious) {
                constexpr size_t kMoved = SIZE_MAX;
                std::vector<size_t> stillAt(lines.size(), kMoved);
                for (size_t k = 0; k < still.size(); ++k) stillAt[still[k]] = k;
                sameAsPrevious->assign(order.size(), false);
                for (size_t k = 1; k < order.size(); ++k) {
                    const size_t a = stillAt[order[k - 1]], b = stillAt[order[k]];
                    (*sameAsPrevious)[k] = a != kMoved && b == a + 1
                                               ? stillSame[b]
                                               : view.Equal(order[k - 1], order[k]);
                }
            }
        }
    }
    if (order.empty() && !lines.empty()) order = view.StableOrder(sameAsPrevious);
    if (lines.empty() && sameAsPrevious) sameAsPrevious->clear();
    // Lines that were in order already stay where they are.
    bool moves = false;
    for (size_t k = 0; k < order.size() && !moves; ++k) moves = order[k] != k;
    if (moves) lines = Pick(lines, order);
}

}  // namespace findlark
