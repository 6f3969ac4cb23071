// The search run against real engines on 127.0.0.1, driven by a scripted front end whose
// event pump is also the watchdog's clock: every pump is one tick, so no test waits for real
// seconds of silence.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <semaphore>
#include <thread>

#include "core/archive/result_archive.h"
#include "core/results/page_extraction.h"
#include "core/run/search_run.h"
#include "core/settings/settings_record.h"
#include "core/text/lines.h"
#include "support/net/capture_server.h"

namespace findlark {
namespace {

using testing::CaptureServer;
using testing::Peer;

std::string Page(const std::string& body) {
    return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + body;
}
const std::string kHeadOk = "HTTP/1.0 200 OK\r\n\r\n";
const std::string kNotFound = "HTTP/1.0 404 Not Found\r\n\r\n";

std::string HitPage(const std::string& word) {
    return Page("<html>\r\n<!--start-->\r\n<P><A HREF=\"http://hits.example/" + word + "\">" + word +
                " page</A><BR>about " + word + "\r\n<!--end-->\r\n</html>\r\n");
}

// An engine that answers HEAD and then GET with `body` for every query.
CaptureServer::Script Serve(std::string head, std::string get) {
    auto count = std::make_shared<int>(0);
    return [=](Peer& p) { p.Send((*count)++ % 2 == 0 ? head : get); };
}

class ScriptedFrontEnd : public SearchFrontEnd {
public:
    explicit ScriptedFrontEnd(Watchdog& w) : watchdog(w) {}

    void ProcessEvents() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        watchdog.tick();
        ++ticks;
        if (onTick) onTick(ticks);
    }
    std::string SearchText() override { return text; }
    int CountSelectedEngines() override {
        int n = 0;
        for (int k = 1; k <= kEngineSlots; ++k) {
            engines->at(k).Selected = ticked[k];
            n += ticked[k];
        }
        return n;
    }
    bool CollectSettings() override {
        log.push_back("collect");
        if (!collectOk) return false;
        AdoptSettings(*settings, record);
        return true;
    }
    bool ErrorAutoTicked() override { return errorAuto; }
    void ShowStatus(const std::string& t) override { log.push_back("status " + t); }
    void ShowBytes(int32_t total) override {
        if (total == 0) log.push_back("bytes 0");
        bytes = total;
    }
    void SetRunning(bool r) override { log.push_back(r ? "freeze" : "free"); }
    void StartProgress(int maximum) override { log.push_back("progress 0.." + std::to_string(maximum)); }
    void StepProgress() override { log.push_back("step"); }
    void ResetProgress() override { log.push_back("progress reset"); }
    void MarkEngine(int slot, bool failed) override {
        log.push_back((failed ? "red " : "normal ") + std::to_string(slot));
        if (onMark) onMark(slot, failed);
    }
    int ShowTransferError(int code) override {
        log.push_back("error " + std::to_string(code) + " at " + std::to_string(watchdog.ElapsedSeconds));
        const int c = choices.empty() ? 2 : choices.front();
        if (!choices.empty()) choices.erase(choices.begin());
        return c;
    }
    void SetErrorChoice(int choice) override {
        log.push_back("auto " + std::to_string(choice) + " at " + std::to_string(watchdog.ElapsedSeconds));
    }
    void ShowStatistics(int asked, const std::string& time, int ok, int failed) override {
        log.push_back("statistics " + std::to_string(asked) + " " + std::to_string(ok) + " " +
                      std::to_string(failed));
        timeText = time;
    }
    void ShowNotice(const std::string& t) override { log.push_back("notice " + t); }

