// findlark-cli search: the search run of the main window, driven from a terminal.
#include <chrono>
#include <cstdio>

#include "cli/commands.h"
#include "cli/terminal.h"
#include "core/archive/result_archive.h"
#include "core/engines/engine_table.h"
#include "core/limits.h"
#include "core/platform/console.h"
#include "core/platform/interrupt.h"
#include "core/publisher.h"
#include "core/results/hit_json.h"
#include "core/run/run_texts.h"
#include "core/run/search_run.h"
#include "core/settings/settings_file.h"
#include "core/text/number.h"

namespace findlark::cli {

namespace {

// The usage message in RunSearch spells this number out, so the two have to change together.
constexpr int kMaxParallel = 36;

// Ask prompts at each failure; the other three answer every failure the same way without a prompt.
enum class OnError { Ask, Skip, Retry, Abort };

// A number of decimal digits only, from `low` to `high`; 0 otherwise.
int NumberIn(const std::string& text, int low, int high) {
    // The digit check turns away signs and blanks, so "+5" and "-3" give 0. As 0 means refused,
    // `low` has to be at least 1.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    const auto v = ParseWholeNumber(text);
    return (v && *v >= low && *v <= high) ? *v : 0;
}

// "1,3,40-42": slot numbers and ranges of 1 to 72.
bool ParseEngineList(const std::string& list, std::array<bool, kEngineSlots + 1>& ticked) {
    ticked.fill(false);
    size_t start = 0;
    // The loop also runs when start equals the size, so an empty list or a trailing comma yields
    // an empty item, which is refused: "1," reads "1", then "" at position 2, and fails.
    while (start <= list.size()) {
        const size_t end = std::min(list.find(',', start), list.size());
        const std::string item = list.substr(start, end - start);
        // Only the first dash splits: "40-42" gives 40 and 42, while "1-2-3" leaves "2-3" as the
        // upper end, which is not a number and is refused. So is "-5", with nothing before the
        // dash.
        const size_t dash = item.find('-');
        const int from =
            NumberIn(dash == std::string::npos ? item : item.substr(0, dash), 1, kEngineSlots);
        const int to =
            dash == std::string::npos ? from : NumberIn(item.substr(dash + 1), 1, kEngineSlots);
        // A range that runs backwards is malformed, not swapped. On false, ticked may already hold
        // the items read before the bad one, so the caller must not use it.
        if (from == 0 || to == 0 || to < from) return false;
        for (int k = from; k <= to; ++k) ticked[k] = true;
        start = end + 1;
    }
    return true;
}

// The run's view of the terminal. It shares the engine table, settings and watchdog with RunSearch
// by reference, so those must outlive it. Output and progress bar share one line: a method that
// prints clears the bar first, and draws it again if the run goes on.
class TerminalFrontEnd : public SearchFrontEnd {
  public:
    TerminalFrontEnd(std::string searchText, std::string dataDir, EngineTable& engines,
                     SettingsState& settings, const SettingsRecord& record,
                     const std::array<bool, kEngineSlots + 1>& ticked, OnError onError,
                     Watchdog& watchdog, std::FILE* out)
        : text_(std::move(searchText)),
          dataDir_(std::move(dataDir)),
          engines_(engines),
          settings_(settings),
          record_(record),
          ticked_(ticked),
          onError_(onError),
          watchdog_(watchdog),
          out_(out),
          tty_(IsTerminal(out)),
          lastTick_(std::chrono::steady_clock::now()) {}

    // Sleeps until the worker ends, Ctrl-C comes or the next second is due, whichever is first.
    void ProcessEvents() override {
        using namespace std::chrono;
        const auto due = lastTick_ + seconds(1);
        auto now = steady_clock::now();
        if (now < due) {
            // Rounding up matters: rounded down, the wait could end just before the tick is due,
            // and the last fraction of a millisecond would be spent in waits of 0 ms.
            WaitForWakeUp(ceil<milliseconds>(due - now));
            now = steady_clock::now();
        }
        // One tick per second of the clock; time spent at the prompt is not made up for.
        if (now >= due) {
            lastTick_ = now;
            watchdog_.tick();
        }
    }
    // Cuts short the wait in ProcessEvents, which would otherwise last until the next tick is due.
    void Wake() override { WakeTheWait(); }

    std::string SearchText() override { return text_; }

    // Besides counting, this writes the choice into the engine table, where CollectSettings reads
    // it, so it has to run first. Ticked slots without a name drop out: with --engines 1-72 and 40
    // named engines the count is 40.
    int CountSelectedEngines() override {
        int count = 0;
        for (int k = 1; k <= kEngineSlots; ++k) {
            engines_[k].Selected = ticked_[k] && !engines_[k].Name.empty();
            count += engines_[k].Selected;
        }
        return count;
    }

