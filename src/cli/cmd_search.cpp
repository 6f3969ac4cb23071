// findlark-cli search: the search run of the main window, driven from a terminal.
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "cli/commands.h"
#include "cli/terminal.h"
#include "core/archive/result_archive.h"
#include "core/engines/engine_table.h"
#include "core/limits.h"
#include "core/publisher.h"
#include "core/run/run_texts.h"
#include "core/run/search_run.h"
#include "core/settings/settings_file.h"
#include "core/text/number.h"

namespace findlark::cli {

namespace {

constexpr int kMaxParallel = 36;

enum class OnError { Ask, Skip, Retry, Abort };

std::atomic<bool>* g_stopRequested = nullptr;
std::atomic<int> g_interrupts{0};
int g_wakeFd = -1;  // the terminal's wait sleeps on it

void WakeTheWait() {
    const uint64_t one = 1;
    if (g_wakeFd >= 0 && ::write(g_wakeFd, &one, sizeof one) < 0) {
        // A full counter is already a wake-up.
    }
}

// The first Ctrl-C halts the search; a second one ends the program at once.
extern "C" void OnInterrupt(int) {
    if (g_interrupts.fetch_add(1) > 0) _exit(128 + SIGINT);
    if (g_stopRequested) *g_stopRequested = true;
    WakeTheWait();
}

// "1,3,40-42": slot numbers and ranges of 1 to 72.
bool ParseEngineList(const std::string& list, std::array<bool, kEngineSlots + 1>& ticked) {
    ticked.fill(false);
    size_t start = 0;
    while (start <= list.size()) {
        const size_t end = std::min(list.find(',', start), list.size());
        const std::string item = list.substr(start, end - start);
        const size_t dash = item.find('-');
        auto slot = [](const std::string& text) -> int {
            if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return 0;
            const auto v = ParseWholeNumber(text);
            return (v && *v >= 1 && *v <= kEngineSlots) ? *v : 0;
        };
        const int from = slot(dash == std::string::npos ? item : item.substr(0, dash));
        const int to = dash == std::string::npos ? from : slot(item.substr(dash + 1));
        if (from == 0 || to == 0 || to < from) return false;
        for (int k = from; k <= to; ++k) ticked[k] = true;
        start = end + 1;
    }
    return true;
}

class TerminalFrontEnd : public SearchFrontEnd {
  public:
    TerminalFrontEnd(std::string searchText, std::string dataDir, EngineTable& engines,
                     SettingsState& settings, const SettingsRecord& record,
                     const std::array<bool, kEngineSlots + 1>& ticked, OnError onError,
                     Watchdog& watchdog)
        : text_(std::move(searchText)),
          dataDir_(std::move(dataDir)),
          engines_(engines),
          settings_(settings),
          record_(record),
          ticked_(ticked),
          onError_(onError),
          watchdog_(watchdog),
          tty_(::isatty(STDOUT_FILENO) != 0),
          lastTick_(std::chrono::steady_clock::now()) {}

    // Sleeps until the worker ends, Ctrl-C comes or the next second is due, whichever is first.
    void ProcessEvents() override {
        using namespace std::chrono;
        const auto due = lastTick_ + seconds(1);
        auto now = steady_clock::now();
        if (now < due) {
            pollfd p{g_wakeFd, POLLIN, 0};
            const auto wait = ceil<milliseconds>(due - now).count();
            if (::poll(&p, 1, static_cast<int>(wait)) > 0) {
                uint64_t count;
                if (::read(g_wakeFd, &count, sizeof count) < 0) {
                    // Nothing to take: another wait took it.
                }
            }
            now = steady_clock::now();
        }
        // One tick per second of the clock; time spent at the prompt is not made up for.
        if (now >= due) {
            lastTick_ = now;
            watchdog_.tick();
        }
    }
    void Wake() override { WakeTheWait(); }

    std::string SearchText() override { return text_; }

    int CountSelectedEngines() override {
        int count = 0;
        for (int k = 1; k <= kEngineSlots; ++k) {
            engines_[k].Selected = ticked_[k] && !engines_[k].Name.empty();
            count += engines_[k].Selected;
        }
        return count;
    }