    Watchdog& watchdog;
    EngineTable* engines = nullptr;
    SettingsState* settings = nullptr;
    SettingsRecord record = DefaultSettingsRecord();
    std::array<bool, kEngineSlots + 1> ticked{};
    std::string text = "haus boot";
    bool collectOk = true;
    bool errorAuto = false;
    std::vector<int> choices;
    std::vector<std::string> log;
    int ticks = 0;
    int32_t bytes = 0;
    std::string timeText;
    std::function<void(int)> onTick;
    std::function<void(int, bool)> onMark;
};

class SearchRunTest : public ::testing::Test {
protected:
    SearchRunTest()
        : dir_(MakeDir()),
          watchdog(http.Abort),
          settings(watchdog.ActiveTimeout),
          fe(watchdog),
          summary(dir(), "Findlark", format),
          run(fe, dir(), engines, settings, http, watchdog, summary, firstSearch) {
        fe.engines = &engines;
        fe.settings = &settings;
        fe.record.TimeoutSeconds = 240;  // answering engines never come near it
        fe.record.ErrorAuto = false;
        run.FirstSearch = false;
    }
    ~SearchRunTest() override { std::filesystem::remove_all(dir()); }

    static std::string MakeDir() {
        const auto p = std::filesystem::temp_directory_path() /
                       ("findlark_run_" + std::to_string(::getpid()) + "_" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(p);
        std::filesystem::create_directories(p);
        return p.string() + "/";
    }
    const std::string& dir() const { return dir_; }

    void AddEngine(int slot, const std::string& name, const CaptureServer& server, bool post = false) {
        EngineDefinition& e = engines[slot];
        e.Name = name;
        e.AppendQuery = !post;
        e.UsePost = post;
        e.RequestUrl = server.Url(post ? "/post" : "/find?q=");
        e.UrlSuffix = "&x=1";
        e.PostPrefix = "q=";
        e.StartMarker = "<!--start-->";
        e.EndMarker = "<!--end-->";
        e.TopCut = 1;
        e.BottomCut = 1;
        fe.ticked[slot] = true;
    }
    std::vector<SearchRecord> Archive() { return ReadArchive(ResultFilePath(dir())); }
    size_t Count(const std::string& entry) {
        return std::count(fe.log.begin(), fe.log.end(), entry);
    }

    std::string dir_;
    DateTimeFormat format{"C"};
    T_HTTP http;
    Watchdog watchdog;
    SettingsState settings;
    ScriptedFrontEnd fe;
    EngineTable engines;
    HTMLSummary summary;
    bool firstSearch = true;
    SearchRun run;
};

TEST_F(SearchRunTest, InputChecksComeFirstAndChangeNothing) {
    fe.text = "";
    run.btn_doitClick();
    EXPECT_EQ(fe.log, (std::vector<std::string>{"notice Keine Suchworte angegeben!"}));
    fe.log.clear();
    fe.text = "x";
    run.btn_doitClick();  // nothing ticked
    EXPECT_EQ(fe.log, (std::vector<std::string>{"notice Keine Suchmaschine ausgew\xE4hlt!"}));
    EXPECT_FALSE(run.LastOutcome().started);
}

TEST_F(SearchRunTest, SettingsThatCannotBeCollectedStopTheStart) {
    CaptureServer a(Serve(kHeadOk, HitPage("a")));
    AddEngine(1, "Alpha", a);
    fe.collectOk = false;
    run.btn_doitClick();
    EXPECT_EQ(fe.log, (std::vector<std::string>{"bytes 0", "collect"}));
    EXPECT_EQ(a.Connections(), 0);
    EXPECT_TRUE(Archive().empty());
}

TEST_F(SearchRunTest, AFullRunInOrderWithOneSkippedFailure) {
    CaptureServer a(Serve(kHeadOk, HitPage("haus")));
    CaptureServer b(Serve(kNotFound, kNotFound));
    AddEngine(1, "Alpha", a);
    AddEngine(19, "Beta", b);
    fe.choices = {2};
    run.btn_doitClick();

    // Tick counts vary with the machine; the order does not.
    std::vector<std::string> calls;
    for (std::string l : fe.log) {
        if (const size_t at = l.find(" at "); at != std::string::npos) l.resize(at);
        calls.push_back(l);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"bytes 0", "collect", "freeze", "progress 0..3", "status Alpha",
                                               "normal 1", "step", "status Beta", "red 19", "error 3", "step",
                                               "status Suche beendet!", "statistics 2 1 1", "free",
                                               "progress reset"}));

