#pragma once
// The engines Findlark can ask, as read from the engine definition file ENGINES.CFG.
#include <array>
#include <cstdint>
#include <string>

#include "core/engines/engine_options.h"

namespace findlark {

struct EngineDefinition {
    std::string Name;       // short string 20; empty: the slot holds no engine
    bool Selected = false;  // ticked for the next search; not stored in the file
    bool UsePost = false;
    bool AppendQuery = false;
    std::string RequestUrl;   // short string 255
    std::string UrlSuffix;    // short string 255
    std::string StartMarker;  // short string 255
    std::string EndMarker;    // short string 255
    int32_t TopCut = 0;       // 0 to 65535
    int32_t BottomCut = 0;    // 0 to 65535
    std::string BaseHref;     // short string 255
    std::string PostPrefix;   // short string 255
    std::string Reserved;     // short string 255: line 12 as it stands
    EngineOptions Options;    // read from line 12 (and 13) when it holds options
};

inline constexpr int kEngineSlots = 72;  // slots 1 to 72; slot 0 holds no engine
inline constexpr int kEnginesPerTab = 18;
inline constexpr int kMetaEngineSlots = 36;  // the engines on the first two tabs
inline constexpr size_t kEngineNameCapacity = 20;
inline constexpr size_t kEngineFieldCapacity = 255;

using EngineTable = std::array<EngineDefinition, kEngineSlots + 1>;

// The engine's address is https (in any case): a present-day engine.
bool IsHttpsEngine(const EngineDefinition& engine);

// The caption of the tab that shows slot k (1 to 72).
const char* EngineTabCaption(int slot);

struct EngineLoadResult {
    bool missing = false;  // the file does not exist: the program must end after the message
    int faultyBlock = 0;   // the number of the faulty block, 0 when none
    std::string message;   // the text to show, empty when there is nothing to say
    std::string reason;    // what is wrong with the faulty block: its line and why
};

inline constexpr char kNoticeLineBreak = '\n';

// Clears the table and fills it from the file at `path`. The caller shows `message`.
EngineLoadResult LoadEngineDefinitions(EngineTable& table, const std::string& path);

}  // namespace findlark