    bool CollectSettings() override {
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
        std::printf("%s\n", ToTerminal(text).c_str());
        DrawProgress();
    }

    void ShowBytes(int32_t total) override {
        bytes_ = total;
        DrawProgress();
    }

    void SetRunning(bool) override {}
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
        maximum_ = 0;
    }
    void MarkEngine(int, bool) override {}
    void ShowAnswerCut(int) override {
        ClearProgress();
        std::printf("Antwort nach %zu MiB abgeschnitten\n", kMaxBody >> 20);
        DrawProgress();
    }

    TransferChoice ShowTransferError(TransferErrorCode code, const std::string& reason) override {
        ClearProgress();
        std::printf("Fehler ! %s\n", ToTerminal(MessageFor(code)).c_str());
        if (!reason.empty()) std::printf("TLS: %s\n", reason.c_str());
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
        std::printf("%s\n", ToTerminal("Suche erfolgreich beendet").c_str());
        std::printf("%d %s\n", asked, ToTerminal("Suchmaschinen abgefragt:").c_str());
        std::printf("%s %s\n", ToTerminal("Ben\xF6tigte Zeit:").c_str(), timeText.c_str());
        std::printf("%s %d\n", ToTerminal("Abfrage erfolgreich:").c_str(), succeeded);
        std::printf("%s %d\n", ToTerminal("Fehler bei Abfrage:").c_str(), failed);
    }

    void ShowNotice(const std::string& text) override {
        ClearProgress();
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", ToTerminalKeeping(text, dataDir_).c_str());
    }

    int32_t Bytes() const { return bytes_; }

