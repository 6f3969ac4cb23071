#pragma once
// The search run: asks every ticked engine in turn, handles transfer failures, cuts each
// answer down to its hits, merges the meta result, archives the search and rebuilds the
// overview page. It runs on the user-interface thread and talks to its window only through
// SearchFrontEnd, so the GUI, the CLI and the tests drive the same code.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/archive/search_record.h"
#include "core/engines/engine_table.h"
#include "core/net/tcpip.h"
#include "core/report/html_summary.h"
#include "core/results/meta_merge.h"
#include "core/run/Thread.h"
#include "core/run/watchdog.h"
#include "core/settings/settings.h"

namespace findlark {

class FetchWorker;

// The answer to a transfer error, with the transfer error dialog's ErrorChoice values.
enum class TransferChoice : int32_t { Retry = 1, Skip = 2, Abort = 3 };

// A failed transfer as the front end is told it.
struct TransferFailure {
    TransferErrorCode code = ecNone;
    std::string engine;     // the engine's name
    std::string tlsReason;  // why a TLS handshake failed (OpenSSL's words); empty otherwise
    ConnectFailure connect = ConnectFailure::None;
};

// What the search run needs from its window. Texts are Windows-1252.
class SearchFrontEnd {
  public:
    virtual ~SearchFrontEnd() = default;

    // Handles the pending window events; when there are none, sleeps until something happens:
    // a window event, the watchdog's one-second tick (which happens in here: timer, clock or
    // test script) or a Wake. Never waits longer than to the next tick.
    virtual void ProcessEvents() = 0;
    // Any thread: ends the sleep of a ProcessEvents under way, or of the next one. The worker
    // calls it when its request has returned.
    virtual void Wake() {}

    virtual std::string SearchText() = 0;    // Edit1
    virtual int CountSelectedEngines() = 0;  // ticks into the Selected flags; the count
    virtual bool CollectSettings() = 0;      // false: reported, the search must not start
    virtual bool ErrorAutoTicked() = 0;      // the ErrorAuto box of the Options dialog

    virtual void ShowStatus(const std::string& text) = 0;  // Panel2, repainted at once
    virtual void ShowBytes(int64_t total) = 0;             // Label5
    virtual void SetRunning(bool running) = 0;             // freezes or frees the start controls
    virtual void StartProgress(int maximum) = 0;           // ProgressBar1: 0 to maximum, step 1
    virtual void StepProgress() = 0;
    virtual void ResetProgress() = 0;
    virtual void MarkEngine(int slot,
                            bool failed) = 0;  // red after a failure, normal after a success
    // The engine's answer passed kMaxBody and was kept only up to it; the window says nothing.
    virtual void ShowAnswerCut(int /*slot*/) {}
    // A run that asks engines at once: `engines` of them have not ended yet. The terminal
    // prints each engine as it ends instead.
    virtual void ShowStillAsking(int /*engines*/) {}

    // TFehler: shows the error modally and gives the button pressed.
    virtual TransferChoice ShowTransferError(const TransferFailure& failure) = 0;
    // The automatic skip sets ErrorChoice as a button would.
    virtual void SetErrorChoice(TransferChoice choice) = 0;
    // TResultForm, modal.
    virtual void ShowStatistics(int asked, const std::string& timeText, int succeeded,
                                int failed) = 0;
    virtual void ShowNotice(const std::string& text) = 0;
};

// Sets `http` up for the request of `engine` (the search `words` encoded as it reads them) under
// the settings and starts the worker that runs it; `whenDone` runs on the worker's thread when the
// request returned.
std::unique_ptr<FetchWorker> StartRequest(T_HTTP& http, const EngineDefinition& engine,
                                          const SettingsState& settings, const std::string& words,
                                          std::function<void()> whenDone = {});

// How the last run ended, for the front ends' own use (the CLI's exit status).
struct SearchOutcome {
    bool started = false;  // false: stopped by the input checks or the settings
    bool halted = false;   // ended by RequestStop
    int asked = 0;
    int succeeded = 0;
    int failed = 0;
    std::string failure;          // the message of the first file that failed, if any
    bool endedByFailure = false;  // that file ended the engine loop
    bool metaWritten = false;     // the meta result page is there
    bool summaryWritten = false;  // Suchergebnis.htm is there, whole
    SearchRecord record;
    MergedHits hits;  // the meta result's hits, for outputs besides the meta page
};

class SearchRun {
  public:
    // `firstSearch` is the window's flag: true until the end of the first search of the program.
    SearchRun(SearchFrontEnd& frontEnd, std::string dataDirectory, EngineTable& engines,
              SettingsState& settings, T_HTTP& http, Watchdog& watchdog, HTMLSummary& summary,
              bool& firstSearch);
    SearchRun(const SearchRun&) = delete;
    SearchRun& operator=(const SearchRun&) = delete;

