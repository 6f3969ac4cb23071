// Starts programs through the Windows shell, with the program's default action.
// windows.h must come first.
#include <windows.h>
// clang-format off
#include <shellapi.h>
// clang-format on

#include "core/launch/shell.h"
#include "core/text/cp1252.h"

namespace findlark {

namespace {

std::wstring Wide(std::string_view text) {
    const std::u16string u = Cp1252ToUtf16(text);
    return std::wstring(u.begin(), u.end());
}

class WindowsShell : public ShellStarter {
  public:
    explicit WindowsShell(HWND owner) : owner_(owner) {}

    bool Start(const std::string& program, const std::string& parameters, ShowMode mode) override {
        if (program.empty()) return false;
        const std::wstring file = Wide(program);
        const std::wstring params = Wide(parameters);
        const HINSTANCE result =
            ShellExecuteW(owner_, nullptr, file.c_str(), params.empty() ? nullptr : params.c_str(),
                          nullptr, mode == ShowMode::Maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
        return reinterpret_cast<INT_PTR>(result) > 32;
    }

    // The quoting the C runtime's command-line parser undoes: backslashes are literal unless
    // they come before a double quote.
    std::string QuoteArgument(std::string_view argument) const override {
        if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
            return std::string(argument);
        }
        std::string quoted = "\"";
        size_t backslashes = 0;
        for (const char c : argument) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            if (c == '"') {
                quoted.append(backslashes * 2 + 1, '\\');
            } else {
                quoted.append(backslashes, '\\');
            }
            backslashes = 0;
            quoted += c;
        }
        quoted.append(backslashes * 2, '\\');
        quoted += '"';
        return quoted;
    }

  private:
    HWND owner_;
};

}  // namespace

std::unique_ptr<ShellStarter> MakePlatformShell(void* ownerWindow) {
    return std::make_unique<WindowsShell>(static_cast<HWND>(ownerWindow));
}

}  // namespace findlark
