#pragma once
// The shell's call that starts a program with a parameter string and does not wait for it.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace findlark {

enum class ShowMode { Normal, Maximized };

class ShellStarter {
  public:
    virtual ~ShellStarter() = default;
    // Starts `program` (a path, or a bare name the shell searches for) with `parameters`.
    // True when the program was started.
    virtual bool Start(const std::string& program, const std::string& parameters,
                       ShowMode mode) = 0;
    // `argument` written so that the parameter string hands it over as one argument.
    virtual std::string QuoteArgument(std::string_view argument) const = 0;
};

// Splits a parameter string into words as a POSIX shell does, with no expansion and no
// operators:
// blanks separate, single quotes keep everything, double quotes keep everything but a
// backslash before $ ` " \, a backslash outside quotes keeps the next character. Nothing
// when a quote is left open.
std::optional<std::vector<std::string>> SplitShellWords(std::string_view text);
// The word unchanged when it needs no quoting, else in single quotes.
std::string QuoteShellWord(std::string_view word);

// Records every start, for tests; its answer is set in advance.
class RecordingShell : public ShellStarter {
  public:
    struct Call {
        std::string program;
        std::string parameters;
        ShowMode mode;
    };

    bool Start(const std::string& program, const std::string& parameters, ShowMode mode) override {
        calls.push_back({program, parameters, mode});
        return answer;
    }
    std::string QuoteArgument(std::string_view argument) const override {
        return QuoteShellWord(argument);
    }

    std::vector<Call> calls;
    bool answer = true;
};

// The shell of the platform: posix_spawn on Linux, ShellExecute on Windows (with the given
// owner window, which may be null).
std::unique_ptr<ShellStarter> MakePlatformShell(void* ownerWindow = nullptr);

}  // namespace findlark
