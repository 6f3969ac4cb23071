/*
 * Orders Windows-1252 text by a locale's rules through ICU and keeps sorted lists on top of that.
 * Compare and CompareUtf16 ask ICU directly, SortKey turns a text into bytes that SortedStringList
 * can search without ICU, and AsciiRanks gives callers a table to settle simple cases themselves.
 * These must agree with one another, so they all rest on the strength set in the constructor. A
 * list holds keys and lines in parallel vectors, and additions and deletions must hit the same
 * index in both.
 */
#include "core/text/collation.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/tblcoll.h>
#include <unicode/ucol.h>
#include <unicode/uiter.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/usetiter.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "core/text/cp1252.h"

namespace findlark {
namespace {

icu::UnicodeString ToUnicode(std::string_view text) {
    const std::u16string u = Cp1252ToUtf16(text);
    return icu::UnicodeString(u.data(), static_cast<int32_t>(u.size()));
}

// Drops the encoding and modifier, so "de_DE.UTF-8@euro" becomes "de_DE"; a name with neither is
// kept whole.
std::string IcuLocaleName(std::string_view name) {
    std::string base(name.substr(0, name.find_first_of(".@")));
    if (base.empty() || base == "C" || base == "POSIX") return "root";
    return base;
}

}  // namespace

Collator::Collator(std::string_view localeName) {
    UErrorCode status = U_ZERO_ERROR;
    impl_.reset(
        icu::Collator::createInstance(icu::Locale(IcuLocaleName(localeName).c_str()), status));
    if (U_FAILURE(status) || !impl_) {
        // ICU calls do nothing when handed a status that already holds a failure, so it is reset
        // before the root collation is tried.
        status = U_ZERO_ERROR;
        impl_.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    impl_->setStrength(icu::Collator::SECONDARY);
}

Collator::~Collator() = default;

int Collator::Compare(std::string_view a, std::string_view b) const {
    // Bulk sorts compare here wherever the ASCII ranks do not decide; converting into buffers
    // kept per thread spares two allocations per comparison.
    thread_local std::u16string ua, ub;
    auto convert = [](std::string_view text, std::u16string& out) {
        // Each Windows-1252 byte becomes exactly one UTF-16 unit, so the lengths match. The
        // buffers keep their capacity between calls.
        out.resize(text.size());
        for (size_t i = 0; i < text.size(); ++i)
            out[i] = static_cast<char16_t>(Cp1252ToCodePoint(static_cast<unsigned char>(text[i])));
    };
    convert(a, ua);
    convert(b, ub);
    return CompareUtf16(ua, ub);
}

int Collator::CompareUtf16(std::u16string_view a, std::u16string_view b) const {
    UErrorCode status = U_ZERO_ERROR;
    return impl_->compare(a.data(), static_cast<int32_t>(a.size()), b.data(),
                          static_cast<int32_t>(b.size()), status);
}

std::string Collator::SortKey(std::string_view text) const {
    const icu::UnicodeString u = ToUnicode(text);
    // A first guess: 10 bytes of text get a buffer of 36. If the key is longer, getSortKey still
    // returns the full length it needs, and the second call fits exactly.
    std::string key(text.size() * 2 + 16, '\0');
    int32_t n = impl_->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()),
                                  static_cast<int32_t>(key.size()));
    if (n > static_cast<int32_t>(key.size())) {
        key.resize(n);
        n = impl_->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), n);
    }
    key.resize(n > 0 ? n - 1 : 0);  // without the terminating zero byte
    return key;
}

size_t Collator::SortKeyPrefix(std::u16string_view text, uint8_t* out, size_t capacity) const {
    UCharIterator it;
    uiter_setString(&it, text.data(), static_cast<int32_t>(text.size()));
    // A zeroed state starts at the beginning of the key. It is dropped after the call, so each
    // call yields the first part and never a continuation.
    uint32_t state[2] = {0, 0};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucol_nextSortKeyPart(impl_->toUCollator(), &it, state, out,
                                           static_cast<int32_t>(capacity), &status);
    return U_FAILURE(status) || n < 0 ? 0 : static_cast<size_t>(n);
}

