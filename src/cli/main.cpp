#include <clocale>
#include <cstdio>
#include <cstring>

#include "cli/commands.h"

namespace findlark::cli {

void PrintUsage() {
    std::fputs(
        "usage: findlark-cli search [--data-dir DIR] [--engines LIST] [--on-error ask|skip|retry|abort] [--] WORD...\n"
        "       findlark-cli engines [--data-dir DIR]\n"
        "       findlark-cli show [--data-dir DIR]\n",
        stderr);
}

}  // namespace findlark::cli

int main(int argc, char** argv) {
    using namespace findlark::cli;
    std::setlocale(LC_ALL, "");
    if (argc < 2) {
        PrintUsage();
        return kExitUsage;
    }
    const std::string command = argv[1];
    const Args args(argv + 2, argv + argc);
    if (command == "search") return RunSearch(args);
    if (command == "engines") return RunEngines(args);
    if (command == "show") return RunShow(args);
    if (command == "--help" || command == "-h" || command == "help") {
        PrintUsage();
        return 0;
    }
    std::fprintf(stderr, "findlark-cli: unknown command '%s'\n", command.c_str());
    PrintUsage();
    return kExitUsage;
}