    const auto records = Archive();
    ASSERT_EQ(records.size(), 1u);
    const SearchRecord& r = records[0];
    EXPECT_EQ(r.QueryText, "haus boot");
    EXPECT_EQ(r.EntryNames[1], "Alpha");
    EXPECT_EQ(r.EntryNames[19], "Beta");
    EXPECT_EQ(r.EntryNames[73], "Gesamtergebnis");
    EXPECT_TRUE(IsPageFileId(r.EntryPageIds[1]));
    EXPECT_TRUE(IsPageFileId(r.EntryPageIds[73]));
    EXPECT_TRUE(r.EntryNames[2].empty());
    EXPECT_EQ(r.MetaHitCount, 1u);

    const std::string alphaPage = ReadFile(PageFilePath(dir(), r.EntryPageIds[1])).value_or("");
    EXPECT_NE(alphaPage.find("http://hits.example/haus"), std::string::npos);
    const std::string betaPage = ReadFile(PageFilePath(dir(), r.EntryPageIds[19])).value_or("");
    EXPECT_NE(betaPage.find("<P><H2>Protokoll-Fehler</H2>"), std::string::npos);
    EXPECT_FALSE(FileExists(RawPagePath(dir(), "Alpha")));
    EXPECT_TRUE(FileExists(summary.Path()));
    EXPECT_EQ(settings.Record.SearchWords, "haus boot");
    EXPECT_FALSE(run.FirstSearch);
}

TEST_F(SearchRunTest, RequestsCarryTheEncodedQueryAndThePostBody) {
    CaptureServer get(Serve(kHeadOk, HitPage("a")));
    CaptureServer post(testing::Answer(HitPage("b")));
    AddEngine(1, "Alpha", get);
    AddEngine(2, "Beta", post, /*post=*/true);
    fe.text = "a \"b c\" \xE4&=%";
    fe.record.UserAgentIndex = 0;
    const std::string longWord(400, 'w');
    engines[2].UrlSuffix = "&" + longWord;
    run.btn_doitClick();

    const auto gets = get.Requests();
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(gets[0].substr(0, gets[0].find("\r\n")), "HEAD /find?q=a+%22b+c%22+\xE4&=%&x=1 HTTP/1.0");
    EXPECT_EQ(gets[1].substr(0, gets[1].find("\r\n")), "GET /find?q=a+%22b+c%22+\xE4&=%&x=1 HTTP/1.0");
    EXPECT_NE(gets[1].find("\r\nUser-Agent: Mozilla/2.0\r\n"), std::string::npos);
    const auto posts = post.Requests();
    ASSERT_EQ(posts.size(), 1u);
    const std::string body = "q=a+%22b+c%22+\xE4&=%&" + longWord;  // longer than 300 bytes: sent whole
    EXPECT_EQ(posts[0].substr(posts[0].find("\r\n\r\n") + 4), body);
    EXPECT_NE(posts[0].find("Content-Length: " + std::to_string(body.size())), std::string::npos);
}

TEST_F(SearchRunTest, ProxyPortZeroMeansEightyEighty) {
    fe.record.UseProxy = true;
    fe.record.ProxyUrl = "127.0.0.1";
    fe.record.ProxyPort = 0;
    fe.record.ErrorAuto = true;
    fe.errorAuto = true;
    CaptureServer a(Serve(kHeadOk, HitPage("a")));
    AddEngine(1, "Alpha", a);
    run.btn_doitClick();
    EXPECT_EQ(http.ProxyPortText, "8080");
    EXPECT_EQ(http.Proxy, "127.0.0.1");
}

