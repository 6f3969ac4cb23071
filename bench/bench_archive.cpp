// Rebuilding the overview page from archives of 1 000 and 10 000 searches of ten engines each.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/archive/result_archive.h"
#include "core/report/html_summary.h"
#include "core/text/lines.h"

namespace {

using namespace findlark;

// Fills a fresh temporary directory with one archive file and deletes the directory when the
// object goes, so an object must outlive whatever still works on Data().
class ArchiveDir {
  public:
    explicit ArchiveDir(int records) {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "findlark_bench_XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        dir_ = tmpl;
        // The trailing slash lets callers append a bare file name to Data(), as the constructor
        // does with kResultFileName.
        data_ = tmpl + "/";
        std::string archive;
        archive.reserve(static_cast<size_t>(records) * kSearchRecordSize);
        for (int i = 0; i < records; ++i) {
            SearchRecord r;
            r.QueryText = "Suchworte der Suche " + std::to_string(i);
            r.StartedAt = 36000.0 + i * 0.01;
            for (int j = 0; j < 10; ++j) {
                // The offsets j * 7 run from 0 to 63, less than 72, so the ten slots of a record
                // differ, and the 1 + keeps them in 1 to 72. Record 0 fills 1, 8, 15 up to 64;
                // record 71 starts at 72 and wraps to 7.
                const int slot = 1 + (i + j * 7) % 72;
                r.EntryNames[slot] = "Suchmaschine " + std::to_string(slot);
                r.EntryPageIds[slot] = MakePageFileId();
            }
            r.EntryNames[kMetaEntry] = kMetaEntryName;
            r.EntryPageIds[kMetaEntry] = MakePageFileId();
            r.MetaHitCount = static_cast<size_t>(i % 300);
            const auto b = EncodeSearchRecord(r);
            archive.append(reinterpret_cast<const char*>(b.data()), b.size());
        }
        if (!WriteFile(data_ + kResultFileName, archive)) std::abort();
    }
    ~ArchiveDir() { std::filesystem::remove_all(dir_); }
    const std::string& Data() const { return data_; }

  private:
    std::filesystem::path dir_;
    std::string data_;
};

void BM_RebuildSummary(benchmark::State& state) {
    const ArchiveDir dir(static_cast<int>(state.range(0)));
    const DateTimeFormat format("C");
    HTMLSummary summary(dir.Data(), "Findlark", format);
    for (auto _ : state) {
        summary.WriteSummaryHead();
        summary.RebuildSummary(true);
    }
    state.SetComplexityN(state.range(0));
    // Read after the loop, so this is the size of the page the last iteration left, in units of 1
    // 000 000 bytes.
    state.counters["page_MB"] =
        static_cast<double>(std::filesystem::file_size(dir.Data() + kSummaryFileName)) / 1e6;
}
BENCHMARK(BM_RebuildSummary)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
