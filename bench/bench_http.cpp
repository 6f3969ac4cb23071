// Fetches a large file from a local nginx, with T_HTTP (HEAD and GET, as every search does)
// and with curl, over plain HTTP and over TLS, and prints the times and their ratios. The
// file is as large as a body the client keeps whole (kMaxBody); past it the client cuts.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "core/limits.h"
#include "core/net/tcpip.h"
#include "support/net/real_servers.h"
#include "support/net/tls_peers.h"

namespace {

using findlark::test::NginxOrigin;
using findlark::test::TempDir;

// The file main writes and the size check after each fetch both use this value; a larger one would
// make the client cut the body, and every T_HTTP run would then end as failed.
constexpr size_t kFileSize = findlark::kMaxBody;

// The order of the members matters: nginx is built from dir, so dir has to come first, and being
// destroyed in reverse order the server goes before its folder.
struct Origin {
    TempDir dir;
    NginxOrigin nginx{dir};
    std::string url;
    std::string tlsUrl;
    std::string curl;
};
// Benchmark functions take no context of their own, so they reach the server through this pointer;
// main fills it before the runs and resets it after them.
std::unique_ptr<Origin> origin;

void BM_T_HTTP_Action(benchmark::State& state, bool tls) {
    findlark::T_HTTP http;
    http.URL = tls ? origin->tlsUrl : origin->url;
    for (auto _ : state) {
        http.Action();
        // A short body counts as a failure too, since a quick but incomplete fetch would flatter
        // the ratio.
        if (http.ErrorCode != findlark::ecNone || http.Content.Size() != kFileSize) {
            state.SkipWithError("T_HTTP fetch failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_Curl(benchmark::State& state, bool tls) {
    // With -f curl exits with an error for HTTP statuses from 400 up, which the exit check below
    // needs; without it an error page would be timed as a success.
    std::vector<std::string> argv{origin->curl, "-s", "-f", "-o", "/dev/null"};
    if (tls) {
        argv.insert(argv.end(), {"--cacert", findlark::test::TestCertificates::Shared().Authority(),
                                 origin->tlsUrl});
    } else {
        argv.push_back(origin->url);
    }
    // These pointers lead into the strings of argv, so argv must not change from here on; the null
    // pointer marks the end of the list for posix_spawn.
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid;
        int status = -1;
        // posix_spawn does not search PATH, so args[0] has to be a usable path. Waiting inside the
        // timed loop makes an iteration cover curl's whole life, process start included.
        if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

BENCHMARK_CAPTURE(BM_T_HTTP_Action, http, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);
// Real time is needed because curl works in a child process, whose CPU time this process would not
// show.
BENCHMARK_CAPTURE(BM_Curl, http, false)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK_CAPTURE(BM_T_HTTP_Action, tls, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);
BENCHMARK_CAPTURE(BM_Curl, tls, true)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Keeps the mean real time of every run, so the ratio can be printed at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Aggregates such as mean and median, and runs that ended with an error, stay out of
            // the ratio.
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred) {
                // Gives seconds per iteration: 2.0 s over 40 iterations is stored as 0.05 and
                // printed as 50 ms. A repeated run replaces the earlier value.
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
    const auto curl = findlark::test::FindProgram("curl");
    if (!nginx || !curl) {
        std::fprintf(stderr, "bench_http needs nginx and curl (scripts/setup.sh installs them)\n");
        return 1;
    }
    origin = std::make_unique<Origin>();
    origin->curl = *curl;
    std::string file(kFileSize, '\0');
    // Steps through the alphabet by 7, giving a, h, o, v, c and so on, with a period of 26 bytes.
    for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>('a' + i * 7 % 26);
    origin->dir.Write("root/file.bin", file);
    // clear alone keeps the capacity; shrink_to_fit asks for the memory back before anything is
    // measured.
    file.clear();
    file.shrink_to_fit();
    const auto& certificates = findlark::test::TestCertificates::Shared();
    if (!origin->nginx.StartWithTls(certificates.Good(), certificates.Key(),
                                    "    sendfile on;\n")) {
        std::fprintf(stderr, "nginx did not start:\n%s\n", origin->nginx.Log().c_str());
        return 1;
    }
    origin->url = origin->nginx.Url("/file.bin");
    origin->tlsUrl = origin->nginx.HttpsUrl("localhost", "/file.bin");

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    benchmark::Shutdown();
    origin.reset();

    std::printf("\n");
    for (const char* kind : {"http", "tls"}) {
        const auto own = reporter.times.find(std::string("BM_T_HTTP_Action/") + kind);
        const auto other = reporter.times.find(std::string("BM_Curl/") + kind);
        // A benchmark filter or a failed run can leave one side without a time, and then no ratio
        // is printed for that kind.
        if (own != reporter.times.end() && other != reporter.times.end() && other->second > 0) {
            std::printf(
                "%zu MiB from local nginx over %s: T_HTTP (HEAD+GET) %.1f ms, curl %.1f ms, "
                "ratio %.2f (goal <= 1.25)\n",
                kFileSize >> 20, kind, own->second * 1000, other->second * 1000,
                own->second / other->second);
        }
    }
    return 0;
}
