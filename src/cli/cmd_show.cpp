/*
 * Opens the summary page for one data directory. The directory comes from the arguments, the
 * browser path from the settings file inside it, and the shared button handler does the opening
 * and reports trouble through the callback.
 */
#include <cstdio>

#include "cli/commands.h"
#include "core/launch/go_to_web.h"
#include "core/settings/settings_file.h"
#include "core/text/cp1252.h"

namespace findlark::cli {

namespace {

// Same value as kExitUsage, so a script cannot tell a reported message from a usage error by
// status alone.
constexpr int kExitMessage = 2;

// BrowserPath from the settings file; empty without a valid file, as a first start has it.
std::string ConfiguredBrowserPath(const std::string& dataDir) {
    SettingsRecord record;
    return ReadSettingsFile(dataDir + kSettingsFileName, record) ? record.BrowserPath
                                                                 : std::string();
}

}  // namespace

int RunShow(const Args& given) {
    std::string dataDir;
    if (!ReadOnlyDataDir("show", given, dataDir)) return kExitUsage;

    const auto registry = MakePlatformRegistryView();
    const auto shell = MakePlatformShell();
    TGoToWeb goToWeb1(*registry, *shell);
    goToWeb1.SetBrowserState(TBrowserState::gwNormal);
    // The handler's texts are CP1252, hence the conversion to UTF-8 before stderr.
    const bool message = ShowResultButtonClick(
        dataDir, ConfiguredBrowserPath(dataDir), goToWeb1,
        [](const std::string& text) { std::fprintf(stderr, "%s\n", Cp1252ToUtf8(text).c_str()); });
    return message ? kExitMessage : 0;
}

}  // namespace findlark::cli
