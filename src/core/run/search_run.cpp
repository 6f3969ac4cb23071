#include "core/run/search_run.h"

#include <span>

#include "core/archive/result_archive.h"
#include "core/results/meta_merge.h"
#include "core/results/page_extraction.h"
#include "core/run/Thread.h"
#include "core/run/run_texts.h"
#include "core/text/text.h"

namespace findlark {

namespace {
constexpr uint16_t kFirstEngineTimeout = 240;  // seconds of silence the first engine of a program run gets
constexpr uint16_t kFailureWaitTicks = 3;
}  // namespace

SearchRun::SearchRun(SearchFrontEnd& frontEnd, std::string dataDirectory, EngineTable& engines,
                     SettingsState& settings, T_HTTP& http, Watchdog& watchdog, HTMLSummary& summary,
                     bool& firstSearch)
    : FirstSearch(firstSearch),
      fe_(frontEnd),
      dataDirectory_(std::move(dataDirectory)),
      engines_(engines),
      settings_(settings),
      http_(http),
      watchdog_(watchdog),
      summary_(summary) {
    http_.OnTrace = [this](const std::string& s, TTraceLevel) { watchdog_.trace(s); };
}

void SearchRun::btn_doitClick() {
    if (running_) return;
    outcome_ = SearchOutcome{};
    if (fe_.SearchText().empty()) {
        fe_.ShowNotice("Keine Suchworte angegeben!");
        return;
    }
    if (fe_.CountSelectedEngines() == 0) {
        fe_.ShowNotice("Keine Suchmaschine ausgew\xE4hlt!");
        return;
    }
    running_ = true;
    Run();
    running_ = false;
}

void SearchRun::Run() {
    // Preparation.
    watchdog_.TimedOut = false;
    watchdog_.IdleSeconds = 0;
    SearchRecord record;
    fe_.ShowBytes(0);
    shownBytes_ = 0;
    if (!fe_.CollectSettings()) return;
    outcome_.started = true;
    watchdog_.BytesReceived = 0;
    int asked = 0;
    for (int k = 1; k <= kEngineSlots; ++k) asked += engines_[k].Selected;
    int succeeded = 0;
    int failed = asked;
    fe_.SetRunning(true);
    fe_.StartProgress(asked + 1);
    watchdog_.ElapsedSeconds = 0;
    const std::string text = fe_.SearchText();
    record.QueryText = CutTo(text, kQueryTextCapacity);
    record.StartedAt = NowAsDateTime();
    settings_.Record.SearchWords = CutTo(text, 255);
    StringList pageLines;
    StopRequested = false;
    if (FirstSearch) settings_.ActiveTimeout = kFirstEngineTimeout;
    const std::string query = EncodeQuery(text);

    // The engines, one after another.
    for (int slot = 1; slot <= kEngineSlots && outcome_.failure.empty(); ++slot) {
        const EngineDefinition& engine = engines_[slot];
        if (!engine.Selected) continue;
        bool abort = false;
        for (;;) {  // one attempt per pass; a retry comes round again
            if (StopRequested) break;
            http_.ErrorCode = ecNone;
            watchdog_.TimedOut = false;
            watchdog_.IdleSeconds = 0;
            const std::string pageId = MakePageFileId();
            fe_.ShowStatus(engine.Name);
            Fetch(engine, query);

            const bool transferFailed = http_.ErrorCode != ecNone;
            if (transferFailed) {
                const Choice choice = HandleFailure(slot);
                if (choice == Choice::Retry) continue;
                if (choice == Choice::Abort) {
                    abort = true;
                    break;
                }
                pageLines = TransferErrorLines(MessageFor(http_.ErrorCode));
            } else {
                pageLines = SplitLines(http_.Content.Bytes());
                if (!StopRequested) {
                    fe_.MarkEngine(slot, false);
                    ++succeeded;
                    --failed;
                }
            }
            if (!Store(engine, pageId, pageLines, transferFailed)) break;
            record.EntryNames[slot] = CutTo(engine.Name, kEntryNameCapacity);
            record.EntryPageIds[slot] = pageId;
            fe_.StepProgress();
            settings_.ActiveTimeout = settings_.Record.TimeoutSeconds;
            break;
        }
        if (abort || StopRequested) break;
    }

    outcome_.asked = asked;
    outcome_.succeeded = succeeded;
    outcome_.failed = failed;
    outcome_.halted = StopRequested;
    Finish(record);
}

void SearchRun::Fetch(const EngineDefinition& engine, const std::string& query) {
    const SettingsRecord& s = settings_.Record;
    http_.URL = engine.AppendQuery ? engine.RequestUrl + query + engine.UrlSuffix : engine.RequestUrl;
    if (s.UseProxy) {
        http_.Proxy = s.ProxyUrl;
        http_.ProxyPortText = s.ProxyPort == 0 ? "8080" : std::to_string(s.ProxyPort);
    } else {
        http_.Proxy.clear();
    }
    http_.NoCache = s.ProxyNoCache;
    if (s.BasicAuth) {
        http_.SetBasicAuth(s.ProxyUser, s.ProxyPassword);
    } else {
        http_.Authorization.clear();
    }
    http_.Agent = settings_.UserAgentText;
    watchdog_.IdleSeconds = 0;
    // The watchdog's abort of an earlier engine must not reach this one before the next tick.
    http_.Abort = false;

    std::unique_ptr<FetchWorker> worker;
    if (engine.UsePost) {
        // The body is sent whole, however long.
        http_.LoadPostData(engine.PostPrefix + query + engine.UrlSuffix);
        worker = std::make_unique<PostIt>(http_);
    } else {
        worker = std::make_unique<communicate>(http_);
    }

    for (;;) {
        fe_.ProcessEvents();
        if (const int32_t bytes = watchdog_.BytesReceived; bytes != shownBytes_) {
            shownBytes_ = bytes;
            fe_.ShowBytes(bytes);
        }
        if (worker->Done) break;
        if (watchdog_.TimedOut || StopRequested) {
            // Give up: end the transfer and go on only once the worker has returned.
            http_.Cancel();
            worker->Join();
            http_.ResetCancel();
            if (watchdog_.TimedOut) http_.ErrorCode = ecTimeout;
            break;
        }
    }
    worker->Join();
}

void SearchRun::WaitTicks(uint16_t ticks) {
    watchdog_.IdleSeconds = 0;
    while (watchdog_.IdleSeconds < ticks) fe_.ProcessEvents();
}

SearchRun::Choice SearchRun::HandleFailure(int slot) {
    WaitTicks(kFailureWaitTicks);
    fe_.MarkEngine(slot, true);
    watchdog_.IdleSeconds = 0;
    watchdog_.TimedOut = false;
    int choice;
    if (fe_.ErrorAutoTicked()) {
        WaitTicks(kFailureWaitTicks);
        choice = static_cast<int>(Choice::Skip);
        fe_.SetErrorChoice(choice);
    } else {
        choice = fe_.ShowTransferError(http_.ErrorCode);
    }
    watchdog_.IdleSeconds = 0;
    watchdog_.TimedOut = false;
    if (choice < 1 || choice > 3) choice = static_cast<int>(Choice::Skip);
    return static_cast<Choice>(choice);
}

bool SearchRun::Store(const EngineDefinition& engine, const std::string& pageId, const StringList& lines,
                      bool failed) {
    const std::string rawPath = RawPagePath(dataDirectory_, engine.Name);
    if (!SaveStringList(rawPath, lines)) {
        Fail(rawPath);
        return false;
    }
    const bool strip = settings_.Record.Strip;
    const ExtractStatus status = failed ? ExtractErrorPage(dataDirectory_, strip, engine, pageId)
                                        : ExtractResultPage(dataDirectory_, strip, engine, pageId);
    switch (status) {
        case ExtractStatus::Written:
        case ExtractStatus::EmptyRawPage:
            return true;
        case ExtractStatus::RawPageUnreadable:
            Fail(rawPath);
            return false;
        case ExtractStatus::ResultPageUnwritable:
            Fail(PageFilePath(dataDirectory_, pageId));
            return false;
    }
    return true;
}

void SearchRun::Fail(const std::string& path) {
    if (outcome_.failure.empty()) {
        outcome_.failure = "Die Datei " + path + " konnte nicht geschrieben werden." + kNoticeLineBreak +
                           "Die Suche wurde abgebrochen.";
    }
}

void SearchRun::Finish(SearchRecord& record) {
    record.EntryNames[kMetaEntry] = kMetaEntryName;
    record.EntryPageIds[kMetaEntry] = MakePageFileId();
    const std::span<const std::string> slotIds(record.EntryPageIds.data() + 1, kEngineSlots);
    const MergeOutcome merged =
        MergeResults(dataDirectory_, slotIds, record.EntryPageIds[kMetaEntry], settings_.Record.SearchWords);
    record.MetaHitCount = merged.hitCount;
    if (!merged.written && !merged.failedPath.empty()) Fail(merged.failedPath);
    fe_.ShowStatus("Suche beendet!");
    if (!summary_.WriteSummaryHead()) Fail(summary_.Path());
    if (!ArchiveSearch(dataDirectory_, record, settings_.Record.StoreResult)) Fail(ResultFilePath(dataDirectory_));
    if (!summary_.RebuildSummary(settings_.Record.SingleResults)) Fail(summary_.Path());
    outcome_.record = record;

    if (QuietEnd) {
        // The window is closing: no dialog any more.
    } else if (!outcome_.failure.empty()) {
        fe_.ShowNotice(outcome_.failure);
    } else if (StopRequested) {
        fe_.ShowNotice("Suche durch Benutzeranforderung abgebrochen!");
    } else {
        fe_.ShowStatistics(outcome_.asked, ElapsedTimeText(watchdog_.ElapsedSeconds), outcome_.succeeded,
                           outcome_.failed);
    }
    fe_.SetRunning(false);
    fe_.ResetProgress();
    FirstSearch = false;
}

}  // namespace findlark
