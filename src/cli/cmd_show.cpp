#include <cstdio>

#include "cli/commands.h"
#include "core/launch/go_to_web.h"
#include "core/text/cp1252.h"
#include "core/text/lines.h"

namespace findlark::cli {

namespace {

constexpr int kExitMessage = 2;

// BrowserPath from the settings file (a short string at offset 1024 of the 2216-byte
// record); empty without a valid file, as a first start has it.
std::string ConfiguredBrowserPath(const std::string& dataDir) {
    const auto bytes = ReadFile(dataDir + "ZEB.CFG");
    if (!bytes || bytes->size() != 2216) return {};
    const size_t length = static_cast<unsigned char>((*bytes)[1024]);
    return bytes->substr(1025, length);
}

}  // namespace

int RunShow(const Args& given) {
    Args args = given;
    std::string dataDir;
    if (!TakeDataDir(args, dataDir)) return kExitUsage;
    if (!args.empty()) {
        std::fprintf(stderr, "findlark-cli: unexpected argument '%s'\n", args.front().c_str());
        PrintUsage();
        return kExitUsage;
    }

    const auto registry = MakePlatformRegistryView();
    const auto shell = MakePlatformShell();
    TGoToWeb goToWeb1(*registry, *shell);
    goToWeb1.SetBrowserState(TBrowserState::gwNormal);
    const bool message = ShowResultButtonClick(
        dataDir, ConfiguredBrowserPath(dataDir), goToWeb1,
        [](const std::string& text) { std::fprintf(stderr, "%s\n", Cp1252ToUtf8(text).c_str()); });
    return message ? kExitMessage : 0;
}

}  // namespace findlark::cli
