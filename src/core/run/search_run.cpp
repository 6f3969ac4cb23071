#include "core/run/search_run.h"

#include <span>
#include <vector>

#include "core/archive/result_archive.h"
#include "core/results/meta_merge.h"
#include "core/results/page_extraction.h"
#include "core/run/Thread.h"
#include "core/run/run_texts.h"
#include "core/text/text.h"

namespace findlark {

namespace {
// Seconds of silence the first engine of a program run gets while a dial-up line comes up.
constexpr uint16_t kFirstEngineTimeout = 240;
constexpr uint16_t kFailureWaitTicks = 3;
// How long the driver waits for a given-up worker before it goes back to the window's events.
constexpr std::chrono::milliseconds kGiveUpGrace{50};
}  // namespace

SearchRun::SearchRun(SearchFrontEnd& frontEnd, std::string dataDirectory, EngineTable& engines,
                     SettingsState& settings, T_HTTP& http, Watchdog& watchdog,
                     HTMLSummary& summary, bool& firstSearch)
    : FirstSearch(firstSearch),
      fe_(frontEnd),
      dataDirectory_(std::move(dataDirectory)),
      engines_(engines),
      settings_(settings),
      http_(http),
      watchdog_(watchdog),
      summary_(summary) {
    watchdog_.Follow(http_);
}

void SearchRun::Start() {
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
    // It silences the run it was set during, not the runs after a close that was refused.
    QuietEnd = false;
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
    outcome_.asked = asked;
    outcome_.succeeded = 0;
    outcome_.failed = asked;
    fe_.SetRunning(true);
    fe_.StartProgress(asked + 1);
    watchdog_.ElapsedSeconds = 0;
    const std::string text = fe_.SearchText();
    record.QueryText = CutTo(text, kQueryTextCapacity);
    record.StartedAt = NowAsDateTime();
    settings_.Record.SearchWords = CutTo(text, 255);
    StopRequested = false;
    const std::string& words = text;  // encoded for each engine as it is asked
    if (Parallel > 1) {
        RunParallel(record, words);
        outcome_.halted = StopRequested;
        Finish(record);
        return;
    }
    if (FirstEngineWaits()) settings_.ActiveTimeout = kFirstEngineTimeout;

    // The engines, one after another.
    for (int slot = 1; slot <= kEngineSlots && !outcome_.endedByFailure; ++slot) {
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
            Fetch(engine, words, pageId);

            const bool transferFailed = http_.ErrorCode != ecNone;
            if (transferFailed) {
                const TransferChoice choice = HandleFailure(slot);
                if (choice != TransferChoice::Skip) RemoveFile(http_.BodyPath);
                if (choice == TransferChoice::Retry) continue;
                if (choice == TransferChoice::Abort) {
                    abort = true;
                    break;
                }
            }
            if (!Keep(slot, pageId, http_, transferFailed, record)) break;
            settings_.ActiveTimeout = settings_.Record.TimeoutSeconds;
            break;
        }
        if (abort || StopRequested) break;
    }

    outcome_.halted = StopRequested;
    Finish(record);
}

bool SearchRun::Keep(int slot, const std::string& pageId, T_HTTP& http, bool transferFailed,
                     SearchRecord& record) {
    const EngineDefinition& engine = engines_[slot];
    const std::string rawPath = RawPagePath(dataDirectory_, engine.Name);
    FileResult saved;
    if (transferFailed) {
        if (http.BodyInFile) RemoveFile(http.BodyPath);
        saved = SaveStringList(rawPath, TransferErrorLines(MessageFor(http.ErrorCode)));
    } else {
        // The body went to its own file as it came (engines asked at once may share a name):
        // it becomes the raw page, which the extraction reads.
        if (!http.BodyInFile) {
            saved = SaveTextAsLines(rawPath, http.Content.Bytes());
        } else if (saved = http.BodyWritten; saved && !ReplaceFile(http.BodyPath, rawPath)) {
            saved = FailureNow(rawPath, FileAccess::Write);
            RemoveFile(http.BodyPath);
        }
        http.Content.Clear();
        if (http.BodyCut) fe_.ShowAnswerCut(slot);
        if (!StopRequested) {
            fe_.MarkEngine(slot, false);
            ++outcome_.succeeded;
            --outcome_.failed;
        }
    }
    if (!saved) Fail(saved.Failure());
    if (!saved || !Extract(engine, pageId, transferFailed, http.ContentType, http.PageAddress())) {
        outcome_.endedByFailure = true;
        return false;
    }
    record.EntryNames[slot] = CutTo(engine.Name, kEntryNameCapacity);
    record.EntryPageIds[slot] = pageId;
    fe_.StepProgress();
    return true;
}

