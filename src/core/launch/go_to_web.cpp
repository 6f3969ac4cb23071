#include "core/launch/go_to_web.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "core/platform/file.h"
#include "core/publisher.h"
#include "core/text/lines.h"
#include "core/text/text.h"

namespace findlark {

std::string BrowserParams;

namespace {

constexpr const char* kHtmlExtensions[] = {".HTM", ".HTML", ".SHTML", ".SHTM"};

// A default value as text: taken up to its first NUL; nothing when it is missing or does
// not fit into the buffer.
std::optional<std::string> ReadText(RegistryView& registry, RegistryView::Key key) {
    std::optional<std::string> raw = registry.ReadDefaultValue(key);
    // The limit applies to the raw bytes, closing NUL included, so a text of 1024 characters still
    // fits and one of 1025 does not.
    if (!raw || raw->size() > kRegistryValueBuffer) return std::nullopt;
    const size_t nul = raw->find('\0');
    if (nul != std::string::npos) raw->resize(nul);
    return raw;
}

// The default value of a key below `parent`, or empty.
std::string ReadKeyText(RegistryView& registry, RegistryView::Key parent, const std::string& path) {
    const auto key = registry.OpenKey(parent, path);
    if (!key) return {};
    std::string text = ReadText(registry, *key).value_or(std::string());
    registry.CloseKey(*key);
    return text;
}

ShowMode ToShowMode(TBrowserState state) {
    return state == TBrowserState::gwMaximized ? ShowMode::Maximized : ShowMode::Normal;
}

// A Windows command: the program ends where the last .EXE, .BAT or .COM ends.
std::string WindowsFormBrowser(std::string command) {
    const std::string upper = UpperAscii(command);
    size_t end = 0;
    // p is the end of a four-character window that moves from the back. For "C:\B.EXE" %1 with its
    // quotes, the window ending at 9 matches .EXE, which leaves the quote, the blank and %1 as
    // parameter text.
    for (size_t p = upper.size(); p >= 4; --p) {
        const std::string_view four = std::string_view(upper).substr(p - 4, 4);
        if (four == ".EXE" || four == ".BAT" || four == ".COM") {
            end = p;
            break;
        }
    }
    // Returning here leaves BrowserParams as an earlier call set it.
    if (end == 0) return {};
    // The parameters must be copied out before the resize below cuts them off.
    BrowserParams = end < command.size() ? CleanBrowserParams(command.substr(end)) : std::string();
    command.resize(end);
    // Only the opening quote can need removing, since a closing one lies behind the extension and
    // is already gone.
    if (!command.empty() && command[0] == '"') command.erase(0, 1);
    return command;
}

// An Exec line: the program is its first word or its leading double-quoted path (inside
// which a backslash keeps " ` $ and \), looked up in PATH when it names no folder.
std::string ExecFormBrowser(const std::string& command) {
    const std::string line = TrimLeft(command);
    std::string program;
    size_t after = 0;
    if (!line.empty() && line[0] == '"') {
        size_t i = 1;
        while (i < line.size()) {
            const char c = line[i];
            if (c == '"') {
                ++i;
                break;
            }
            if (c == '\\' && i + 1 < line.size() &&
                std::string_view("\"`$\\").find(line[i + 1]) != std::string_view::npos) {
                program += line[i + 1];
                i += 2;
                continue;
            }
            program += c;
            ++i;
        }
        after = i;
    } else {
        after = std::min(line.find_first_of(" \t"), line.size());
        program = line.substr(0, after);
    }
    if (program.empty()) return {};
    // A bare name not on the search path is still handed to the shell, as registered.
    if (!HasDirectoryPart(program)) {
        if (std::string found = SearchProgramPath(program, std::getenv("PATH")); !found.empty())
            program = std::move(found);
    }
    BrowserParams = CleanBrowserParams(std::string_view(line).substr(after));
    return program;
}

}  // namespace

// The first extension that yields a command wins. For each one the class named by its default
// value is tried first, then a command stored directly below the extension's own key.
std::string FindBrowserCommand(RegistryView& registry) {
    for (const char* extension : kHtmlExtensions) {
        const auto extKey = registry.OpenKey(RegistryView::kClassesRoot, extension);
        if (!extKey) continue;
        const std::optional<std::string> className = ReadText(registry, *extKey);
        std::string command;
        // An unreadable value skips this extension entirely, while an empty one still allows the
        // lookup below the extension key.
        if (className) {
            if (!className->empty()) {
                command = ReadKeyText(registry, RegistryView::kClassesRoot,
                                      *className + "\\shell\\open\\command");
            }
            // This lookup opens a key below extKey, so extKey may be closed only afterwards.
            if (command.empty()) command = ReadKeyText(registry, *extKey, "shell\\open\\command");
        }
        registry.CloseKey(*extKey);
        if (!command.empty()) return command;
    }
    return {};
}

// For "%1" -new with quotes, removing the quotes gives %1 -new, skipping the code leaves a blank
// and -new, and the last trim gives -new. A code inside a word takes only the rest of that word:
// -u=%1 -x becomes -u= -x.
std::string CleanBrowserParams(std::string_view text) {
    std::string unquoted;
    for (const char c : Trim(text)) {
        if (c != '"') unquoted += c;
    }
    std::string kept;
    for (size_t i = 0; i < unquoted.size(); ++i) {
        if (unquoted[i] == '%') {
            while (i < unquoted.size() && unquoted[i] != ' ') ++i;
            // A code that reaches the end of the text has no blank after it, and without this
            // break the line below would read past the last character.
            if (i == unquoted.size()) break;
        }
        kept += unquoted[i];
    }
    return Trim(kept);
}

std::string SearchProgramPath(const std::string& name, const char* searchPath) {
    if (name.empty() || !searchPath) return {};
    const std::string_view list = searchPath;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(kSearchPathSeparator, start);
        if (end == std::string_view::npos) end = list.size();
        const std::string dir(list.substr(start, end - start));
        start = end + 1;
        if (!std::filesystem::path(dir).is_absolute()) continue;
        std::string candidate = dir + kPathSeparator + name;
        if (IsExecutableFile(candidate)) return candidate;
    }
    return {};
}

