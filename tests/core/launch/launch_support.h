#pragma once
// Temporary folders, fake browser scripts and a wait for their output, and registries with a
// browser command, shared by the launcher's tests.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/launch/go_to_web.h"
#include "core/launch/memory_registry.h"
#include "core/text/lines.h"
#include "support/temp_dir.h"

namespace findlark::test {

// An executable script that writes its arguments, one per line, to `outFile`; written to a
// temporary name first so a reader never sees half of it.
inline std::string WriteFakeBrowser(const TempDir& dir, const std::string& relative,
                                    const std::string& outFile) {
    const std::string path = dir.Write(relative,
                                       "#!/bin/sh\n"
                                       "printf '%s\\n' \"$@\" > '" +
                                           outFile +
                                           ".part'\n"
                                           "mv '" +
                                           outFile + ".part' '" + outFile + "'\n");
    std::filesystem::permissions(path, std::filesystem::perms(0755));
    return path;
}

// The file's text once it exists, or nothing after a generous wait.
inline std::optional<std::string> WaitForFile(const std::string& path) {
    for (int i = 0; i < 1000; ++i) {
        if (auto text = ReadFile(path)) return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

// A registry where .HTM names the class "htmlfile" whose command is `command`.
inline MemoryRegistryView RegistryWithCommand(const std::string& command,
                                              CommandForm form = CommandForm::Windows) {
    MemoryRegistryView registry(form);
    registry.SetDefaultValue(".htm", "htmlfile");
    registry.SetDefaultValue("htmlfile\\shell\\open\\command", command);
    return registry;
}

struct CommandCase {
    const char* command;
    const char* program;  // empty: no browser found
    const char* params;
};

// The show-results button over a data folder with an overview page, a registry in memory and
// a shell that records its starts.
class ShowResults : public ::testing::Test {
  protected:
    void SetUp() override {
        dataDir = data.str() + "/";
        page = data.Write("Suchergebnis.htm", "<HTML></HTML>\r\n");
    }
    bool Click(const std::string& browserPath) {
        return ShowResultButtonClick(dataDir, browserPath, web,
                                     [&](const std::string& text) { notices.push_back(text); });
    }

    TempDir data;
    std::string dataDir;
    std::string page;
    MemoryRegistryView registry;
    RecordingShell shell;
    TGoToWeb web{registry, shell};
    std::vector<std::string> notices;
};

}  // namespace findlark::test