    // Runs one search; returns when it is over and its final dialog was closed.
    void Start();
    // Asks a running search to stop; safe from a signal handler.
    void RequestStop() { StopRequested = true; }

    bool Running() const { return running_; }
    const SearchOutcome& LastOutcome() const { return outcome_; }

    bool& FirstSearch;
    std::atomic<bool> StopRequested{false};
    // Engines asked at the same time, each with a client of its own (1 to 36). Above 1,
    // failures get no prompt and no waits: the front end's ShowTransferError answers at once
    // with skip or abort, where abort starts no more engines and lets the running ones end.
    // The window keeps 1, the order of one engine after another.
    int Parallel = 1;
    // The final statistics or halt notice of the running search is left out (the window is
    // closing); cleared when the search is over.
    bool QuietEnd = false;

  private:
    struct Lane;

    void Run();
    struct Lanes;
    // Asks up to Parallel engines at once: starts lanes, passes the clock's ticks on to them,
    // gives up on the silent ones (all of them after a halt) and keeps what the finished ones
    // brought, until no lane runs and none is to start.
    void RunParallel(SearchRecord& record, const std::string& words);
    void StartLanes(Lanes& lanes, const std::string& words);
    void TickLanes(Lanes& lanes);
    void GiveUpOnSilentLanes(Lanes& lanes);
    void CollectFinishedLanes(Lanes& lanes, SearchRecord& record);
    // The answer or the failure of a finished lane; false when a file could not be written.
    // An abort clears startMore.
    bool KeepLane(Lane& lane, SearchRecord& record, bool& startMore);
    void ShowLaneBytes(const Lanes& lanes);
    // Tells the front end how many engines have not ended, when that changed.
    void ShowStillAsking(Lanes& lanes);
    // Configures `http` for the engine and starts its worker, which wakes the front end at its end.
    std::unique_ptr<FetchWorker> StartWorker(T_HTTP& http, const EngineDefinition& engine,
                                             const std::string& words, const std::string& pageId);
    // The answer, or the error page, of one engine: stored, extracted, recorded and counted;
    // false when a file could not be written.
    bool Keep(int slot, const std::string& pageId, T_HTTP& http, bool transferFailed,
              SearchRecord& record);
    // Runs the configured request on a worker and waits for it while the window stays alive.
    void Fetch(const EngineDefinition& engine, const std::string& words, const std::string& pageId);
    void WaitTicks(uint16_t ticks);
    TransferChoice HandleFailure(int slot);
    TransferFailure FailureOf(int slot, const T_HTTP& http) const;
    // Makes the result page from the raw page just written, whose answer had `contentType`
    // and came from `pageAddress`; false when a file could not be read or written.
    bool Extract(const EngineDefinition& engine, const std::string& pageId, bool failed,
                 std::string_view contentType, std::string_view pageAddress);
    void Fail(const FileFailure& failure);
    void Finish(SearchRecord& record);
    // The first engine of the first search waits long only while a dial-up connection is
    // asked for: the allowance is for the line coming up, and every CLI search is a first one.
    bool FirstEngineWaits() const { return FirstSearch && settings_.Record.RasUse; }

    SearchFrontEnd& fe_;
    std::string dataDirectory_;
    EngineTable& engines_;
    SettingsState& settings_;
    T_HTTP& http_;
    Watchdog& watchdog_;
    HTMLSummary& summary_;
    bool running_ = false;
    int64_t shownBytes_ = -1;
    SearchOutcome outcome_;
};

}  // namespace findlark
