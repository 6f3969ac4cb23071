/*
 * Sorts program arguments into options and operands by a table of known options, and prints the
 * same table as help text. ParseCommandLine goes from left to right and stops at the first error,
 * so a caller must look at `error` before using the rest. Has and Value then answer from the
 * options collected.
 */
#include "core/text/command_line.h"

#include <algorithm>
#include <optional>

namespace findlark {

namespace {

// The result points into the caller's table and is valid only as long as that is.
const CommandOption* Find(std::span<const CommandOption> table, std::string_view name) {
    const auto at = std::find_if(table.begin(), table.end(),
                                 [name](const CommandOption& o) { return o.name == name; });
    return at == table.end() ? nullptr : &*at;
}

std::string Spelled(const CommandOption& o) {
    std::string text(o.name);
    if (o.value.empty()) return text;
    text.append(o.valueOptional ? " [" : " ").append(o.value);
    if (o.valueOptional) text += ']';
    return text;
}

}  // namespace

bool CommandLine::Has(std::string_view name) const {
    return std::any_of(options.begin(), options.end(),
                       [name](const auto& given) { return given.first == name; });
}

std::string CommandLine::Value(std::string_view name) const {
    // Searched from the back, so the last of several equal options wins. An absent option gives an
    // empty string just as an empty value does; Has tells them apart.
    for (auto given = options.rbegin(); given != options.rend(); ++given) {
        if (given->first == name) return given->second;
    }
    return {};
}

namespace {

// The value of `option` given as args[i]: after its "=", or the next argument, which i then
// moves past. Nothing (and `error` set) when a value it needs is missing.
std::optional<std::string> TakeValue(const CommandOption& option,
                                     const std::vector<std::string>& args, size_t& i,
                                     std::string& error) {
    const std::string& a = args[i];
    // Cut at the first "=", so "--name=a=b" gives "a=b".
    if (const size_t equals = a.find('='); equals != std::string::npos) return a.substr(equals + 1);
    if (option.value.empty()) return std::string();
    const bool follows = i + 1 < args.size();
    // An optional value is never taken from an argument that starts with "-", which may be the
    // next option. A required value is taken whatever it looks like.
    if (option.valueOptional)
        return follows && !args[i + 1].starts_with("-") ? args[++i] : std::string();
    if (follows) return args[++i];
    error = std::string(option.name) + " needs " + std::string(option.value);
    return std::nullopt;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const CommandOption> table,
                             const std::vector<std::string>& args) {
    CommandLine line;
    for (size_t i = 0; i < args.size() && line.error.empty(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            line.operands.insert(line.operands.end(), args.begin() + static_cast<long>(i) + 1,
                                 args.end());
            break;
        }
        // Without "=" find gives npos, and the name is the whole argument.
        const std::string_view name = std::string_view(a).substr(0, a.find('='));
        const CommandOption* option = a.starts_with("--") ? Find(table, name) : nullptr;
        if (option) {
            if (auto value = TakeValue(*option, args, i, line.error))
                line.options.emplace_back(option->name, std::move(*value));
        } else if (a.size() > 1 && a[0] == '-' && line.operands.empty()) {
            // Refused only before the first operand: "-pie" alone is an error, but in "apple -pie"
            // both are operands. A known "--" option is still recognised after operands, and a
            // single "-" is an operand.
            line.error = "unknown option " + a;
        } else {
            line.operands.push_back(a);
        }
    }
    return line;
}

std::string OptionHelp(std::span<const CommandOption> table, size_t column) {
    std::string help;
    for (const CommandOption& o : table) {
        std::string spelled = Spelled(o);
        // At least one space always follows: with column 10, a 5-character spelling is padded to
        // 10 and a 12-character one to 13, which pushes its help text to the right.
        spelled.resize(std::max(spelled.size() + 1, column), ' ');
        help.append("  ").append(spelled).append(o.help).append("\n");
    }
    return help;
}

std::string OptionSynopsis(std::span<const CommandOption> table) {
    std::string synopsis;
    for (const CommandOption& o : table) synopsis.append(" [").append(Spelled(o)).append("]");
    return synopsis;
}

}  // namespace findlark