    bool CollectSettings() override {
        // Works on a copy in which only the ticks are replaced, so the other settings are handed
        // on as they were loaded.
        SettingsRecord record = record_;
        for (int k = 1; k <= kEngineSlots; ++k) record.EngineSelected[k] = engines_[k].Selected;
        AdoptSettings(settings_, record);
        return true;
    }

    // The terminal has no box that skips silently: every failure comes to ShowTransferError,
    // which prints it and answers as --on-error says, a skip included.
    bool ErrorAutoTicked() override { return false; }

    void ShowStatus(const std::string& text) override {
        ClearProgress();
        std::fprintf(out_, "%s\n", ToTerminal(text).c_str());
        DrawProgress();
    }

    void ShowBytes(int64_t total) override {
        // The total is kept even when no bar can be drawn, because RunSearch prints it through
        // Bytes() after the run.
        bytes_ = total;
        DrawProgress();
    }

    void SetRunning(bool) override {}
    // Draws nothing yet; the bar appears with the next step, byte count or message.
    void StartProgress(int maximum) override {
        maximum_ = maximum;
        position_ = 0;
    }
    void StepProgress() override {
        ++position_;
        DrawProgress();
    }
    void ResetProgress() override {
        ClearProgress();
        // A maximum of 0 keeps DrawProgress from bringing the bar back with later messages.
        maximum_ = 0;
    }
    void MarkEngine(int, bool) override {}
    void ShowAnswerCut(int) override {
        ClearProgress();
        std::fprintf(out_, "Antwort nach %zu MiB abgeschnitten\n", kMaxBody >> 20);
        DrawProgress();
    }

    // The failure is printed before the choice is made, so that a prompt stands below the error it
    // asks about. The bar returns only after the answer, or it would overwrite the prompt's line.
    TransferChoice ShowTransferError(const TransferFailure& failure) override {
        ClearProgress();
        std::fprintf(
            out_, "%s\n",
            ToTerminal(FailureLine(failure.code, failure.engine, failure.connect)).c_str());
        if (!failure.tlsReason.empty())
            std::fprintf(out_, "TLS: %s\n", ToTerminal(failure.tlsReason).c_str());
        TransferChoice choice = TransferChoice::Skip;
        switch (onError_) {
            case OnError::Retry:
                choice = TransferChoice::Retry;
                break;
            case OnError::Abort:
                choice = TransferChoice::Abort;
                break;
            case OnError::Skip:
                choice = TransferChoice::Skip;
                break;
            case OnError::Ask:
                choice = Ask();
                break;
        }
        DrawProgress();
        return choice;
    }
    // The terminal asks anew each time; there is no dialog whose choice would be kept.
    void SetErrorChoice(TransferChoice) override {}

    void ShowStatistics(int asked, const std::string& timeText, int succeeded,
                        int failed) override {
        ClearProgress();
        std::fprintf(out_, "%s\n", ToTerminal("Suche erfolgreich beendet").c_str());
        std::fprintf(out_, "%d %s\n", asked, ToTerminal("Suchmaschinen abgefragt:").c_str());
        // The literals hold single-byte characters such as \xF6 and so pass through ToTerminal;
        // the bar is not drawn again here, as these are closing lines.
        std::fprintf(out_, "%s %s\n", ToTerminal("Ben\xF6tigte Zeit:").c_str(), timeText.c_str());
        std::fprintf(out_, "%s %d\n", ToTerminal("Abfrage erfolgreich:").c_str(), succeeded);
        std::fprintf(out_, "%s %d\n", ToTerminal("Fehler bei Abfrage:").c_str(), failed);
    }

    void ShowNotice(const std::string& text) override {
        ClearProgress();
        // out_ may still hold buffered lines; flushing them first keeps the notice in its place
        // when both streams end up on the same terminal.
        std::fflush(out_);
        std::fprintf(stderr, "%s\n", ToTerminalKeeping(text, dataDir_).c_str());
    }

    int64_t Bytes() const { return bytes_; }

  private:
    TransferChoice Ask() {
        // Without a terminal on standard input nobody can answer, so a script goes on with a skip
        // instead of having its input read as answers.
        if (!IsTerminal(stdin)) return TransferChoice::Skip;
        for (;;) {
            // The literal is split after \xDC because a hex escape takes in all hex digits that
            // follow, and the "be" of the word would become part of it.
            std::fprintf(out_, "%s",
                         ToTerminal("[w] Wiederholen, [u] \xDC"
                                    "berspringen, [a] Abbrechen? ")
                             .c_str());
            // The prompt ends without a line break, so it might stay in the buffer while fgets
            // waits.
            std::fflush(out_);
            char line[64];
            if (!std::fgets(line, sizeof line, stdin))
                return TransferChoice::Skip;  // end of input or Ctrl-C
            // Only the first character counts, so "wiederholen" works like "w"; the digits follow
            // the order of the prompt. Anything else, an empty line included, asks again.
            switch (line[0]) {
                case 'w':
                case 'W':
                case '1':
                    return TransferChoice::Retry;
                case 'u':
                case 'U':
                case '2':
                    return TransferChoice::Skip;
                case 'a':
                case 'A':
                case '3':
                    return TransferChoice::Abort;
                default:
                    break;
            }
        }
    }

