// Fetches a 64 MiB file from a local nginx, once with T_HTTP (HEAD and GET, as every search
// does) and once with curl, and prints both times and their ratio.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "core/net/tcpip.h"
#include "support/net/real_servers.h"

namespace {

using findlark::testing::NginxOrigin;
using findlark::testing::TempDir;

constexpr size_t kFileSize = 64u * 1024 * 1024;

struct Origin {
    TempDir dir;
    NginxOrigin nginx{dir};
    std::string url;
    std::string curl;
};
std::unique_ptr<Origin> origin;

void BM_T_HTTP_Action(benchmark::State& state) {
    findlark::T_HTTP http;
    http.URL = origin->url;
    for (auto _ : state) {
        http.Action();
        if (http.ErrorCode != findlark::ecNone || http.Content.Size() != kFileSize) {
            state.SkipWithError("T_HTTP fetch failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_Curl(benchmark::State& state) {
    std::vector<std::string> argv{origin->curl, "-s", "-f", "-o", "/dev/null", origin->url};
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid;
        int status = -1;
        if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

BENCHMARK(BM_T_HTTP_Action)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Curl)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Keeps the mean real time of every run, so the ratio can be printed at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred) {
                times[run.run_name.function_name] =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const auto nginx = NginxOrigin::Program();
    const auto curl = findlark::testing::FindProgram("curl");
    if (!nginx || !curl) {
        std::fprintf(stderr, "bench_http needs nginx and curl (scripts/setup.sh installs them)\n");
        return 1;
    }
    origin = std::make_unique<Origin>();
    origin->curl = *curl;
    std::string file(kFileSize, '\0');
    for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>('a' + i * 7 % 26);
    origin->dir.Write("root/file.bin", file);
    file.clear();
    file.shrink_to_fit();
    if (!origin->nginx.Start("    sendfile on;\n")) {
        std::fprintf(stderr, "nginx did not start:\n%s\n", origin->nginx.Log().c_str());
        return 1;
    }
    origin->url = origin->nginx.Url("/file.bin");

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    benchmark::Shutdown();
    origin.reset();

    const auto own = reporter.times.find("BM_T_HTTP_Action");
    const auto other = reporter.times.find("BM_Curl");
    if (own != reporter.times.end() && other != reporter.times.end() && other->second > 0) {
        std::printf(
            "\n64 MiB from local nginx: T_HTTP (HEAD+GET) %.1f ms, curl %.1f ms, "
            "ratio %.2f (goal <= 1.25)\n",
            own->second * 1000, other->second * 1000, own->second / other->second);
    }
    return 0;
}
