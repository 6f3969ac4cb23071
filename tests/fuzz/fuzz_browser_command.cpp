// The launcher's command cutting on any registered open command, in both command forms: the
// program and its parameters are cut out, the start line is built and split into words again,
// and a quoted address always comes back as one word.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/launch/go_to_web.h"
#include "core/launch/memory_registry.h"
#include "core/launch/shell.h"

using namespace findlark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const CommandForm form = (data[0] & 1) ? CommandForm::Exec : CommandForm::Windows;
    const std::string command(reinterpret_cast<const char*>(data + 1), size - 1);

    MemoryRegistryView registry(form);
    registry.SetDefaultValue(".htm", "htmlfile");
    registry.SetDefaultValueBytes("htmlfile\\shell\\open\\command", command);
    RecordingShell shell;
    TGoToWeb goToWeb1(registry, shell);
    // The address is the command read backwards, so that it holds the same odd bytes.
    goToWeb1.SetUrl(std::string(command.rbegin(), command.rend()));

    BrowserParams.clear();
    const std::string program = goToWeb1.GetBrowser();
    if (program.empty() && !BrowserParams.empty()) std::abort();
    if (BrowserParams.find('"') != std::string::npos) std::abort();
    if (form == CommandForm::Windows && !program.empty()) {
        const std::string tail =
            program.substr(program.size() - std::min<size_t>(program.size(), 4));
        std::string upper;
        for (const char c : tail) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        if (upper != ".EXE" && upper != ".BAT" && upper != ".COM") std::abort();
    }
    if (registry.OpenKeyCount() != 0) std::abort();

    if (goToWeb1.OpenUrl() != !program.empty()) std::abort();
    if (!program.empty()) {
        if (shell.calls.size() != 1 || shell.calls[0].program != program) std::abort();
        (void)SplitShellWords(shell.calls[0].parameters);
    }
    const auto words = SplitShellWords(QuoteShellWord(goToWeb1.Url()));
    if (!words || words->size() != 1 || (*words)[0] != goToWeb1.Url()) std::abort();
    (void)CleanBrowserParams(command);
    return 0;
}
