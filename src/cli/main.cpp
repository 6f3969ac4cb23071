/*
 * Entry point of the command line tool. It sets the locale, takes the first argument as the
 * command and passes the remaining ones to the matching Run function, whose result becomes the
 * exit status. Help and version are answered here on stdout, while usage after a mistake goes to
 * stderr.
 */
#include <clocale>
#include <cstdio>
#include <cstring>

#include "cli/commands.h"
#include "core/build_info.h"

namespace findlark::cli {

namespace {
// Ends with its own line break, since fputs adds none.
constexpr const char* kUsage =
    "usage: findlark-cli search [--data-dir DIR] [--engines LIST] [--on-error "
    "ask|skip|retry|abort]\n"
    "                          [--parallel N] [--] WORD...\n"
    "       findlark-cli engines [--data-dir DIR]\n"
    "       findlark-cli try [--data-dir DIR] SLOT [WORD...]\n"
    "       findlark-cli show [--data-dir DIR]\n"
    "       findlark-cli --help | --version\n";

constexpr const char* kHelp =
    "Commands:\n"
    "  search WORD...     ask the ticked engines and build the meta result\n"
    "  engines            list the engines of ENGINES.CFG: slot, tab, name\n"
    "  try SLOT [WORD...] ask one engine, show its answer, the cut page and the hits; writes "
    "nothing\n"
    "  show               open Suchergebnis.htm in the web browser\n"
    "Options:\n"
    "  --data-dir DIR     read and write in DIR instead of the working directory (every command)\n"
    "  --engines LIST     search: ask these slots instead of the ticked ones, e.g. 1,3,19-21\n"
    "  --on-error CHOICE  search: after a transfer error ask, skip, retry or abort\n"
    "  --parallel N       search: ask up to N engines (1 to 36) at once; skip or abort only\n"
    "  --                 search: every argument after it is a search word\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n";
}  // namespace

void PrintUsage() { std::fputs(kUsage, stderr); }

}  // namespace findlark::cli

int main(int argc, char** argv) {
    using namespace findlark::cli;
    // A C program starts in the "C" locale. Without this call nl_langinfo would not report the
    // user's character set, and UTF-8 arguments would reach the core undecoded.
    std::setlocale(LC_ALL, "");
    if (argc < 2) {
        PrintUsage();
        return kExitUsage;
    }
    // The command has to come first: an option such as --data-dir in this place is reported as an
    // unknown command.
    const std::string command = argv[1];
    // The argc check above makes argv + 2 a valid start; with argc = 2 the list is simply empty.
    const Args args(argv + 2, argv + argc);
    if (command == "search") return RunSearch(args);
    if (command == "engines") return RunEngines(args);
    if (command == "try") return RunTry(args);
    if (command == "show") return RunShow(args);
    if (command == "--help" || command == "-h" || command == "help") {
        std::printf("%s%s", kUsage, kHelp);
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
