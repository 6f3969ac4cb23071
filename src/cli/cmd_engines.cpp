#include <cstdio>

#include "cli/commands.h"
#include "core/engines/engine_table.h"
#include "core/text/cp1252.h"

namespace findlark::cli {

int RunEngines(const Args& given) {
    std::string dataDir;
    if (!ReadOnlyDataDir("engines", given, dataDir)) return kExitUsage;

    EngineTable table;
    const EngineLoadResult loaded = LoadEngineDefinitions(table, dataDir + "ENGINES.CFG");
    if (!loaded.message.empty()) std::fprintf(stderr, "%s\n", Cp1252ToUtf8(loaded.message).c_str());
    if (!loaded.reason.empty()) std::fprintf(stderr, "%s\n", Cp1252ToUtf8(loaded.reason).c_str());
    if (loaded.missing) return kExitUsage;

    for (int k = 1; k <= kEngineSlots; ++k) {
        if (table[k].Name.empty()) continue;
        std::printf("%d\t%s\t%s\n", k, EngineTabCaption(k), Cp1252ToUtf8(table[k].Name).c_str());
    }
    return loaded.faultyBlock != 0 ? kExitUsage : 0;
}

}  // namespace findlark::cli
