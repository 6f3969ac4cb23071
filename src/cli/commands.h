#pragma once
// The subcommands of findlark-cli. Each gets the arguments after its name and returns the
// process's exit status.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/command_line.h"

namespace findlark::cli {

using Args = std::vector<std::string>;

inline constexpr int kExitUsage = 2;
inline constexpr int kExitFileNotWritten = 3;

int RunEngines(const Args& args);
// Opens the summary page in a browser; 2 after a message.
int RunShow(const Args& args);
// Runs a search on the ticked (or listed) engines; 0 when it ran, 1 after a halt, 2 when it
// could not start, 3 when a file of the run could not be written.
int RunSearch(const Args& args);

// Asks one engine and shows the raw answer, the cut page and the hits; writes nothing.
// 0 when an answer came, 1 after a transfer error, 2 for a usage error.
int RunTry(const Args& args);

// The arguments of `command` read by its table of options, with the data directory of
// "--data-dir DIR" (the working directory without it) and its trailing separator; nothing
// after a usage message on stderr.
std::optional<CommandLine> ReadArguments(std::string_view command, const Args& args,
                                         std::string& dataDir);
// The same for a command that takes nothing else: any other argument is a usage error.
bool ReadOnlyDataDir(std::string_view command, const Args& args, std::string& dataDir);

void PrintUsage();  // the usage lines, on stderr
void PrintHelp();   // the usage lines, the commands and their options, on stdout

}  // namespace findlark::cli