std::unique_ptr<FetchWorker> StartRequest(T_HTTP& http, const EngineDefinition& engine,
                                          const SettingsState& settings, const std::string& words,
                                          std::function<void()> whenDone) {
    const SettingsRecord& s = settings.Record;
    const std::string query = EncodeQueryFor(engine, words);
    http.URL =
        engine.AppendQuery ? engine.RequestUrl + query + engine.UrlSuffix : engine.RequestUrl;
    if (s.UseProxy) {
        http.Proxy = s.ProxyUrl;
        http.ProxyPortText = s.ProxyPort == 0 ? "8080" : std::to_string(s.ProxyPort);
    } else {
        http.Proxy.clear();
    }
    http.NoCache = s.ProxyNoCache;
    if (s.BasicAuth) {
        http.SetBasicAuth(s.ProxyUser, s.ProxyPassword);
    } else {
        http.Authorization.clear();
    }
    http.Agent = settings.UserAgentText;
    // The watchdog's abort of an earlier engine must not reach this one before the next tick.
    http.Abort = false;
    if (engine.UsePost) {
        // The body is sent whole, however long.
        http.LoadPostData(engine.PostPrefix + query + engine.UrlSuffix);
        return std::make_unique<PostIt>(http, std::move(whenDone));
    }
    return std::make_unique<communicate>(http, std::move(whenDone));
}

std::unique_ptr<FetchWorker> SearchRun::StartWorker(T_HTTP& http, const EngineDefinition& engine,
                                                    const std::string& words,
                                                    const std::string& pageId) {
    // Each answer streams to a file of its attempt, so a run holds no body in memory.
    http.BodyPath = RawPagePath(dataDirectory_, engine.Name) + "." + pageId;
    return StartRequest(http, engine, settings_, words, [this] { fe_.Wake(); });
}

void SearchRun::Fetch(const EngineDefinition& engine, const std::string& words,
                      const std::string& pageId) {
    watchdog_.IdleSeconds = 0;
    const std::unique_ptr<FetchWorker> worker = StartWorker(http_, engine, words, pageId);
    auto showBytes = [this] {
        if (const int64_t bytes = watchdog_.BytesReceived; bytes != shownBytes_) {
            shownBytes_ = bytes;
            fe_.ShowBytes(bytes);
        }
    };

    for (;;) {
        fe_.ProcessEvents();
        showBytes();
        if (worker->Done) break;
        if (watchdog_.TimedOut || StopRequested) {
            // Give up: end the transfer and go on only once the worker has returned. A given-up
            // worker returns within microseconds; should it not, the window stays alive meanwhile.
            const bool timedOut = watchdog_.TimedOut;
            http_.Cancel();
            if (!worker->WaitFor(kGiveUpGrace)) {
                while (!worker->Done) fe_.ProcessEvents();
            }
            worker->Join();
            http_.ResetCancel();
            if (timedOut) http_.ErrorCode = ecTimeout;
            break;
        }
    }
    worker->Join();
    showBytes();  // what arrived after the last look, so the display ends on the whole count
}

// One engine of a parallel run: its own client, watchdog and worker.
struct SearchRun::Lane {
    Lane(int slotNumber, const std::string& id) : slot(slotNumber), pageId(id) {
        watchdog.Follow(http);
    }
    int slot;
    std::string pageId;
    T_HTTP http;
    Watchdog watchdog{http.Abort};
    std::unique_ptr<FetchWorker> worker;
    bool givenUp = false;
    bool timedOut = false;
};

// The state of a parallel run between its steps.
struct SearchRun::Lanes {
    std::vector<std::unique_ptr<Lane>> running;  // in the order they were started, that is by slot
    int next = 1;                                // the slot to look at for the next engine
    bool firstEngine = false;                    // the next engine is the program's first
    bool startMore = true;                       // false after an abort
    bool keepAnswers = true;                     // false after a file could not be written
    int32_t ticksSeen = 0;                       // the run's watchdog ticks passed on so far
    int shownStillAsking = -1;                   // what the front end was told last
};

