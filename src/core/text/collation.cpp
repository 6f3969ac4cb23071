#include "core/text/collation.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/tblcoll.h>
#include <unicode/ucol.h>
#include <unicode/uiter.h>
#include <unicode/unistr.h>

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

std::string IcuLocaleName(std::string_view name) {
    std::string base(name.substr(0, name.find_first_of(".@")));
    if (base.empty() || base == "C" || base == "POSIX") return "root";
    return base;
}

}  // namespace

Collator::Collator(std::string_view localeName) {
    UErrorCode status = U_ZERO_ERROR;
    impl_.reset(icu::Collator::createInstance(icu::Locale(IcuLocaleName(localeName).c_str()), status));
    if (U_FAILURE(status) || !impl_) {
        status = U_ZERO_ERROR;
        impl_.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    impl_->setStrength(icu::Collator::SECONDARY);
}

Collator::~Collator() = default;

int Collator::Compare(std::string_view a, std::string_view b) const {
    UErrorCode status = U_ZERO_ERROR;
    return impl_->compare(ToUnicode(a), ToUnicode(b), status);
}

int Collator::CompareUtf16(std::u16string_view a, std::u16string_view b) const {
    UErrorCode status = U_ZERO_ERROR;
    return impl_->compare(a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()),
                          status);
}

std::string Collator::SortKey(std::string_view text) const {
    const icu::UnicodeString u = ToUnicode(text);
    std::string key(text.size() * 2 + 16, '\0');
    int32_t n = impl_->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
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
    uint32_t state[2] = {0, 0};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n =
        ucol_nextSortKeyPart(impl_->toUCollator(), &it, state, out, static_cast<int32_t>(capacity), &status);
    return U_FAILURE(status) || n < 0 ? 0 : static_cast<size_t>(n);
}

const Collator& UserCollator() {
    static const Collator collator([] {
        for (const char* var : {"LC_ALL", "LC_COLLATE", "LANG"}) {
            const char* v = std::getenv(var);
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
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });

    SortedStringList list(collator);
    list.lines_.reserve(lines.size());
    list.keys_.reserve(lines.size());
    for (size_t i : order) {
        if (!list.keys_.empty() && list.keys_.back() == keys[i]) continue;
        list.keys_.push_back(std::move(keys[i]));
        list.lines_.push_back(lines[i]);
    }
    return list;
}

bool SortedStringList::Add(std::string line) {
    std::string key = collator_->SortKey(line);
    const auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
    if (it != keys_.end() && *it == key) return false;
    const auto at = it - keys_.begin();
    keys_.insert(it, std::move(key));
    lines_.insert(lines_.begin() + at, std::move(line));
    return true;
}

long SortedStringList::IndexOf(std::string_view line) const {
    const std::string key = collator_->SortKey(line);
    const auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
    if (it == keys_.end() || *it != key) return -1;
    return static_cast<long>(it - keys_.begin());
}

void SortedStringList::Delete(size_t index) {
    keys_.erase(keys_.begin() + static_cast<long>(index));
    lines_.erase(lines_.begin() + static_cast<long>(index));
}

}  // namespace findlark
