/*
 * Converts the settings record to and from its fixed byte block, with one table of offsets serving
 * both directions. EncodeSettingsRecord fills a zeroed block through Writer; DecodeSettingsRecord
 * checks the size once and picks the fields out through Reader. Neither helper checks bounds, so
 * both rely on a block of full size. A field handled in only one of the two functions would be
 * lost between a save and the next load.
 */
#include "core/settings/settings_record.h"

#include <algorithm>

namespace findlark {

namespace {

// Field offsets of the stored block.
constexpr size_t kProxyUrlAt = 0;
constexpr size_t kProxyUserAt = 256;
constexpr size_t kProxyPasswordAt = 512;
constexpr size_t kSearchWordsAt = 768;
constexpr size_t kBrowserPathAt = 1024;
constexpr size_t kReserved1280At = 1280;
constexpr size_t kUseProxyAt = 2048;
constexpr size_t kProxyNoCacheAt = 2049;
constexpr size_t kBasicAuthAt = 2050;
constexpr size_t kSingleResultsAt = 2051;
constexpr size_t kStoreResultAt = 2052;
constexpr size_t kStripAt = 2053;
constexpr size_t kErrorAutoAt = 2054;
constexpr size_t kReserved2055At = 2055;
constexpr size_t kProxyPortAt = 2058;
constexpr size_t kTimeoutSecondsAt = 2060;
// Starts at the time-out's own offset because slots count from 1: slot 1 lands on 2061 and slot 72
// on 2132, just before the next reserved run.
constexpr size_t kEngineSelectedAt = 2060;  // slot k at 2060 + k, k = 1 to 72
constexpr size_t kReserved2133At = 2133;
constexpr size_t kRasEntryIndexAt = 2208;
constexpr size_t kRasUseAt = 2212;
constexpr size_t kRasDisconnectAt = 2213;
constexpr size_t kUserAgentIndexAt = 2214;
constexpr size_t kReserved2215At = 2215;

// The length byte plus 255 text bytes make 256, which is why the five texts start at multiples of
// 256.
constexpr size_t kShortStringSize = kSettingsTextCapacity + 1;

// These checks tie the offsets to the array sizes in the record, for example 1280 + 768 = 2048.
// Resizing a reserved run or changing the engine count then stops the build instead of silently
// shifting fields.
static_assert(kProxyUserAt == kProxyUrlAt + kShortStringSize);
static_assert(kReserved1280At == kBrowserPathAt + kShortStringSize);
static_assert(kUseProxyAt ==
              kReserved1280At + std::tuple_size_v<decltype(SettingsRecord::Reserved1280)>);
static_assert(kProxyPortAt ==
              kReserved2055At + std::tuple_size_v<decltype(SettingsRecord::Reserved2055)>);
static_assert(kReserved2133At == kEngineSelectedAt + kEngineSlots + 1);
static_assert(kRasEntryIndexAt ==
              kReserved2133At + std::tuple_size_v<decltype(SettingsRecord::Reserved2133)>);
static_assert(kSettingsRecordSize == kReserved2215At + 1);

// Writes into a string it does not own, which must outlive it and already have its full size,
// since indexing never makes it grow.
class Writer {
  public:
    explicit Writer(std::string& out) : out_(out) {}
    void Byte(size_t at, uint8_t v) { out_[at] = static_cast<char>(v); }
    void Flag(size_t at, bool v) { Byte(at, v ? 1 : 0); }
    // Low byte first, whatever the machine's own order: 8080 is 0x1F90, so 0x90 goes to `at` and
    // 0x1F to the byte after it.
    void U16(size_t at, uint16_t v) {
        Byte(at, static_cast<uint8_t>(v));
        Byte(at + 1, static_cast<uint8_t>(v >> 8));
    }
    // Shifts an unsigned copy so that negative values split cleanly; -1 becomes four 0xFF bytes.
    void I32(size_t at, int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        for (size_t i = 0; i < 4; ++i) Byte(at + i, static_cast<uint8_t>(u >> (8 * i)));
    }
    void Text(size_t at, std::string_view text) {
        // The cut keeps the length within one byte and the copy within its own field. Bytes after
        // the text are not touched; they are zero because the block started that way.
        text = text.substr(0, kSettingsTextCapacity);
        Byte(at, static_cast<uint8_t>(text.size()));
        std::copy(text.begin(), text.end(), out_.begin() + static_cast<std::ptrdiff_t>(at + 1));
    }
    template <size_t N>
    void Bytes(size_t at, const std::array<uint8_t, N>& bytes) {
        for (size_t i = 0; i < N; ++i) Byte(at + i, bytes[i]);
    }

  private:
    std::string& out_;
};

class Reader {
  public:
    explicit Reader(std::string_view in) : in_(in) {}
    // The cast to unsigned matters where char is signed: a byte such as 0x90 would otherwise come
    // out negative and spoil the shifts and text lengths built on it.
    uint8_t Byte(size_t at) const { return static_cast<uint8_t>(in_[at]); }
    bool Flag(size_t at) const { return Byte(at) != 0; }
    uint16_t U16(size_t at) const { return static_cast<uint16_t>(Byte(at) | (Byte(at + 1) << 8)); }
    int32_t I32(size_t at) const {
        uint32_t u = 0;
        for (size_t i = 0; i < 4; ++i) u |= static_cast<uint32_t>(Byte(at + i)) << (8 * i);
        return static_cast<int32_t>(u);
    }
    // Even a length byte of 255 ends exactly at the field's last byte, so no stored value can
    // reach into the next field. Whatever follows the text is ignored.
    std::string Text(size_t at) const { return std::string(in_.substr(at + 1, Byte(at))); }
    template <size_t N>
    void Bytes(size_t at, std::array<uint8_t, N>& bytes) const {
        for (size_t i = 0; i < N; ++i) bytes[i] = Byte(at + i);
    }