  private:
    TransferChoice Ask() {
        if (!::isatty(STDIN_FILENO)) return TransferChoice::Skip;
        for (;;) {
            std::printf("%s", ToTerminal("[w] Wiederholen, [u] \xDC"
                                         "berspringen, [a] Abbrechen? ")
                                  .c_str());
            std::fflush(stdout);
            char line[64];
            if (!std::fgets(line, sizeof line, stdin))
                return TransferChoice::Skip;  // end of input or Ctrl-C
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
        if (!tty_ || maximum_ <= 0) return;
        constexpr int kWidth = 30;
        const int filled = maximum_ ? position_ * kWidth / maximum_ : 0;
        std::printf("\r[%s%s] %d/%d  %d Byte empfangen", std::string(filled, '#').c_str(),
                    std::string(kWidth - filled, '-').c_str(), position_, maximum_, bytes_);
        std::fflush(stdout);
        drawn_ = true;
    }
    void ClearProgress() {
        if (!drawn_) return;
        std::printf("\r\x1B[K");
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
    bool tty_;
    bool drawn_ = false;
    int maximum_ = 0;
    int position_ = 0;
    int32_t bytes_ = 0;
    std::chrono::steady_clock::time_point lastTick_;
};

void SearchUsage(const char* what) {
    std::fprintf(stderr, "findlark-cli search: %s\n", what);
    PrintUsage();
}

}  // namespace

int RunSearch(const Args& given) {
    Args args = given;
    std::string dataDir;
    if (!TakeDataDir(args, dataDir)) return kExitUsage;

    std::string engineList;
    bool enginesGiven = false;
    std::string onErrorText;
    std::string parallelText;
    std::vector<std::string> words;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        if (a == "--") {
            words.insert(words.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        } else if (a == "--engines") {
            if (!value(engineList)) return SearchUsage("--engines needs a list"), kExitUsage;
            enginesGiven = true;
        } else if (a.rfind("--engines=", 0) == 0) {
            engineList = a.substr(10);
            enginesGiven = true;
        } else if (a == "--on-error") {
            if (!value(onErrorText))
                return SearchUsage("--on-error needs ask, skip, retry or abort"), kExitUsage;
        } else if (a.rfind("--on-error=", 0) == 0) {
            onErrorText = a.substr(11);
        } else if (a == "--parallel") {
            if (!value(parallelText))
                return SearchUsage("--parallel needs a number from 1 to 36"), kExitUsage;
        } else if (a.rfind("--parallel=", 0) == 0) {
            parallelText = a.substr(11);
        } else if (a.size() > 1 && a[0] == '-' && words.empty()) {
            return SearchUsage(("unknown option " + a).c_str()), kExitUsage;
        } else {
            words.push_back(a);
        }
    }

    std::string text;
    for (const auto& w : words) text += (text.empty() ? "" : " ") + FromTerminal(w);

    EngineTable engines;
    const EngineLoadResult loaded = LoadEngineDefinitions(engines, dataDir + "ENGINES.CFG");
    if (!loaded.message.empty()) std::fprintf(stderr, "%s\n", ToTerminal(loaded.message).c_str());
    if (loaded.missing) return kExitUsage;

    auto store = MakeUserCredentialStore();
    LoadedSettings settingsFile = LoadSettingsFile(dataDir + kSettingsFileName, *store);
    if (!settingsFile.Valid) SelectNamedEngines(settingsFile.Record, engines);

    std::array<bool, kEngineSlots + 1> ticked{};
    if (enginesGiven) {
        if (!ParseEngineList(engineList, ticked))
            return SearchUsage("malformed engine list"), kExitUsage;
    } else {
        ticked = settingsFile.Record.EngineSelected;
    }

    OnError onError = settingsFile.Record.ErrorAuto ? OnError::Skip : OnError::Ask;
    if (onErrorText == "ask")
        onError = OnError::Ask;
    else if (onErrorText == "skip")
        onError = OnError::Skip;
    else if (onErrorText == "retry")
        onError = OnError::Retry;
    else if (onErrorText == "abort")
        onError = OnError::Abort;
    else if (!onErrorText.empty())
        return SearchUsage("--on-error takes ask, skip, retry or abort"), kExitUsage;

    // Engines asked at once; they fail without a prompt, so only skip and abort go with it.
    int parallel = 1;
    if (!parallelText.empty()) {
        const auto n = parallelText.find_first_not_of("0123456789") == std::string::npos
                           ? ParseWholeNumber(parallelText)
                           : std::nullopt;
        if (!n || *n < 1 || *n > kMaxParallel)
            return SearchUsage("--parallel takes a number from 1 to 36"), kExitUsage;
        parallel = *n;
        if (onErrorText.empty()) onError = OnError::Skip;
        if (onError != OnError::Skip && onError != OnError::Abort) {
            return SearchUsage("--parallel takes --on-error skip or abort"), kExitUsage;
        }
    }

    T_HTTP http;
    Watchdog watchdog(http.Abort);
    SettingsState settings(watchdog.ActiveTimeout);
    HTMLSummary summary(dataDir, ApplicationTitle);
    TerminalFrontEnd frontEnd(text, dataDir, engines, settings, settingsFile.Record, ticked,
                              onError, watchdog);
    bool firstSearch = true;  // every CLI process is a first search
    SearchRun run(frontEnd, dataDir, engines, settings, http, watchdog, summary, firstSearch);
    run.Parallel = parallel;

    g_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    g_stopRequested = &run.StopRequested;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);

    run.Start();
    g_stopRequested = nullptr;

    const SearchOutcome& outcome = run.LastOutcome();
    if (!outcome.started) return kExitUsage;
    std::printf("%d Byte empfangen\n", frontEnd.Bytes());
    const SearchRecord& record = outcome.record;
    // Paths are printed as the bytes they are.
    std::printf("%s: %s (%zu Treffer)\n", ToTerminal(record.EntryNames[kMetaEntry]).c_str(),
                PageFilePath(dataDir, record.EntryPageIds[kMetaEntry]).c_str(),
                record.MetaHitCount);
    std::printf("Suchergebnis.htm: %s\n", summary.Path().c_str());
    if (!outcome.failure.empty()) return kExitFileNotWritten;
    return outcome.halted ? 1 : 0;
}

}  // namespace findlark::cli