TEST_F(SearchRunTest, RetryDrawsANewIdAndRecordsOnlyTheLastAttempt) {
    CaptureServer a(std::vector<CaptureServer::Script>{testing::Answer(kNotFound), testing::Answer(kHeadOk),
                                                        testing::Answer(HitPage("x"))});
    AddEngine(1, "Alpha", a);
    fe.choices = {1};
    run.btn_doitClick();
    EXPECT_EQ(Count("red 1"), 1u);
    EXPECT_EQ(Count("normal 1"), 1u);
    EXPECT_EQ(Count("step"), 1u);
    const auto records = Archive();
    ASSERT_EQ(records.size(), 1u);
    // Only the page of the second attempt exists, and the record names it.
    size_t pages = 0;
    for (const auto& f : std::filesystem::directory_iterator(dir())) pages += f.path().extension() == ".html";
    EXPECT_EQ(pages, 2u);  // the engine's page and the meta page
    EXPECT_TRUE(FileExists(PageFilePath(dir(), records[0].EntryPageIds[1])));
    EXPECT_EQ(run.LastOutcome().succeeded, 1);
    EXPECT_EQ(run.LastOutcome().failed, 0);
}

TEST_F(SearchRunTest, AbortRecordsNothingForTheEngineAndStillArchives) {
    CaptureServer a(Serve(kHeadOk, HitPage("a")));
    CaptureServer b(testing::Answer(kNotFound));
    CaptureServer c(Serve(kHeadOk, HitPage("c")));
    AddEngine(1, "Alpha", a);
    AddEngine(2, "Beta", b);
    AddEngine(3, "Gamma", c);
    fe.choices = {3};
    run.btn_doitClick();
    EXPECT_EQ(c.Connections(), 0);
    const auto records = Archive();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].EntryNames[1], "Alpha");
    EXPECT_TRUE(records[0].EntryNames[2].empty());
    EXPECT_EQ(records[0].EntryNames[73], "Gesamtergebnis");
    EXPECT_EQ(fe.log[fe.log.size() - 3], "statistics 3 1 2");
}

TEST_F(SearchRunTest, ErrorAutoSkipsAfterTwoThreeTickWaits) {
    CaptureServer a(testing::Answer(kNotFound));
    AddEngine(1, "Alpha", a);
    fe.errorAuto = true;
    int failedAt = -1;
    fe.onMark = [&](int, bool failed) {
        if (failed) failedAt = watchdog.ElapsedSeconds;
    };
    run.btn_doitClick();
    ASSERT_GE(failedAt, 3);
    EXPECT_EQ(Count("auto 2 at " + std::to_string(failedAt + 3)), 1u) << ::testing::PrintToString(fe.log);
    EXPECT_TRUE(FileExists(PageFilePath(dir(), Archive().at(0).EntryPageIds[1])));
}

TEST_F(SearchRunTest, SilentEngineTimesOutAt31TicksAndTheFirstEngineOfTheFirstSearchGets240) {
    CaptureServer silent(testing::Silence());
    AddEngine(1, "Alpha", silent);
    AddEngine(2, "Beta", silent);
    fe.record.TimeoutSeconds = 30;
    run.FirstSearch = true;
    std::vector<int> starts;
    fe.choices = {2, 2};
    run.btn_doitClick();
    // The error dialog comes 3 ticks after the time-out.
    std::vector<std::string> errors;
    for (const auto& l : fe.log) {
        if (l.rfind("error ", 0) == 0) errors.push_back(l);
    }
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "error 5 at 244");            // 241 ticks of silence, then 3
    EXPECT_EQ(errors[1], "error 5 at " + std::to_string(244 + 31 + 3));
    // A later search uses the configured limit from its first engine on.
    fe.log.clear();
    fe.choices = {3};
    run.btn_doitClick();
    EXPECT_EQ(Count("error 5 at 34"), 1u) << ::testing::PrintToString(fe.log);
}

