#pragma once
// The search run: asks every ticked engine in turn, handles transfer failures, cuts each
// answer down to its hits, merges the meta result, archives the search and rebuilds the
// overview page. It runs on the user-interface thread and talks to its window only through
// SearchFrontEnd, so the GUI, the CLI and the tests drive the same code.
#include <atomic>
#include <cstdint>
#include <string>

#include "core/archive/search_record.h"
#include "core/engines/engine_table.h"
#include "core/net/tcpip.h"
#include "core/report/html_summary.h"
#include "core/run/watchdog.h"
#include "core/settings/settings.h"

namespace findlark {

// What the search run needs from its window. Texts are Windows-1252.
class SearchFrontEnd {
public:
    virtual ~SearchFrontEnd() = default;

    // Handles the pending window events once and may wait a few milliseconds for more. The
    // watchdog's one-second tick happens in here (timer, clock or test script).
    virtual void ProcessEvents() = 0;

    virtual std::string SearchText() = 0;        // Edit1
    virtual int CountSelectedEngines() = 0;      // ticks into the Selected flags; the count
    virtual bool CollectSettings() = 0;          // false: reported, the search must not start
    virtual bool ErrorAutoTicked() = 0;          // the ErrorAuto box of the Options dialog

    virtual void ShowStatus(const std::string& text) = 0;  // Panel2, repainted at once
    virtual void ShowBytes(int32_t total) = 0;              // Label5
    virtual void SetRunning(bool running) = 0;              // freezes or frees the start controls
    virtual void StartProgress(int maximum) = 0;            // ProgressBar1: 0 to maximum, step 1
    virtual void StepProgress() = 0;
    virtual void ResetProgress() = 0;
    virtual void MarkEngine(int slot, bool failed) = 0;     // red after a failure, normal after a success

    // TFehler: shows the error modally and gives ErrorChoice (1 retry, 2 skip, 3 abort).
    virtual int ShowTransferError(int code) = 0;
    // The automatic skip sets ErrorChoice as a button would.
    virtual void SetErrorChoice(int choice) = 0;
    // TResultForm, modal.
    virtual void ShowStatistics(int asked, const std::string& timeText, int succeeded, int failed) = 0;
    virtual void ShowNotice(const std::string& text) = 0;
};

// How the last run ended, for the front ends' own use (the CLI's exit status).
struct SearchOutcome {
    bool started = false;  // false: stopped by the input checks or the settings
    bool halted = false;   // ended by StopButtonClick
    int asked = 0;
    int succeeded = 0;
    int failed = 0;
    std::string failure;   // the message of a file that could not be written, if any
    SearchRecord record;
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
    void btn_doitClick();
    // Asks a running search to stop; safe from a signal handler.
    void StopButtonClick() { StopRequested = true; }

    bool Running() const { return running_; }
    const SearchOutcome& LastOutcome() const { return outcome_; }

    bool& FirstSearch;
    std::atomic<bool> StopRequested{false};
    // The final statistics or halt notice is left out (the window is closing).
    bool QuietEnd = false;

private:
    enum class Choice { Retry = 1, Skip = 2, Abort = 3 };

    void Run();
    // Runs the configured request on a worker and waits for it while the window stays alive.
    void Fetch(const EngineDefinition& engine, const std::string& query);
    void WaitTicks(uint16_t ticks);
    Choice HandleFailure(int slot);
    // Writes the raw page and the result page; false when a file could not be written.
    bool Store(const EngineDefinition& engine, const std::string& pageId, const StringList& lines, bool failed);
    void Fail(const std::string& path);
    void Finish(SearchRecord& record);

    SearchFrontEnd& fe_;
    std::string dataDirectory_;
    EngineTable& engines_;
    SettingsState& settings_;
    T_HTTP& http_;
    Watchdog& watchdog_;
    HTMLSummary& summary_;
    bool running_ = false;
    int32_t shownBytes_ = -1;
    SearchOutcome outcome_;
};

}  // namespace findlark
