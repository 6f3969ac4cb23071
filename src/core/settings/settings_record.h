#pragma once
// The settings record: every user setting in one fixed 2216-byte block, stored raw in
// ZEB.CFG. Integers are little-endian, booleans one byte (any non-zero value reads as true,
// written as 1), texts short strings of capacity 255 (a length byte, then 255 bytes).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/engines/engine_table.h"

namespace findlark {

inline constexpr size_t kSettingsRecordSize = 2216;
inline constexpr size_t kSettingsTextCapacity = 255;
inline constexpr uint16_t kDefaultProxyPort = 8080;

struct SettingsRecord {
    std::string ProxyUrl;  // Windows-1252, at most 255 bytes each
    std::string ProxyUser;
    std::string ProxyPassword;  // kept in memory only: the file always holds it empty
    std::string SearchWords;
    std::string BrowserPath;  // empty: the browser registered for HTML files
    bool UseProxy = false;
    bool ProxyNoCache = false;
    bool BasicAuth = false;
    bool SingleResults = false;
    bool StoreResult = false;
    bool Strip = false;
    bool ErrorAuto = false;
    uint16_t ProxyPort = 0;  // 0: the default 8080
    uint8_t TimeoutSeconds = 0;
    // Indexed by engine slot like the EngineTable; entry 0 is not stored.
    std::array<bool, kEngineSlots + 1> EngineSelected{};
    // The dial-up fields: only carried from file to file.
    int32_t RasEntryIndex = 0;
    bool RasUse = false;
    bool RasDisconnect = false;
    uint8_t UserAgentIndex = 0;

    // Reserved runs, carried over unchanged from the file they were read from.
    std::array<uint8_t, 768> Reserved1280{};
    std::array<uint8_t, 3> Reserved2055{};
    std::array<uint8_t, 75> Reserved2133{};
    uint8_t Reserved2215 = 0;

    bool operator==(const SettingsRecord&) const = default;
};

// The block as the file holds it. ProxyPassword is always written as an empty text, so a
// password can never reach the file; the tail of every short string is zero.
std::string EncodeSettingsRecord(const SettingsRecord& record);
// Reads a block of exactly kSettingsRecordSize bytes; false for any other size (the record
// is then left untouched).
bool DecodeSettingsRecord(std::string_view bytes, SettingsRecord& record);

// The record a first start collects from the controls as they are designed: no texts, no
// proxy, results kept and stripped, errors skipped, port 8080, 30 seconds, the first
// User-Agent, no dial-up entry, no engine selected.
SettingsRecord DefaultSettingsRecord();
// Selects exactly the slots that hold an engine, as a first start ticks them.
void SelectNamedEngines(SettingsRecord& record, const EngineTable& engines);

}  // namespace findlark
