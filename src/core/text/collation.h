#pragma once
// Case-insensitive comparison under the user's locale, and the sorted string list built on it.
#include <unicode/uversion.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/text/lines.h"

U_NAMESPACE_BEGIN
class Collator;
U_NAMESPACE_END

namespace findlark {

class Collator {
  public:
    // A collator for a locale name as the environment writes it ("de_DE.UTF-8@euro");
    // empty, "C" and "POSIX" give the root collation. Strength secondary: case is ignored,
    // accents are not.
    explicit Collator(std::string_view localeName);
    ~Collator();
    Collator(const Collator&) = delete;
    Collator& operator=(const Collator&) = delete;

    // Negative, zero or positive; both texts are Windows-1252.
    int Compare(std::string_view a, std::string_view b) const;
    // The same order for texts already converted with Cp1252ToUtf16, so that a bulk sort
    // converts each text once instead of at every comparison.
    int CompareUtf16(std::u16string_view a, std::u16string_view b) const;
    // Byte strings whose plain comparison orders as Compare does; equal keys mean equal texts.
    std::string SortKey(std::string_view text) const;
    // The first bytes of the sort key of a UTF-16 text, at most `capacity`; gives how many
    // were written. Cheaper than the whole key when only its start is needed.
    size_t SortKeyPrefix(std::u16string_view text, uint8_t* out, size_t capacity) const;

    // A shortcut for bulk sorting, found once on first use (well under a millisecond: only
    // the locale's tailoring is looked at). Each printable ASCII character that the locale
    // does not tailor gets a rank of its primary weight (0: no rank). Where two texts hold ranked
    // characters up to the first position whose ranks differ, and the character after that position
    // is ASCII or the end in both, the smaller rank is the smaller text, as Compare would say.
    // Where they hold the same ranked characters throughout, they are equal; where one ends
    // first and the other goes on with a ranked character, the shorter is smaller. Anything
    // else needs Compare. Null when the collation allows no such shortcut (contractions of
    // two ASCII characters, numeric or shifted ordering, a case level).
    const std::array<uint8_t, 128>* AsciiRanks() const;

  private:
    std::unique_ptr<icu::Collator> impl_;
    mutable std::once_flag ranksOnce_;
    mutable std::array<uint8_t, 128> ranks_{};
    mutable bool ranksUsable_ = false;
};

// The locale named by LC_ALL, LC_COLLATE or LANG (the first one set), read once.
const Collator& UserCollator();

// Lines in ascending collator order, each line at most once: adding a line that compares
// equal to one held does nothing.
class SortedStringList {
  public:
    explicit SortedStringList(const Collator& collator = UserCollator()) : collator_(&collator) {}
    // Builds the list in O(n log n); of lines that compare equal the first one stays.
    static SortedStringList FromLines(const StringList& lines,
                                      const Collator& collator = UserCollator());

    // Returns false when an equal line is already held.
    bool Add(std::string line);
    // The index of the line equal to `line`, or -1.
    long IndexOf(std::string_view line) const;
    void Delete(size_t index);

    const StringList& Lines() const { return lines_; }
    StringList TakeLines() {
        keys_.clear();
        return std::move(lines_);
    }
    size_t Count() const { return lines_.size(); }
    const std::string& operator[](size_t i) const { return lines_[i]; }

  private:
    const Collator* collator_;
    StringList lines_;
    std::vector<std::string> keys_;
};

}  // namespace findlark
