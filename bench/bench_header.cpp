// Reads an answer whose header block is as large as the client takes (kMaxHeaderBlock), from a
// server on 127.0.0.1, with T_HTTP (HEAD and GET, as every search does): the cost of the
// header reader, which sees every header byte one by one.
#include <benchmark/benchmark.h>

#include <string>

#include "core/limits.h"
#include "core/net/tcpip.h"
#include "support/net/capture_server.h"

namespace {

// Lines of 1 KiB up to the limit, with room for the status line and the empty line.
std::string LargeHeaderAnswer() {
    std::string answer = "HTTP/1.0 200 OK\r\n";
    const std::string line = "X-Fill: " + std::string(1014, 'a') + "\r\n";
    while (answer.size() + line.size() + 2 <= findlark::kMaxHeaderBlock) answer += line;
    return answer + "\r\nok";
}

void BM_HeaderOf1MiB(benchmark::State& state) {
    const std::string answer = LargeHeaderAnswer();
    findlark::test::CaptureServer server([&](findlark::test::Peer& peer) { peer.Send(answer); });
    findlark::T_HTTP http;
    http.URL = server.Url("/");
    long traced = 0;
    http.OnTrace = [&](const std::string& s, findlark::TTraceLevel) { traced += std::stol(s); };
    for (auto _ : state) {
        traced = 0;
        http.Action();
        if (http.ErrorCode != findlark::ecNone || http.Content.Size() != 2 ||
            traced != static_cast<long>(2 * answer.size() - 2)) {
            state.SkipWithError("the answer did not come whole");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * answer.size()));
}

BENCHMARK(BM_HeaderOf1MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