TEST_F(SearchRunTest, AnEngineThatTricklesEveryTwentyTicksNeverTimesOut) {
    std::counting_semaphore<64> send(0);
    std::atomic<bool> finished{false};
    CaptureServer server(std::vector<CaptureServer::Script>{
        testing::Answer(kHeadOk), [&](Peer& p) {
            p.Send("HTTP/1.0 200 OK\r\n\r\n");
            for (int i = 0; i < 10; ++i) {
                send.acquire();
                p.Send("x");
            }
            finished = true;
        }});
    AddEngine(1, "Alpha", server);
    fe.record.TimeoutSeconds = 30;
    fe.onTick = [&](int tick) {
        if (tick % 20 != 0 || finished) return;
        send.release();
        // Let the byte arrive before the clock goes on.
        for (int i = 0; i < 2000 && watchdog.IdleSeconds != 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    run.btn_doitClick();
    EXPECT_EQ(Count("normal 1"), 1u) << ::testing::PrintToString(fe.log);
    EXPECT_EQ(run.LastOutcome().succeeded, 1);
    EXPECT_GE(fe.ticks, 200);
}

TEST_F(SearchRunTest, HaltDuringATransferStoresWhatCameButCountsNoSuccess) {
    CaptureServer server(std::vector<CaptureServer::Script>{
        testing::Answer(kHeadOk), [](Peer& p) {
            p.Send("HTTP/1.0 200 OK\r\n\r\n<!--start-->\r\nfirst\r\nsecond\r\n");
            p.WaitForStop();
        }});
    CaptureServer other(Serve(kHeadOk, HitPage("b")));
    AddEngine(1, "Alpha", server);
    AddEngine(2, "Beta", other);
    engines[1].TopCut = 0;
    engines[1].BottomCut = 0;
    fe.onTick = [&](int tick) {
        if (tick == 20) run.StopButtonClick();
    };
    run.btn_doitClick();
    EXPECT_EQ(other.Connections(), 0);
    EXPECT_EQ(Count("notice Suche durch Benutzeranforderung abgebrochen!"), 1u);
    EXPECT_EQ(Count("normal 1"), 0u);
    EXPECT_TRUE(run.LastOutcome().halted);
    EXPECT_EQ(run.LastOutcome().succeeded, 0);
    const auto records = Archive();
    ASSERT_EQ(records.size(), 1u);
    const std::string page = ReadFile(PageFilePath(dir(), records[0].EntryPageIds[1])).value_or("");
    EXPECT_NE(page.find("second"), std::string::npos);
}

TEST_F(SearchRunTest, HaltBetweenEnginesEndsTheRunBeforeTheNextOne) {
    CaptureServer a(Serve(kHeadOk, HitPage("a")));
    CaptureServer b(Serve(kHeadOk, HitPage("b")));
    AddEngine(1, "Alpha", a);
    AddEngine(2, "Beta", b);
    fe.onMark = [&](int, bool) { run.StopButtonClick(); };
    run.btn_doitClick();
    EXPECT_EQ(b.Connections(), 0);
    EXPECT_EQ(Count("notice Suche durch Benutzeranforderung abgebrochen!"), 1u);
    EXPECT_EQ(Archive().at(0).EntryNames[1], "Alpha");
    // The next run starts afresh.
    fe.onMark = nullptr;
    fe.log.clear();
    run.btn_doitClick();
    EXPECT_EQ(b.Connections(), 2);
    EXPECT_EQ(fe.log[fe.log.size() - 3], "statistics 2 2 0");
}

TEST_F(SearchRunTest, AFileThatCannotBeWrittenEndsTheRunWithOneMessage) {
    CaptureServer a(Serve(kHeadOk, HitPage("a")));
    CaptureServer b(Serve(kHeadOk, HitPage("b")));
    CaptureServer c(Serve(kHeadOk, HitPage("c")));
    AddEngine(1, "Alpha", a);
    AddEngine(2, "Beta", b);
    AddEngine(3, "Gamma", c);
    // A folder in the place of Beta's raw page: the page cannot be written.
    std::filesystem::create_directory(RawPagePath(dir(), "Beta"));
    run.btn_doitClick();
    EXPECT_EQ(c.Connections(), 0);
    std::vector<std::string> notices;
    for (const auto& l : fe.log) {
        if (l.rfind("notice ", 0) == 0 || l.rfind("statistics", 0) == 0) notices.push_back(l);
    }
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("Beta.TMP konnte nicht geschrieben werden."), std::string::npos);
    EXPECT_EQ(fe.log.back(), "progress reset");
    EXPECT_FALSE(run.Running());
    const auto records = Archive();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].EntryNames[1], "Alpha");
    EXPECT_TRUE(records[0].EntryNames[2].empty());
}

}  // namespace
}  // namespace findlark