const std::array<uint8_t, 128>* Collator::AsciiRanks() const {
    // Concurrent first callers wait for one computation. Each early return leaves ranksUsable_
    // false, and the table is not tried again for this collator.
    std::call_once(ranksOnce_, [this] {
        UErrorCode status = U_ZERO_ERROR;
        // Each of these settings breaks a character-by-character decision. With numeric ordering,
        // for instance, "10" sorts after "9" although '1' ranks below '9'.
        if (impl_->getAttribute(UCOL_ALTERNATE_HANDLING, status) != UCOL_NON_IGNORABLE ||
            impl_->getAttribute(UCOL_CASE_LEVEL, status) != UCOL_OFF ||
            impl_->getAttribute(UCOL_NUMERIC_COLLATION, status) != UCOL_OFF || U_FAILURE(status))
            return;
        // No contraction (or context) may join two ASCII characters; one that joins an ASCII
        // character to a following non-ASCII one is why the character after a decisive
        // position must be ASCII. The root collation has none of the first kind and maps each
        // printable ASCII character to one collation element (a test checks both against its
        // whole contraction and expansion set, which takes milliseconds to walk), so only what
        // the locale tailors is looked at here; a tailored ASCII character gets no rank.
        const std::unique_ptr<icu::UnicodeSet> tailored(impl_->getTailoredSet(status));
        if (U_FAILURE(status) || !tailored) return;
        for (icu::UnicodeSetIterator it(*tailored); it.next();) {
            if (!it.isString()) continue;
            const icu::UnicodeString& s = it.getString();
            // Two ASCII neighbours in a tailored string, such as a "ch" sorted as one letter, rule
            // out the whole table.
            for (int32_t k = 0; k + 1 < s.length(); ++k)
                if (s[k] < 0x80 && s[k + 1] < 0x80) return;
        }
        // Works on a clone because setStrength changes the collator, and impl_ has to stay at
        // secondary strength.
        std::unique_ptr<icu::Collator> primary(impl_->clone());
        if (!primary) return;
        primary->setStrength(icu::Collator::PRIMARY);
        std::vector<char16_t> chars;
        for (char16_t c = 0x20; c < 0x7F; ++c) {
            // One collation element with a primary weight: untailored, not ignorable.
            if (tailored->contains(c) ||
                primary->compare(icu::UnicodeString(c), icu::UnicodeString(), status) == 0)
                continue;
            chars.push_back(c);
        }
        auto cmp = [&](char16_t a, char16_t b) {
            return primary->compare(icu::UnicodeString(a), icu::UnicodeString(b), status);
        };
        std::stable_sort(chars.begin(), chars.end(),
                         [&](char16_t a, char16_t b) { return cmp(a, b) < 0; });
        std::array<uint8_t, 128> ranks{};
        uint8_t rank = 0;
        for (size_t k = 0; k < chars.size(); ++k) {
            // Characters that differ only in case, such as 'a' and 'A', have equal primaries and
            // share a rank. Ranks start at 1, which leaves 0 for characters without one, and at
            // most 95 characters take part, so a byte is enough.
            if (k == 0 || cmp(chars[k - 1], chars[k]) != 0) {
                ++rank;
            } else if (impl_->compare(icu::UnicodeString(chars[k - 1]),
                                      icu::UnicodeString(chars[k]), status) != 0) {
                return;  // equal primaries told apart by a secondary weight
            }
            ranks[chars[k]] = rank;
        }
        // One check is enough for all the comparisons above, since a failure stays in status. The
        // members are set only after it, so a half-built table is never handed out.
        if (U_FAILURE(status)) return;
        ranks_ = ranks;
        ranksUsable_ = true;
    });
    return ranksUsable_ ? &ranks_ : nullptr;
}

const Collator& UserCollator() {
    static const Collator collator([] {
        for (const char* var : {"LC_ALL", "LC_COLLATE", "LANG"}) {
            const char* v = std::getenv(var);
            // A variable set to an empty text counts as unset, and the next one is tried.
            if (v && *v) return std::string(v);
        }
        return std::string();
    }());
    return collator;
}

SortedStringList SortedStringList::FromLines(const StringList& lines, const Collator& collator) {
    std::vector<std::string> keys;
    keys.reserve(lines.size());
    for (const auto& l : lines) keys.push_back(collator.SortKey(l));
    std::vector<size_t> order(lines.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Sorts positions rather than lines, with each key computed once. Being stable, it puts the
    // earliest of several equal lines first, so of "Apple" and "apple" the one that came first is
    // kept below.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return keys[a] < keys[b]; });

    SortedStringList list(collator);
    list.lines_.reserve(lines.size());
    list.keys_.reserve(lines.size());
    for (size_t i : order) {
        // Compares with the last key kept, because the kept entries of keys have already been
        // moved out.
        if (!list.keys_.empty() && list.keys_.back() == keys[i]) continue;
        list.keys_.push_back(std::move(keys[i]));
        list.lines_.push_back(lines[i]);
    }
    return list;
}

bool SortedStringList::Add(std::string line) {
    std::string key = collator_->SortKey(line);
    // std::string compares bytes as unsigned values, which is the order sort keys are made for.
    const auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
    if (it != keys_.end() && *it == key) return false;
    // The position is taken before the insertion, which may reallocate keys_ and invalidate the
    // iterator.
    const auto at = it - keys_.begin();
    keys_.insert(it, std::move(key));
    lines_.insert(lines_.begin() + at, std::move(line));
    return true;
}

// A binary search by key, so a line that differs only in case is found too. The index holds until
// the next Add or Delete.
long SortedStringList::IndexOf(std::string_view line) const {
    const std::string key = collator_->SortKey(line);
    const auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
    if (it == keys_.end() || *it != key) return -1;
    return static_cast<long>(it - keys_.begin());
}

// The index must be below Count(); it is not checked here.
void SortedStringList::Delete(size_t index) {
    keys_.erase(keys_.begin() + static_cast<long>(index));
    lines_.erase(lines_.begin() + static_cast<long>(index));
}

}  // namespace findlark