void StartProgram(ShellStarter& shell, const std::string& program, const std::string& parameters,
                  ShowMode mode) {
    shell.Start(program, parameters, mode);
}

// Both references are kept, so the registry view and the shell must outlive this object.
TGoToWeb::TGoToWeb(RegistryView& registry, ShellStarter& shell)
    : registry_(registry), shell_(shell), url_(PublisherHomePage), email_(PublisherMailAddress) {}

// The registry is read anew on each call, so a changed default browser takes effect without a
// restart.
std::string TGoToWeb::GetBrowser() {
    std::string command = FindBrowserCommand(registry_);
    if (command.empty()) return {};
    return registry_.Form() == CommandForm::Exec ? ExecFormBrowser(command)
                                                 : WindowsFormBrowser(std::move(command));
}

// Calling this also refreshes BrowserParams, because it runs the full lookup.
bool TGoToWeb::BrowserFound() {
    const std::string path = GetBrowser();
    return !path.empty() && FileExists(path);
}

bool TGoToWeb::StartBrowser(const std::string& argument) {
    // GetBrowser fills BrowserParams as a side effect, so it must come before the parameter text
    // is put together below.
    const std::string program = GetBrowser();
    if (program.empty()) return false;
    // Quoted only when needed, so a page in a folder with blanks stays one argument.
    const std::string parameters = BrowserParams + " " + shell_.QuoteArgument(argument);
    return shell_.Start(program, parameters, ToShowMode(browserState_));
}

bool TGoToWeb::OpenUrl() { return StartBrowser(url_); }

bool TGoToWeb::SendMail() { return StartBrowser("mailto:" + email_ + "?subject=" + emailSubject_); }

namespace {

// A configured program that is not an absolute path is looked for on the search path only:
// the current folder and the data folder may be someone else's, and so may what lies there.
std::string ConfiguredBrowserProgram(const std::string& browserPath) {
    if (std::filesystem::path(browserPath).is_absolute()) return browserPath;
    return SearchProgramPath(browserPath, std::getenv("PATH"));
}

}  // namespace

bool ShowResultButtonClick(const std::string& dataDirectory, const std::string& browserPath,
                           TGoToWeb& goToWeb1, const NoticeFunction& showNotice) {
    std::string page = dataDirectory + kSummaryPageName;
    if (!FileExists(page)) {
        showNotice(kNoResultMessage);
        return true;
    }
    page = AbsolutePath(page);

    if (!browserPath.empty()) {
        ShellStarter& shell = goToWeb1.Shell();
        if (const std::string program = ConfiguredBrowserProgram(browserPath); !program.empty())
            StartProgram(shell, program, shell.QuoteArgument(page), ShowMode::Normal);
        return false;
    }
    goToWeb1.SetUrl(page);
    goToWeb1.OpenUrl();
    if (!goToWeb1.BrowserFound()) {
        showNotice(kNoBrowserMessage);
        return true;
    }
    return false;
}

}  // namespace findlark
