/*
 * Takes --data-dir out of an argument list, up to a "--", and leaves the other arguments in order.
 * TakeOnlyDataDir does this on a copy and rejects whatever remains.
 */
#include <unistd.h>

#include <climits>
#include <cstdio>

#include "cli/commands.h"
#include "core/text/text.h"

namespace findlark::cli {

bool TakeDataDir(Args& args, std::string& dataDir) {
    std::string dir;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--") break;
        if (args[i] == "--data-dir") {
            if (i + 1 >= args.size()) {
                std::fputs("findlark-cli: --data-dir needs a directory\n", stderr);
                return false;
            }
            dir = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i),
                       args.begin() + static_cast<long>(i) + 2);
            // The erase moved the next argument to index i. At i = 0 the unsigned index wraps, and
            // the loop's increment brings it back to 0.
            --i;
        } else if (args[i].rfind("--data-dir=", 0) == 0) {
            dir = args[i].substr(11);
            args.erase(args.begin() + static_cast<long>(i));
            --i;
        }
    }
    // An empty value, as in "--data-dir=", also ends up here.
    if (dir.empty()) {
        char cwd[PATH_MAX];
        dir = getcwd(cwd, sizeof cwd) ? cwd : ".";
    }
    dataDir = WithTrailingSeparator(dir);
    return true;
}

bool TakeOnlyDataDir(const Args& given, std::string& dataDir) {
    Args args = given;
    if (!TakeDataDir(args, dataDir)) return false;
    if (!args.empty()) {
        std::fprintf(stderr, "findlark-cli: unexpected argument '%s'\n", args.front().c_str());
        PrintUsage();
        return false;
    }
    return true;
}

}  // namespace findlark::cli
