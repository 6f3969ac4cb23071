/*
 * Loads ENGINES.CFG and prints each named slot as number, tab caption and name, separated by tabs;
 * messages and selector faults go to standard error, so the list can be piped on its own.
 */
#include <cstdio>

#include "cli/commands.h"
#include "core/engines/engine_table.h"
#include "core/results/selector_extraction.h"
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

    bool badSelectors = false;
    for (int k = 1; k <= kEngineSlots; ++k) {
        const EngineDefinition& engine = table[k];
        if (engine.Name.empty()) continue;
        std::printf("%d\t%s\t%s\n", k, EngineTabCaption(k), Cp1252ToUtf8(engine.Name).c_str());
        // Selectors that cannot work on any page would leave every page of the engine empty.
        const ResultSelectors& s = engine.Options.Selectors;
        // Only an engine with none of the four selectors is passed over; one with just some of
        // them set is still checked.
        if (s.Results.empty() && s.Link.empty() && s.Title.empty() && s.Snippet.empty()) continue;
        if (const std::string reason = CheckSelectors(s); !reason.empty()) {
            std::fprintf(stderr, "Definition %d (%s): %s\n", k, Cp1252ToUtf8(engine.Name).c_str(),
                         Cp1252ToUtf8(reason).c_str());
            badSelectors = true;
        }
    }
    // A fault does not cut the listing short: the remaining engines are printed first, and the
    // exit code reports it at the end.
    return loaded.faultyBlock != 0 || badSelectors ? kExitUsage : 0;
}

}  // namespace findlark::cli
