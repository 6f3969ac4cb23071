#pragma once
// Everything kept of one search, and its fixed 2600-byte form in RESULT.DAT.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace findlark {

inline constexpr int kSearchEntries = 73;  // entries 1 to 72: engine slots; 73: the meta result
inline constexpr int kMetaEntry = 73;
inline constexpr char kMetaEntryName[] = "Gesamtergebnis";

inline constexpr size_t kQueryTextCapacity = 251;
inline constexpr size_t kEntryNameCapacity = 20;
inline constexpr size_t kEntryPageIdCapacity = 10;
inline constexpr uint16_t kStoredHitCountMax = 65535;

// Byte layout of the stored record; a short string of capacity N takes N + 1 bytes.
inline constexpr size_t kSearchRecordSize = 2600;
inline constexpr size_t kQueryTextOffset = 0;
inline constexpr size_t kStartedAtOffset = 252;
inline constexpr size_t kMetaHitCountOffset = 260;
inline constexpr size_t kEntryNamesOffset = 262;
inline constexpr size_t kEntryPageIdsOffset = 1795;
inline constexpr size_t kSearchRecordReservedOffset = 2598;

inline constexpr size_t EntryNameOffset(int k) {
    return kEntryNamesOffset + (kEntryNameCapacity + 1) * static_cast<size_t>(k - 1);
}
inline constexpr size_t EntryPageIdOffset(int k) {
    return kEntryPageIdsOffset + (kEntryPageIdCapacity + 1) * static_cast<size_t>(k - 1);
}

static_assert(kQueryTextOffset + kQueryTextCapacity + 1 == kStartedAtOffset);
static_assert(kStartedAtOffset + 8 == kMetaHitCountOffset);
static_assert(kMetaHitCountOffset + 2 == kEntryNamesOffset);
static_assert(EntryNameOffset(kSearchEntries + 1) == kEntryPageIdsOffset);
static_assert(EntryPageIdOffset(kSearchEntries + 1) == kSearchRecordReservedOffset);
static_assert(kSearchRecordReservedOffset + 2 == kSearchRecordSize);

using SearchRecordBytes = std::array<unsigned char, kSearchRecordSize>;

// The record in memory. Texts are not cut here; storing cuts them to their capacities.
struct SearchRecord {
    std::string QueryText;
    // Days since 1899-12-30 00:00 plus the fraction of the day, local time.
    double StartedAt = 0.0;
    // Exact here; stored as unsigned 16-bit, capped at 65535.
    size_t MetaHitCount = 0;
    // Index k = entry k (1 to 73); index 0 is never stored. An entry is used when its name is
    // not empty.
    std::array<std::string, kSearchEntries + 1> EntryNames;
    std::array<std::string, kSearchEntries + 1> EntryPageIds;
};

// A stored record read in place, without copying its 147 texts; the bytes must outlive it.
// Any 2600 bytes read: a length byte beyond its field's capacity counts as the capacity.
class SearchRecordView {
  public:
    explicit SearchRecordView(const unsigned char* bytes) : bytes_(bytes) {}
    std::string_view QueryText() const { return Text(kQueryTextOffset, kQueryTextCapacity); }
    double StartedAt() const;
    size_t MetaHitCount() const;
    std::string_view EntryName(int k) const { return Text(EntryNameOffset(k), kEntryNameCapacity); }
    std::string_view EntryPageId(int k) const {
        return Text(EntryPageIdOffset(k), kEntryPageIdCapacity);
    }

  private:
    std::string_view Text(size_t offset, size_t capacity) const {
        const size_t n = bytes_[offset] < capacity ? bytes_[offset] : capacity;
        return {reinterpret_cast<const char*>(bytes_ + offset + 1), n};
    }
    const unsigned char* bytes_;
};

SearchRecordBytes EncodeSearchRecord(const SearchRecord& record);
SearchRecord DecodeSearchRecord(const unsigned char* bytes);

// Day numbers as the record stores them. Fields are those of the proleptic Gregorian calendar.
struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};
double EncodeDateTime(const DateTimeParts& parts);
// False for a value outside the years 1 to 9999 (or not a number), as a doctored file may hold.
bool DecodeDateTime(double value, DateTimeParts& parts);
// The current local date and time as a day number.
double NowAsDateTime();

}  // namespace findlark
