// Starts programs with posix_spawn: the parameters are split as a shell would split them,
// but no shell runs, so nothing in a path or a parameter is ever executed as a command.
#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cstdlib>
#include <thread>

#include "core/launch/go_to_web.h"
#include "core/launch/shell.h"

extern char** environ;

namespace findlark {

namespace {

class PosixSpawnShell : public ShellStarter {
  public:
    bool Start(const std::string& program, const std::string& parameters,
               ShowMode /*mode: window placement is the desktop's business here*/) override {
        if (program.empty()) return false;
        const auto words = SplitShellWords(parameters);
        if (!words) return false;
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& w : *words) argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(nullptr);

        // The child starts with default signal handling and nothing blocked, whatever this
        // process has set up for its own threads.
        posix_spawnattr_t attr;
        if (posix_spawnattr_init(&attr) != 0) return false;
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &all);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        // A bare name is looked for in the absolute folders of PATH only, never in the
        // current folder that an empty or "." entry would mean.
        const std::string path = program.find('/') != std::string::npos
                                     ? program
                                     : SearchProgramPath(program, std::getenv("PATH"));
        pid_t pid = 0;
        const int rc = path.empty()
                           ? ENOENT
                           : posix_spawn(&pid, path.c_str(), nullptr, &attr, argv.data(), environ);
        posix_spawnattr_destroy(&attr);
        if (rc != 0) return false;

        // Nobody waits for the browser; a small thread reaps it so it leaves no zombie.
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        return true;
    }

    std::string QuoteArgument(std::string_view argument) const override {
        return QuoteShellWord(argument);
    }
};

}  // namespace

std::unique_ptr<ShellStarter> MakePlatformShell(void* /*ownerWindow*/) {
    return std::make_unique<PosixSpawnShell>();
}

}  // namespace findlark
