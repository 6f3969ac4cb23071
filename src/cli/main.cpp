/*
 * Picks the command from the first argument, hands it the remaining ones and returns its result as
 * the exit status.
 */
#include <clocale>
#include <cstdio>
#include <cstring>

#include "cli/commands.h"
#include "core/build_info.h"

int main(int argc, char** argv) {
    using namespace findlark::cli;
    // Adopts the environment's locale; a C program otherwise starts in the "C" locale.
    std::setlocale(LC_ALL, "");
    if (argc < 2) {
        PrintUsage();
        return kExitUsage;
    }
    const std::string command = argv[1];
    // argc is at least 2 here, so this range is valid, at worst empty.
    const Args args(argv + 2, argv + argc);
    if (command == "search") return RunSearch(args);
    if (command == "engines") return RunEngines(args);
    if (command == "try") return RunTry(args);
    if (command == "show") return RunShow(args);
    if (command == "--help" || command == "-h" || command == "help") {
        PrintHelp();
        return 0;
    }
    if (command == "--version") {
        std::printf("findlark-cli %s\n", findlark::kVersion);
        return 0;
    }
    std::fprintf(stderr, "findlark-cli: unknown command '%s'\n", command.c_str());
    PrintUsage();
    return kExitUsage;
}