    void DrawProgress() {
        // When the output goes to a file or pipe no bar is drawn, which keeps carriage returns and
        // escape sequences out of it.
        if (!tty_ || maximum_ <= 0) return;
        constexpr int kWidth = 30;
        // Whole-number division rounds down: 9 of 36 engines give 9 * 30 / 36 = 7 signs filled and
        // 23 dashes. position_ has to stay within maximum_, or the count of dashes would go below
        // zero.
        const int filled = maximum_ ? position_ * kWidth / maximum_ : 0;
        std::fprintf(out_, "\r[%s%s] %d/%d  %lld Byte empfangen", std::string(filled, '#').c_str(),
                     std::string(kWidth - filled, '-').c_str(), position_, maximum_,
                     static_cast<long long>(bytes_));
        std::fflush(out_);
        drawn_ = true;
    }
    void ClearProgress() {
        // Only a bar that was really drawn is erased, so redirected output gets no escape
        // sequence. ESC [K clears to the end of the line, since the text that follows may be
        // shorter than the bar.
        if (!drawn_) return;
        std::fprintf(out_, "\r\x1B[K");
        drawn_ = false;
    }

    std::string text_;
    std::string dataDir_;
    EngineTable& engines_;
    SettingsState& settings_;
    SettingsRecord record_;
    std::array<bool, kEngineSlots + 1> ticked_;
    OnError onError_;
    Watchdog& watchdog_;
    std::FILE* out_;  // standard output, or standard error while the JSON goes there
    bool tty_;
    bool drawn_ = false;
    int maximum_ = 0;
    int position_ = 0;
    int64_t bytes_ = 0;
    // Set at construction, so the first tick comes a full second later.
    std::chrono::steady_clock::time_point lastTick_;
};

// Returns nothing itself; callers join it to kExitUsage with the comma operator to print and leave
// in one statement.
void SearchUsage(const char* what) {
    std::fprintf(stderr, "findlark-cli search: %s\n", what);
    PrintUsage();
}

// "ask", "skip", "retry" or "abort"; `standing` when none was given, nothing for another word.
std::optional<OnError> ParseOnError(const std::string& text, OnError standing) {
    if (text.empty()) return standing;
    constexpr std::pair<std::string_view, OnError> kChoices[] = {
        {"ask", OnError::Ask},
        {"skip", OnError::Skip},
        {"retry", OnError::Retry},
        {"abort", OnError::Abort},
    };
    for (const auto& [word, choice] : kChoices) {
        // The words have to match exactly, case included: "Skip" is refused.
        if (text == word) return choice;
    }
    return std::nullopt;
}

// The ranked hits as JSON, to `file` or to standard output; false after a message when the
// file could not be written.
bool WriteJson(const MergedHits& hits, const EngineTable& engines, const std::string& file) {
    std::vector<std::string> names;
    // The names start at index 0 with slot 1, so slot k stands at k - 1. Unnamed slots are added
    // as empty strings, which keeps the positions in step.
    for (int k = 1; k <= kMetaEngineSlots; ++k) names.push_back(engines[k].Name);
    const std::string text = HitsAsJson(hits, names);
    if (file.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        // Flushing here brings out an error in writing the buffered rest while the exit code can
        // still report it.
        return std::fflush(stdout) == 0;
    }
    const FileResult written = WriteNamedFile(file, text);
    if (!written) std::fprintf(stderr, "%s\n", ToTerminal(written.Failure().Message()).c_str());
    return static_cast<bool>(written);
}

}  // namespace

// Loads engines and settings, settles which engines to ask and how to answer failures, then builds
// the run and reports its outcome. The options are checked before the run is built, so a wrong one
// never costs a request.
int RunSearch(const Args& given) {
    std::string dataDir;
    const std::optional<CommandLine> line = ReadArguments("search", given, dataDir);
    if (!line) return kExitUsage;
    const std::vector<std::string>& words = line->operands;
    const bool enginesGiven = line->Has("--engines");
    const std::string engineList = line->Value("--engines");
    const std::string onErrorText = line->Value("--on-error");
    const std::string parallelText = line->Value("--parallel");
    const bool json = line->Has("--json");
    const std::string jsonFile = line->Value("--json");
    // The JSON alone goes to standard output when it has no file; the rest then to stderr.
    std::FILE* out = json && jsonFile.empty() ? stderr : stdout;

    const std::string text = SearchTextFromTerminal(words);

    EngineTable engines;
    const EngineLoadResult loaded = LoadEngineDefinitions(engines, dataDir + "ENGINES.CFG");
    // A message alone does not end the command; only a missing definition file does, and otherwise
    // the search goes on with what was loaded.
    if (!loaded.message.empty()) std::fprintf(stderr, "%s\n", ToTerminal(loaded.message).c_str());
    if (loaded.missing) return kExitUsage;

    auto store = MakeUserCredentialStore();
    LoadedSettings settingsFile = LoadSettingsFile(dataDir + kSettingsFileName, *store);
    // Without valid settings the ticks come from the engine table, which therefore has to be
    // loaded first.
    if (!settingsFile.Valid) SelectNamedEngines(settingsFile.Record, engines);

    std::array<bool, kEngineSlots + 1> ticked{};
    // The list replaces the stored ticks and does not add to them.
    if (enginesGiven) {
        if (!ParseEngineList(engineList, ticked))
            return SearchUsage("malformed engine list"), kExitUsage;
    } else {
        ticked = settingsFile.Record.EngineSelected;
    }

    // Engines asked at once fail without a prompt, so only skip and abort go with them.
    const bool parallelGiven = !parallelText.empty();
    // NumberIn gives 0 for "0", "37" or "x", which is refused below; without the option the value
    // is 1, so that check cannot strike.
    const int parallel = parallelGiven ? NumberIn(parallelText, 1, kMaxParallel) : 1;
    // The condition covers both parts of the ||: either --parallel or the stored ErrorAuto makes
    // skip the standing answer, and --on-error still overrides it.
    const OnError standing =
        parallelGiven || settingsFile.Record.ErrorAuto ? OnError::Skip : OnError::Ask;
    const std::optional<OnError> onError = ParseOnError(onErrorText, standing);
    if (!onError) return SearchUsage("--on-error takes ask, skip, retry or abort"), kExitUsage;
    if (parallel == 0) return SearchUsage("--parallel takes a number from 1 to 36"), kExitUsage;
    // The test is whether the option was given, not its value, so --parallel 1 rules out ask and
    // retry as well.
    if (parallelGiven && *onError != OnError::Skip && *onError != OnError::Abort)
        return SearchUsage("--parallel takes --on-error skip or abort"), kExitUsage;

    // Each object below is built from ones declared above it, so the order has to stay; on return
    // they are destroyed in reverse, the run first.
    T_HTTP http;
    Watchdog watchdog(http.Abort);
    SettingsState settings(watchdog.ActiveTimeout);
    HTMLSummary summary(dataDir, ApplicationTitle);
    TerminalFrontEnd frontEnd(text, dataDir, engines, settings, settingsFile.Record, ticked,
                              *onError, watchdog, out);
    bool firstSearch = true;  // every CLI process is a first search
    SearchRun run(frontEnd, dataDir, engines, settings, http, watchdog, summary, firstSearch);
    run.Parallel = parallel;

    HandleInterrupts(&run.StopRequested);
    run.Start();
    // The handler was given a pointer into run, so it has to be taken back before run is
    // destroyed.
    HandleInterrupts(nullptr);

    const SearchOutcome& outcome = run.LastOutcome();
    // A run that never started has no results to print and counts as wrong usage.
    if (!outcome.started) return kExitUsage;
    std::fprintf(out, "%lld Byte empfangen\n", static_cast<long long>(frontEnd.Bytes()));
    const SearchRecord& record = outcome.record;
    // Paths are printed as the bytes they are, and only of pages that were written.
    if (outcome.metaWritten)
        std::fprintf(
            out, "%s: %s (%zu Treffer)\n", ToTerminal(record.EntryNames[kMetaEntry]).c_str(),
            PageFilePath(dataDir, record.EntryPageIds[kMetaEntry]).c_str(), record.MetaHitCount);
    if (outcome.summaryWritten) std::fprintf(out, "Suchergebnis.htm: %s\n", summary.Path().c_str());
    // The JSON is written for a halted run too, with the hits its outcome holds.
    const bool jsonWritten = !json || WriteJson(outcome.hits, engines, jsonFile);
    // A file that could not be written outranks a halt: a halted run whose JSON failed returns
    // kExitFileNotWritten, not 1.
    if (!outcome.failure.empty() || !jsonWritten) return kExitFileNotWritten;
    return outcome.halted ? 1 : 0;
}

}  // namespace findlark::cli
