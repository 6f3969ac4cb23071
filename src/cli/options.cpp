// The options of each command, one table each: the parsing, the usage lines and --help come
// from them.
#include <array>
#include <cstdio>

#include "cli/commands.h"
#include "core/platform/file.h"
#include "core/text/text.h"

namespace findlark::cli {

namespace {

// Has to stay the first entry of each command's table, because PrintHelp drops the leading entry
// when it lists a command's own options.
constexpr CommandOption kDataDir{"--data-dir", "DIR",
                                 "read and write in DIR instead of the working directory"};
// Every command's table begins with it; the help lists it once.
constexpr std::array kDataDirOnly{kDataDir};

constexpr std::array kSearchOptions{
    kDataDir,
    CommandOption{"--engines", "LIST",
                  "ask these slots instead of the ticked ones, e.g. 1,3,19-21"},
    CommandOption{"--on-error", "CHOICE", "after a transfer error: ask, skip, retry or abort"},
    CommandOption{"--parallel", "N", "ask up to N engines (1 to 36) at once; skip or abort only"},
    CommandOption{"--json", "FILE",
                  "also write the ranked hits as JSON to FILE, or alone to stdout", true},
    CommandOption{"--", "", "every argument after it is a search word"},
};
constexpr std::array kTryOptions{
    kDataDir,
    CommandOption{"--", "", "every argument after it is the slot or a search word"},
};

// The views point at string literals. ReadArguments relies on that when it prints name.data() with
// %s, which needs the terminating zero.
struct Command {
    std::string_view name;
    std::string_view operands;  // for the usage line
    std::string_view help;
    std::span<const CommandOption> options;
};

// The order here is the order in the usage lines and the help. main picks the function by its own
// comparisons, so a new command needs an entry here and a branch there.
constexpr std::array kCommands{
    Command{"search", "WORD...", "ask the ticked engines and build the meta result",
            kSearchOptions},
    Command{"engines", "", "list the engines of ENGINES.CFG: slot, tab, name", kDataDirOnly},
    Command{"try", "SLOT [WORD...]",
            "ask one engine, show its answer, the cut page and the hits; writes nothing",
            kTryOptions},
    Command{"show", "", "open Suchergebnis.htm in the web browser", kDataDirOnly},
};

constexpr std::array kProgramOptions{
    CommandOption{"--help", "", "show this help and exit"},
    CommandOption{"--version", "", "show the version and exit"},
};

constexpr size_t kHelpColumn = 22;
// A limit for breaking, not a hard one: a single piece that is wider stays whole.
constexpr size_t kUsageWidth = 92;

const Command* FindCommand(std::string_view name) {
    for (const Command& c : kCommands) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

// One line per command, broken before an option where it would get too wide.
std::string Usage() {
    std::string usage;
    for (const Command& c : kCommands) {
        // Both prefixes are seven characters wide, which lines up the program names.
        std::string line = (usage.empty() ? "usage: " : "       ") + std::string("findlark-cli ");
        line.append(c.name);
        // The column after the name and one blank. For "usage: findlark-cli try" the line has 23
        // characters and indent is 24.
        const size_t indent = line.size() + 1;
        std::string rest = OptionSynopsis(c.options);
        if (!c.operands.empty()) rest.append(" ").append(c.operands);
        for (size_t at = 0; at < rest.size();) {
            // The search starts behind `at` so that it finds the next " [" and not the one this
            // piece begins with. Operands in brackets can move to a new line too, while a bare
            // SLOT stays with the piece before it.
            size_t next = rest.find(" [", at + 1);
            if (next == std::string::npos) next = rest.size();
            // The second condition holds only once a piece follows the name or the indentation.
            // Without it, an overlong first piece would leave a line with nothing but the command.
            if (line.size() + (next - at) > kUsageWidth && line.size() > indent) {
                usage += line + '\n';
                // One blank less than indent, since the piece that follows brings its own leading
                // blank.
                line.assign(indent - 1, ' ');
            }
            line.append(rest, at, next - at);
            at = next;
        }
        usage += line + '\n';
    }
    return usage + "       findlark-cli --help | --version\n";
}

}  // namespace

void PrintUsage() { std::fputs(Usage().c_str(), stderr); }

void PrintHelp() {
    std::string help = Usage() + "Commands:\n";
    for (const Command& c : kCommands) {
        // Dressed as an option, with the operands in place of the value, so that OptionHelp sets
        // commands and options in the same columns.
        const CommandOption line{c.name, c.operands, c.help};
        help += OptionHelp(std::span(&line, 1), kHelpColumn);
    }
    help += "Options of every command:\n" + OptionHelp(kDataDirOnly, kHelpColumn);
    for (const Command& c : kCommands) {
        // Skips the shared --data-dir entry, which has its own section. A table with nothing else
        // leaves an empty span and gets no heading.
        const auto own = c.options.subspan(kDataDirOnly.size());
        if (own.empty()) continue;
        help.append("Options of ").append(c.name).append(":\n");
        help += OptionHelp(own, kHelpColumn);
    }
    help += "Options:\n" + OptionHelp(kProgramOptions, kHelpColumn);
    std::fputs(help.c_str(), stdout);
}

std::optional<CommandLine> ReadArguments(std::string_view command, const Args& args,
                                         std::string& dataDir) {
    // The command must be a name from kCommands, as the pointer is used without a test for null.
    const Command* c = FindCommand(command);
    CommandLine line = ParseCommandLine(c->options, args);
    if (!line.error.empty()) {
        std::fprintf(stderr, "findlark-cli %s: %s\n", c->name.data(), line.error.c_str());
        PrintUsage();
        return std::nullopt;
    }
    // An absent option and an empty value both mean the working directory. dataDir is assigned
    // only on success, and its trailing separator lets callers append a file name directly.
    std::string dir = line.Value(kDataDir.name);
    if (dir.empty()) dir = CurrentDirectory();
    dataDir = WithTrailingSeparator(dir);
    return line;
}

// `command` is printed through data() with %s, so callers pass a zero-terminated text such as a
// literal.
bool ReadOnlyDataDir(std::string_view command, const Args& args, std::string& dataDir) {
    const std::optional<CommandLine> line = ReadArguments(command, args, dataDir);
    if (!line) return false;
    if (!line->operands.empty()) {
        std::fprintf(stderr, "findlark-cli %s: unexpected argument '%s'\n", command.data(),
                     line->operands.front().c_str());
        PrintUsage();
        return false;
    }
    return true;
}

}  // namespace findlark::cli