void SearchRun::RunParallel(SearchRecord& record, const std::string& words) {
    Lanes lanes;
    lanes.firstEngine = FirstEngineWaits();
    lanes.ticksSeen = watchdog_.ElapsedSeconds;
    for (;;) {
        StartLanes(lanes, words);
        if (lanes.running.empty()) break;
        ShowStillAsking(lanes);
        fe_.ProcessEvents();
        TickLanes(lanes);
        GiveUpOnSilentLanes(lanes);
        CollectFinishedLanes(lanes, record);
        lanes.startMore = lanes.startMore && lanes.keepAnswers;
        ShowLaneBytes(lanes);
    }
    settings_.ActiveTimeout = settings_.Record.TimeoutSeconds;
}

void SearchRun::StartLanes(Lanes& lanes, const std::string& words) {
    while (lanes.startMore && !StopRequested && static_cast<int>(lanes.running.size()) < Parallel) {
        while (lanes.next <= kEngineSlots && !engines_[lanes.next].Selected) ++lanes.next;
        if (lanes.next > kEngineSlots) return;
        auto lane = std::make_unique<Lane>(lanes.next++, MakePageFileId());
        lane->watchdog.ActiveTimeout =
            lanes.firstEngine ? kFirstEngineTimeout : settings_.Record.TimeoutSeconds;
        lanes.firstEngine = false;
        lane->http.EarlyGet = true;
        lane->worker = StartWorker(lane->http, engines_[lane->slot], words, lane->pageId);
        lanes.running.push_back(std::move(lane));
    }
}

void SearchRun::TickLanes(Lanes& lanes) {
    // The front end's clock ticks the run's watchdog; every engine's own follows it.
    for (const int32_t ticks = watchdog_.ElapsedSeconds; lanes.ticksSeen != ticks;
         ++lanes.ticksSeen) {
        for (auto& lane : lanes.running) lane->watchdog.tick();
    }
}

void SearchRun::GiveUpOnSilentLanes(Lanes& lanes) {
    // All of them after a halt, or once no answer can be kept.
    const bool all = StopRequested || !lanes.keepAnswers;
    for (auto& lane : lanes.running) {
        if (lane->givenUp || !(all || lane->watchdog.TimedOut)) continue;
        lane->givenUp = true;
        lane->timedOut = lane->watchdog.TimedOut;
        lane->http.Cancel();
    }
}

void SearchRun::CollectFinishedLanes(Lanes& lanes, SearchRecord& record) {
    for (auto at = lanes.running.begin(); at != lanes.running.end();) {
        Lane& lane = **at;
        if (!lane.worker->Done) {
            ++at;
            continue;
        }
        lane.worker->Join();
        watchdog_.BytesReceived += lane.watchdog.BytesReceived;
        if (lanes.keepAnswers && !KeepLane(lane, record, lanes.startMore))
            lanes.keepAnswers = false;
        RemoveFile(lane.http.BodyPath);  // an answer not kept; a kept one is the raw page now
        at = lanes.running.erase(at);
    }
}

bool SearchRun::KeepLane(Lane& lane, SearchRecord& record, bool& startMore) {
    if (lane.timedOut) lane.http.ErrorCode = ecTimeout;
    fe_.ShowStatus(engines_[lane.slot].Name);
    const bool transferFailed = lane.http.ErrorCode != ecNone;
    if (transferFailed) {
        // No prompt and no failure waits: the front end's standing choice decides.
        fe_.MarkEngine(lane.slot, true);
        if (fe_.ShowTransferError(FailureOf(lane.slot, lane.http)) == TransferChoice::Abort) {
            startMore = false;
            return true;
        }
    }
    return Keep(lane.slot, lane.pageId, lane.http, transferFailed, record);
}

void SearchRun::ShowStillAsking(Lanes& lanes) {
    int engines = static_cast<int>(lanes.running.size());
    if (lanes.startMore && !StopRequested)
        for (int slot = lanes.next; slot <= kEngineSlots; ++slot)
            engines += engines_[slot].Selected;
    if (engines == lanes.shownStillAsking) return;
    lanes.shownStillAsking = engines;
    fe_.ShowStillAsking(engines);
}

void SearchRun::ShowLaneBytes(const Lanes& lanes) {
    int64_t bytes = watchdog_.BytesReceived;
    for (const auto& lane : lanes.running) bytes += lane->watchdog.BytesReceived;
    if (bytes != shownBytes_) {
        shownBytes_ = bytes;
        fe_.ShowBytes(bytes);
    }
}

TransferFailure SearchRun::FailureOf(int slot, const T_HTTP& http) const {
    return {http.ErrorCode, engines_[slot].Name, http.TlsFailure, http.ConnectFailed};
}