  private:
    std::string_view in_;
};

}  // namespace

std::string EncodeSettingsRecord(const SettingsRecord& r) {
    std::string out(kSettingsRecordSize, '\0');
    Writer w(out);
    w.Text(kProxyUrlAt, r.ProxyUrl);
    w.Text(kProxyUserAt, r.ProxyUser);
    w.Text(kProxyPasswordAt, {});
    w.Text(kSearchWordsAt, r.SearchWords);
    w.Text(kBrowserPathAt, r.BrowserPath);
    w.Bytes(kReserved1280At, r.Reserved1280);
    w.Flag(kUseProxyAt, r.UseProxy);
    w.Flag(kProxyNoCacheAt, r.ProxyNoCache);
    w.Flag(kBasicAuthAt, r.BasicAuth);
    w.Flag(kSingleResultsAt, r.SingleResults);
    w.Flag(kStoreResultAt, r.StoreResult);
    w.Flag(kStripAt, r.Strip);
    w.Flag(kErrorAutoAt, r.ErrorAuto);
    w.Bytes(kReserved2055At, r.Reserved2055);
    w.U16(kProxyPortAt, r.ProxyPort);
    w.Byte(kTimeoutSecondsAt, r.TimeoutSeconds);
    for (int k = 1; k <= kEngineSlots; ++k)
        w.Flag(kEngineSelectedAt + static_cast<size_t>(k),
               r.EngineSelected[static_cast<size_t>(k)]);
    w.Bytes(kReserved2133At, r.Reserved2133);
    w.I32(kRasEntryIndexAt, r.RasEntryIndex);
    w.Flag(kRasUseAt, r.RasUse);
    w.Flag(kRasDisconnectAt, r.RasDisconnect);
    w.Byte(kUserAgentIndexAt, r.UserAgentIndex);
    w.Byte(kReserved2215At, r.Reserved2215);
    return out;
}

bool DecodeSettingsRecord(std::string_view bytes, SettingsRecord& r) {
    // This one test covers all the reads below, the last of which is at offset 2215.
    if (bytes.size() != kSettingsRecordSize) return false;
    const Reader in(bytes);
    r.ProxyUrl = in.Text(kProxyUrlAt);
    r.ProxyUser = in.Text(kProxyUserAt);
    r.ProxyPassword = in.Text(kProxyPasswordAt);
    r.SearchWords = in.Text(kSearchWordsAt);
    r.BrowserPath = in.Text(kBrowserPathAt);
    in.Bytes(kReserved1280At, r.Reserved1280);
    r.UseProxy = in.Flag(kUseProxyAt);
    r.ProxyNoCache = in.Flag(kProxyNoCacheAt);
    r.BasicAuth = in.Flag(kBasicAuthAt);
    r.SingleResults = in.Flag(kSingleResultsAt);
    r.StoreResult = in.Flag(kStoreResultAt);
    r.Strip = in.Flag(kStripAt);
    r.ErrorAuto = in.Flag(kErrorAutoAt);
    in.Bytes(kReserved2055At, r.Reserved2055);
    r.ProxyPort = in.U16(kProxyPortAt);
    r.TimeoutSeconds = in.Byte(kTimeoutSecondsAt);
    // Entry 0 has no byte of its own: its place holds the time-out, and reading it as a flag would
    // turn 30 seconds into a selected engine.
    r.EngineSelected[0] = false;
    for (int k = 1; k <= kEngineSlots; ++k)
        r.EngineSelected[static_cast<size_t>(k)] =
            in.Flag(kEngineSelectedAt + static_cast<size_t>(k));
    in.Bytes(kReserved2133At, r.Reserved2133);
    r.RasEntryIndex = in.I32(kRasEntryIndexAt);
    r.RasUse = in.Flag(kRasUseAt);
    r.RasDisconnect = in.Flag(kRasDisconnectAt);
    r.UserAgentIndex = in.Byte(kUserAgentIndexAt);
    r.Reserved2215 = in.Byte(kReserved2215At);
    return true;
}

SettingsRecord DefaultSettingsRecord() {
    SettingsRecord r;
    r.StoreResult = true;
    r.Strip = true;
    r.ErrorAuto = true;
    r.ProxyPort = kDefaultProxyPort;
    r.TimeoutSeconds = 30;
    // The member's initial 0 would name the first dial-up entry, so none has to be set explicitly.
    r.RasEntryIndex = -1;
    r.UserAgentIndex = 0;
    return r;
}

// Overwrites any earlier selection in slots 1 to 72 and leaves entry 0 as it was.
void SelectNamedEngines(SettingsRecord& record, const EngineTable& engines) {
    for (int k = 1; k <= kEngineSlots; ++k)
        record.EngineSelected[static_cast<size_t>(k)] =
            !engines[static_cast<size_t>(k)].Name.empty();
}

}  // namespace findlark
