// Times the end of a search: cutting 36 engine answers into result pages and merging them into
// the meta result. The corpus has 200 hits per engine at 1x, in four engines' markup styles,
// with a share of links that several engines find; 4x and 16x scale the hits per engine.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>

#include "core/archive/result_archive.h"
#include "core/results/meta_merge.h"
#include "core/results/page_extraction.h"

namespace findlark {
namespace {

constexpr int kEngines = 36;
constexpr int kHitsPerEngine = 200;

// The umlauts are single bytes, not UTF-8. Octal escapes end after three digits, so \337e is one
// byte and an e; written in hex, the e would be read as part of the escape.
const char* const kWords[] = {"Hausboot",      "Ferien",    "M\374ritz", "Urlaub",   "Boote",
                              "mieten",        "See",       "Kanu",      "Familien", "Angebot",
                              "\xD6sterreich", "Stra\337e", "Wasser",    "Reise",    "g\xFCnstig",
                              "Preise",        "Hafen",     "Segeln",    "Kurs",     "Natur"};

// Takes the raw generator output modulo the word count rather than a library distribution, so a
// seed gives the same words with any standard library.
std::string Words(std::mt19937& rng, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += kWords[rng() % std::size(kWords)];
    }
    return s;
}

struct Corpus {
    std::string dir;
    std::vector<EngineDefinition> engines;
    std::vector<EngineDefinition> selectorEngines;  // the same engines with result selectors
    std::vector<std::string> raw;                   // raw page per engine
    std::vector<std::string> ids;
    std::vector<std::string> selectorIds;
    size_t rawBytes = 0;
    size_t pageBytes = 0;          // result pages the merge reads
    size_t selectorPageBytes = 0;  // the same from the selector blocks
    size_t selectorHits = 0;       // hit lines the selector blocks wrote
};

// Selectors for each markup style of RawPage, with no markers: the whole page is parsed.
EngineDefinition WithSelectors(EngineDefinition def, int engine) {
    const char* const kStyles[4][4] = {
        {"//p[b]", "a/@href", "a", "text()"},
        {"//dt", "a[1]/@href", "a[1]", "following-sibling::dd[1]"},
        {"//li", "a/@href", "a", "text()"},
        {"//tr[td/a]", "td/a/@href", "td/a", "td/font"},
    };
    const auto& s = kStyles[engine % 4];
    def.Options.Selectors = {s[0], s[1], s[2], s[3]};
    def.StartMarker.clear();
    def.EndMarker.clear();
    def.TopCut = def.BottomCut = 0;
    if (def.BaseHref.empty())
        def.BaseHref = "http://engine" + std::to_string(engine + 1) + ".example/";
    return def;
}

// Builds one answer page: navigation links, the hits between two marker comments, then a next link
// and banners. The markers have to read the same as StartMarker and EndMarker in CorpusFor.
// Engines 0, 4, 8 and so on share style 0, their neighbours styles 1 to 3.
std::string RawPage(int engine, int hits, std::mt19937& rng, int scale) {
    const int style = engine % 4;
    std::string s;
    s += "<HTML><HEAD><TITLE>Suchergebnisse</TITLE></HEAD><BODY BGCOLOR=#ffffff>\r\n";
    for (int i = 0; i < 40; ++i)
        s += "<A HREF=\"/kategorie/" + std::to_string(i) + ".html\"><IMG SRC=\"/img/nav" +
             std::to_string(i) + ".gif\" BORDER=0>" + Words(rng, 2) + "</A> |\r\n";
    s += "<TABLE WIDTH=100%><TR><TD><FONT SIZE=-1>Gesucht wurde nach: "
         "Hausboot</FONT></TD></TR></TABLE>\r\n";
    s += "<!-- results -->\r\n";
    for (int h = 1; h <= hits; ++h) {
        // A third of the links come from a pool every engine draws from.
        const bool shared = rng() % 3 == 0;
        // At 1x shared numbers lie in 0 to 399 and the rest in 0 to 99999, so shared hosts come up
        // again and again across engines. Shared number 100 leads to either index.html or
        // seite/3.htm. Both ranges grow with scale, which keeps the share of repeats about level.
        const unsigned n = shared ? rng() % (400u * scale) : rng() % (100000u * scale);
        std::string link = (shared ? "http://www.shared" : "http://www.site") + std::to_string(n) +
                           ".example/" +
                           (rng() % 2 ? "index.html" : "seite/" + std::to_string(n % 97) + ".htm");
        const std::string title = Words(rng, 2 + rng() % 4);
        const std::string desc = Words(rng, 8 + rng() % 16);
        // Integer division lowers the value in steps from 100 to 80: with 200 hits, h = 1 gives
        // 100, h = 10 gives 99 and h = 200 gives 80.
        const std::string pct = std::to_string(100 - (h * 20 / hits));
        switch (style) {
            case 0:
                s += "<P><B>" + std::to_string(h) + ".</B> <A HREF=\"" + link + "\">" + title +
                     "</A> <FONT SIZE=-1>" + pct + "%</FONT><BR>\r\n" + desc +
                     "<BR>\r\n<FONT COLOR=green>" + link + "</FONT>\r\n";
                break;
            case 1:
                s += "<DT>" + std::to_string(h % 21) + ") <A HREF=\"" + link + "\">" + title +
                     "</A> <A HREF=\"/similar?u=" + std::to_string(n) +
                     "\">[&#196;hnliche Sites]</A>\r\n<DD>" + desc + "\r\n";
                break;
            case 2:
                s += "<LI><A HREF=\"" + link + "\"><IMG SRC=\"dot.gif\" WIDTH=8 HEIGHT=8>" + title +
                     "</A> - " + desc + " <I>&nbsp;(100%&nbsp;relevant)</I>\r\n";
                break;
            default:
                // These links are relative, so the number alone does not make them equal across
                // engines; CorpusFor sets a BaseHref of its own for each engine of this style.
                s += "<TR><TD>" + std::to_string(h) + ".</TD><TD><A HREF=\"go/" +
                     std::to_string(n) + ".html\">" + title + "</A><BR><FONT SIZE=-1>" + desc +
                     "</FONT></TD></TR>\r\n";
                break;
        }
    }
    s += "<!-- /results -->\r\n";
    s += "<P><A HREF=\"/next?start=" + std::to_string(hits) + "\">Next &gt;&gt;</A>\r\n";
    for (int i = 0; i < 20; ++i)
        s += "<A HREF=\"/werbung.html\"><IMG SRC=\"/ad" + std::to_string(i) + ".gif\"></A>\r\n";
    s += "</BODY></HTML>\r\n";
    return s;
}

std::map<int, Corpus> corpora;

Corpus& CorpusFor(int scale) {
    auto it = corpora.find(scale);
    if (it != corpora.end()) return it->second;
    Corpus& c = corpora[scale];
    std::string tmpl = (std::filesystem::temp_directory_path() / "findlark_bench_XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    c.dir = tmpl + "/";
    std::mt19937 rng(42 + scale);
    for (int e = 0; e < kEngines; ++e) {
        EngineDefinition def;
        def.Name = "Engine" + std::to_string(e + 1);
        def.StartMarker = "<!-- results -->";
        def.EndMarker = "<!-- /results -->";
        def.TopCut = 1;
        def.BottomCut = 1;
        if (e % 4 == 3) def.BaseHref = "http://engine" + std::to_string(e + 1) + ".example/";
        c.engines.push_back(def);
        c.raw.push_back(RawPage(e, kHitsPerEngine * scale, rng, scale));
        c.rawBytes += c.raw.back().size();
        std::string id =
            "BENCHPAGE" + std::string(1, static_cast<char>('A' + e % 26)) + std::to_string(e);
        c.ids.push_back(id);
        WriteFile(RawPagePath(c.dir, def.Name), c.raw.back());
        ExtractResultPage(c.dir, true, def, id);
        c.pageBytes += std::filesystem::file_size(PageFilePath(c.dir, id));

        c.selectorEngines.push_back(WithSelectors(def, e));
        c.selectorIds.push_back("SELECTPAGE" + std::to_string(e));
        WriteFile(RawPagePath(c.dir, def.Name), c.raw.back());
        ExtractResultPage(c.dir, true, c.selectorEngines.back(), c.selectorIds.back());
        const auto page = ReadFile(PageFilePath(c.dir, c.selectorIds.back()));
        c.selectorPageBytes += page->size();
        for (const std::string& line : SplitLines(*page))
            c.selectorHits += line.starts_with("<P><A");
    }
    return c;
}

// Extraction of the 36 raw pages by the blocks' markers, or by result selectors on the parsed
// pages: the difference is what parsing and selecting add.
void ExtractAll(benchmark::State& state, bool selectors) {
    Corpus& c = CorpusFor(static_cast<int>(state.range(0)));
    const auto& engines = selectors ? c.selectorEngines : c.engines;
    const auto& ids = selectors ? c.selectorIds : c.ids;
    for (auto _ : state) {
        state.PauseTiming();
        for (int e = 0; e < kEngines; ++e) WriteFile(RawPagePath(c.dir, engines[e].Name), c.raw[e]);
        state.ResumeTiming();
        for (int e = 0; e < kEngines; ++e) ExtractResultPage(c.dir, true, engines[e], ids[e]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.rawBytes));
    state.counters["raw_KiB_per_page"] = static_cast<double>(c.rawBytes) / kEngines / 1024;
    if (selectors) state.counters["hits"] = static_cast<double>(c.selectorHits);
}

void BM_ExtractResultPage(benchmark::State& state) { ExtractAll(state, false); }
void BM_ExtractBySelectors(benchmark::State& state) { ExtractAll(state, true); }

void MergeAll(benchmark::State& state, bool selectors) {
    Corpus& c = CorpusFor(static_cast<int>(state.range(0)));
    const auto& ids = selectors ? c.selectorIds : c.ids;
    const size_t pageBytes = selectors ? c.selectorPageBytes : c.pageBytes;
    const Collator collator("de_DE");
    collator.AsciiRanks();  // found once per program run, on first use
    size_t hits = 0;
    for (auto _ : state) {
        // Each search writes a meta page of its own; replacing one file every time would add
        // what the file system does for a truncated file.
        hits =
            MergeResults(c.dir, ids, "BENCHMETAX", "Hausboot M\xFCritz Ferien", collator).hitCount;
        state.PauseTiming();
        std::filesystem::remove(PageFilePath(c.dir, "BENCHMETAX"));
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pageBytes));
    state.counters["pages_MB"] = static_cast<double>(pageBytes) / 1e6;
    state.counters["hits"] = static_cast<double>(hits);
}

void BM_MergeResults(benchmark::State& state) { MergeAll(state, false); }
// The merge of the pages the selector blocks wrote: one hit line per result.
void BM_MergeSelectorPages(benchmark::State& state) { MergeAll(state, true); }

// What the first merge of a program run pays for its collator: creating it and finding its
// ASCII ranks.
void BM_CollatorFirstUse(benchmark::State& state) {
    for (auto _ : state) {
        const Collator collator("de_DE");
        benchmark::DoNotOptimize(collator.AsciiRanks());
    }
}

BENCHMARK(BM_CollatorFirstUse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractResultPage)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeResults)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractBySelectors)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeSelectorPages)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace findlark