void SearchRun::WaitTicks(uint16_t ticks) {
    watchdog_.IdleSeconds = 0;
    while (watchdog_.IdleSeconds < ticks) fe_.ProcessEvents();
}

TransferChoice SearchRun::HandleFailure(int slot) {
    WaitTicks(kFailureWaitTicks);
    fe_.MarkEngine(slot, true);
    watchdog_.IdleSeconds = 0;
    watchdog_.TimedOut = false;
    TransferChoice choice;
    if (fe_.ErrorAutoTicked()) {
        WaitTicks(kFailureWaitTicks);
        choice = TransferChoice::Skip;
        fe_.SetErrorChoice(choice);
    } else {
        choice = fe_.ShowTransferError(FailureOf(slot, http_));
    }
    watchdog_.IdleSeconds = 0;
    watchdog_.TimedOut = false;
    switch (choice) {
        case TransferChoice::Retry:
        case TransferChoice::Skip:
        case TransferChoice::Abort:
            return choice;
    }
    return TransferChoice::Skip;  // a dialog closed without a button
}

bool SearchRun::Extract(const EngineDefinition& engine, const std::string& pageId, bool failed,
                        std::string_view contentType, std::string_view pageAddress) {
    const bool strip = settings_.Record.Strip;
    FileFailure failure;
    // A halt keeps what arrived as its page, however little: the record names the page, and
    // the overview page links to it.
    const ExtractStatus status =
        failed ? ExtractErrorPage(dataDirectory_, strip, engine, pageId, &failure)
               : ExtractResultPage(dataDirectory_, strip, engine, pageId, contentType, &failure,
                                   StopRequested, pageAddress);
    switch (status) {
        case ExtractStatus::Written:
        case ExtractStatus::EmptyRawPage:
            return true;
        case ExtractStatus::RawPageUnreadable:
        case ExtractStatus::ResultPageUnwritable:
            Fail(failure);
            return false;
    }
    return true;
}

void SearchRun::Fail(const FileFailure& failure) {
    if (outcome_.failure.empty()) outcome_.failure = failure.Message();
}

void SearchRun::Finish(SearchRecord& record) {
    record.EntryNames[kMetaEntry] = kMetaEntryName;
    record.EntryPageIds[kMetaEntry] = MakePageFileId();
    const std::span<const std::string> slotIds(record.EntryPageIds.data() + 1, kEngineSlots);
    outcome_.hits = MergeHits(dataDirectory_, slotIds, settings_.Record.SearchWords);
    const MergeOutcome merged = WriteMergedHits(
        outcome_.hits, PageFilePath(dataDirectory_, record.EntryPageIds[kMetaEntry]));
    record.MetaHitCount = merged.hitCount;
    outcome_.metaWritten = merged.written;
    if (!merged.written && !merged.failure.path.empty()) Fail(merged.failure);
    fe_.ShowStatus("Suche beendet!");
    const FileResult head = summary_.WriteSummaryHead();
    if (!head) Fail(head.Failure());
    if (const FileResult archived =
            ArchiveSearch(dataDirectory_, record, settings_.Record.StoreResult);
        !archived)
        Fail(archived.Failure());
    const FileResult body = summary_.RebuildSummary(settings_.Record.SingleResults);
    if (!body) Fail(body.Failure());
    outcome_.summaryWritten = head && body;
    outcome_.record = record;

    // A stop during the steps above still ends the run with the halt notice: a halt too.
    outcome_.halted = StopRequested;
    if (QuietEnd) {
        // The window is closing: no dialog any more.
    } else if (outcome_.endedByFailure) {
        fe_.ShowNotice(outcome_.failure + kNoticeLineBreak + "Die Suche wurde abgebrochen.");
    } else {
        // The engines were all asked (or the user ended the loop): a file that failed only
        // afterwards is told, and the run still ends as it would have.
        if (!outcome_.failure.empty()) fe_.ShowNotice(outcome_.failure);
        if (StopRequested) {
            fe_.ShowNotice("Suche durch Benutzeranforderung abgebrochen!");
        } else {
            fe_.ShowStatistics(outcome_.asked, ElapsedTimeText(watchdog_.ElapsedSeconds),
                               outcome_.succeeded, outcome_.failed);
        }
    }
    fe_.SetRunning(false);
    fe_.ResetProgress();
    FirstSearch = false;
}

}  // namespace findlark
