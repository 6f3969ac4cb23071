#pragma once
// The options of a program or command as one table, from which both the parsing of its
// arguments and its help text come.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace findlark {

struct CommandOption {
    std::string_view name;   // "--engines"
    std::string_view value;  // what it takes, as the help names it ("LIST"); empty: a switch
    std::string_view help;   // one line
    // The next argument is its value only when it does not begin with "-"; with none the
    // option stands alone ("--json [FILE]").
    bool valueOptional = false;
};

// Arguments read by a table. Options are "NAME", "NAME VALUE" or "NAME=VALUE" anywhere before
// "--"; every argument after "--" is an operand. An unknown argument beginning with "-" (not
// "-" itself) is an error before the first operand and an operand after it.
struct CommandLine {
    std::vector<std::pair<std::string_view, std::string>> options;  // in the order given
    std::vector<std::string> operands;
    std::string error;  // "--engines needs LIST", "unknown option -x"; empty when all is well

    bool Has(std::string_view name) const;
    // The value given last for the option; empty when it is missing or a switch.
    std::string Value(std::string_view name) const;
};

CommandLine ParseCommandLine(std::span<const CommandOption> table,
                             const std::vector<std::string>& args);

// One line per option: two blanks, the name and its value padded to `column`, the help.
std::string OptionHelp(std::span<const CommandOption> table, size_t column);
// " [--data-dir DIR] [--engines LIST]" for the usage line.
std::string OptionSynopsis(std::span<const CommandOption> table);

}  // namespace findlark