namespace {

// The console table, then per operation the best time of each corpus size and its ratio to 1x.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const std::string name = run.run_name.function_name;
            const std::string arg = run.run_name.args;
            // A benchmark without an argument, such as BM_CollatorFirstUse, goes under key 0, so
            // Finalize finds no 1x entry and prints no ratio. A new entry starts at 0, which means
            // no time yet.
            double& best = best_[name][arg.empty() ? 0 : std::stoi(arg)];
            const double ms = run.GetAdjustedCPUTime();  // the benchmarks report milliseconds
            if (best == 0 || ms < best) best = ms;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The ratio is to be read against the scale: 10 ms at 1x and 40 ms at 4x print 4.0x, which is
    // linear growth.
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nBest CPU time per corpus size (ratio to 1x):\n");
        for (const auto& [name, byScale] : best_) {
            std::printf("  %-22s", name.c_str());
            const auto one = byScale.find(1);
            for (const auto& [scale, ms] : byScale) {
                std::printf("  %2dx %8.1f ms", scale, ms);
                if (one != byScale.end() && one->second > 0)
                    std::printf(" (%4.1fx)", ms / one->second);
            }
            std::printf("\n");
        }
    }

  private:
    std::map<std::string, std::map<int, double>> best_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const auto& [scale, corpus] : findlark::corpora) {
        // With an error code remove_all does not throw, so one directory that cannot be removed
        // does not keep the rest from being tried.
        std::error_code ec;
        std::filesystem::remove_all(corpus.dir, ec);
    }
    return 0;
}
