// The engine definition file reader on any file: a faulty block is reported by its number,
// and no field of the table outgrows its capacity.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/engines/engine_table.h"
#include "scratch_dir.h"

using namespace findlark;

// Puts the input on disk, since the loader takes a path, then checks the result and the table
// against each other. A rejected file is a normal outcome; only a broken rule aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::Scratch().Put(
        "ENGINES.CFG", std::string_view(reinterpret_cast<const char*>(data), size));
    // Shared by all inputs, so a load starts with whatever the previous one left in the table.
    static EngineTable table;
    const EngineLoadResult result = LoadEngineDefinitions(table, path);
    if (result.missing) std::abort();
    if (result.faultyBlock < 0 || result.faultyBlock > kEngineSlots) std::abort();
    // Block numbers start at 1; 0 means no fault, and exactly then the message is empty.
    if ((result.faultyBlock == 0) != result.message.empty()) std::abort();
    for (int k = 1; k <= kEngineSlots; ++k) {
        const EngineDefinition& e = table[k];
        if (e.Name.size() > kEngineNameCapacity) std::abort();
        for (const std::string* field : {&e.RequestUrl, &e.UrlSuffix, &e.StartMarker, &e.EndMarker,
                                         &e.BaseHref, &e.PostPrefix, &e.Reserved}) {
            if (field->size() > kEngineFieldCapacity) std::abort();
        }
        if (e.TopCut < 0 || e.TopCut > 65535 || e.BottomCut < 0 || e.BottomCut > 65535)
            std::abort();
        // With faultyBlock 3, slots 3 and up must be nameless, including names an earlier input
        // loaded there; slots 1 and 2 may keep theirs.
        if (result.faultyBlock != 0 && k >= result.faultyBlock && !e.Name.empty()) std::abort();
    }
    return 0;
}
