// Splitting a page into lines, for each kind of line break, at growing sizes: the time per
// byte has to stay flat (the fitted complexity is printed as well).
#include <benchmark/benchmark.h>

#include <string>

#include "core/text/lines.h"

namespace {

using namespace findlark;

std::string Page(size_t bytes, std::string_view lineBreak) {
    const std::string line = "<LI><A HREF=\"http://example.org/\">Treffer</A> Beschreibung";
    std::string page;
    page.reserve(bytes + line.size() + 2);
    while (page.size() < bytes) page.append(line).append(lineBreak);
    return page;
}

void SplitPage(benchmark::State& state, std::string_view lineBreak) {
    const std::string page = Page(static_cast<size_t>(state.range(0)), lineBreak);
    for (auto _ : state) benchmark::DoNotOptimize(SplitLines(page));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
    state.SetComplexityN(state.range(0));
}

void BM_SplitLinesCr(benchmark::State& state) { SplitPage(state, "\r"); }
void BM_SplitLinesLf(benchmark::State& state) { SplitPage(state, "\n"); }
void BM_SplitLinesCrLf(benchmark::State& state) { SplitPage(state, "\r\n"); }

constexpr int64_t kSmall = 256 << 10;
constexpr int64_t kLarge = 4 << 20;

}  // namespace

BENCHMARK(BM_SplitLinesCr)
    ->RangeMultiplier(2)
    ->Range(kSmall, kLarge)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_SplitLinesLf)
    ->RangeMultiplier(2)
    ->Range(kSmall, kLarge)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_SplitLinesCrLf)
    ->RangeMultiplier(2)
    ->Range(kSmall, kLarge)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

BENCHMARK_MAIN();
