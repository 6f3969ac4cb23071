// The search run against real engines on 127.0.0.1, driven by a scripted front end whose
// event pump is also the watchdog's clock: every pump is one tick, so no test waits for real
// seconds of silence.
#include "core/run/search_run.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <semaphore>
#include <thread>
#include <vector>

#include "core/archive/result_archive.h"
#include "core/limits.h"
#include "core/results/page_extraction.h"
#include "core/run/run_texts.h"
#include "core/settings/settings_record.h"
#include "core/text/lines.h"
#include "support/net/capture_server.h"
#include "support/net/slow_look_up.h"
#include "support/net/tls_peers.h"
#include "support/temp_dir.h"

namespace findlark {
namespace {

using test::CaptureServer;
using test::Peer;

// There is no Content-Length, so in HTTP/1.0 the body lasts until the connection closes.
std::string Page(const std::string& body) {
    return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + body;
}
const std::string kHeadOk = "HTTP/1.0 200 OK\r\n\r\n";
const std::string kNotFound = "HTTP/1.0 404 Not Found\r\n\r\n";

// The hit stands between the two markers that AddEngine sets. The word is in its address and its
// title, so a test can tell whose answer was stored, and two engines given the same word deliver
// the same hit.
std::string HitPage(const std::string& word) {
    return Page("<html>\r\n<!--start-->\r\n<P><A HREF=\"http://hits.example/" + word + "\">" +
                word + " page</A><BR>about " + word + "\r\n<!--end-->\r\n</html>\r\n");
}

// Searching backwards from position 0 can match only at the very start, so this is a test for a
// prefix.
bool IsHead(const Peer& p) { return p.Request().rfind("HEAD ", 0) == 0; }

// An engine that answers a HEAD with `head` and a GET with `get`, in whichever order they come
// (a parallel run sends both at once).
CaptureServer::Script Serve(std::string head, std::string get) {
    // Captures by copy, because the script runs long after the parameters of this function are
    // gone.
    return [=](Peer& p) { p.Send(IsHead(p) ? head : get); };
}

// Plays the window for a run. What the run shows goes into log as short texts that tests compare
// or count, and what it asks is answered from the public fields. The on... hooks are called from
// inside the run's own calls, so a test can halt it or look at it at an exact point.
class ScriptedFrontEnd : public SearchFrontEnd {
  public:
    explicit ScriptedFrontEnd(Watchdog& w) : watchdog(w) {}

    void ProcessEvents() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        // The clock moves before the hook is called, so onTick already sees the new time. A limit
        // of 240 ticks passes in under a second of sleeping, plus the machine's own delays.
        watchdog.tick();
        ++ticks;
        if (onTick) onTick(ticks);
    }
    std::string SearchText() override { return text; }
    int CountSelectedEngines() override {
        int n = 0;
        // Slots count from 1. The ticks are copied into the engine table on each call, so a test
        // sets only ticked and leaves Selected alone.
        for (int k = 1; k <= kEngineSlots; ++k) {
            engines->at(k).Selected = ticked[k];
            n += ticked[k];
        }
        return n;
    }
    bool CollectSettings() override {
        log.push_back("collect");
        if (!collectOk) return false;
        // The settings are taken over only when collecting succeeds. A test therefore changes
        // record before Start; the run works from it through settings.
        AdoptSettings(*settings, record);
        return true;
    }
    bool ErrorAutoTicked() override { return errorAuto; }
    void ShowStatus(const std::string& t) override {
        log.push_back("status " + t);
        if (onStatus) onStatus(t);
    }
    void ShowBytes(int64_t total) override {
        // Only the reset to zero is logged. How many other totals come, and how large they are,
        // depends on how the network cuts the answer into pieces, so the last one is just kept in
        // bytes.
        if (total == 0) log.push_back("bytes 0");
        bytes = total;
        if (onBytes) onBytes(total);
    }
    void SetRunning(bool r) override { log.push_back(r ? "freeze" : "free"); }
    void StartProgress(int maximum) override {
        log.push_back("progress 0.." + std::to_string(maximum));
    }
    void StepProgress() override { log.push_back("step"); }
    void ResetProgress() override { log.push_back("progress reset"); }
    void MarkEngine(int slot, bool failed) override {
        log.push_back((failed ? "red " : "normal ") + std::to_string(slot));
        if (onMark) onMark(slot, failed);
    }
    void ShowAnswerCut(int slot) override { log.push_back("cut " + std::to_string(slot)); }
    TransferChoice ShowTransferError(const TransferFailure& failure) override {
        failures.push_back(failure);
        // The entry carries the error code and the clock, as in "error 5 at 34"; tests about
        // time-outs compare it whole, the others cut off the time.
        log.push_back("error " + std::to_string(static_cast<int>(failure.code)) + " at " +
                      std::to_string(watchdog.ElapsedSeconds));
        // Each failure uses up one prepared choice. Once the list is empty the answer is Skip, so
        // a run never waits here for somebody to answer.
        const TransferChoice c = choices.empty() ? TransferChoice::Skip : choices.front();
        if (!choices.empty()) choices.erase(choices.begin());
        return c;
    }
    void SetErrorChoice(TransferChoice choice) override {
        log.push_back("auto " + std::to_string(static_cast<int>(choice)) + " at " +
                      std::to_string(watchdog.ElapsedSeconds));
    }
    void ShowStatistics(int asked, const std::string& time, int ok, int failed) override {
        // The elapsed time varies from run to run, so it is kept apart in timeText and stays out
        // of the log.
        log.push_back("statistics " + std::to_string(asked) + " " + std::to_string(ok) + " " +
                      std::to_string(failed));
        timeText = time;
    }
    void ShowNotice(const std::string& t) override { log.push_back("notice " + t); }

    Watchdog& watchdog;
    // Both pointers must be set before a run starts; CountSelectedEngines and CollectSettings use
    // them unchecked.
    EngineTable* engines = nullptr;
    SettingsState* settings = nullptr;
    SettingsRecord record = DefaultSettingsRecord();
    // Indexed by slot, with element 0 unused.
    std::array<bool, kEngineSlots + 1> ticked{};
    std::string text = "haus boot";
    bool collectOk = true;
    bool errorAuto = false;
    std::vector<TransferFailure> failures;  // as ShowTransferError was told them
    std::vector<TransferChoice> choices;
    std::vector<std::string> log;
    // Counts on over several runs of the same front end, unlike the watchdog's ElapsedSeconds,
    // which starts again with each search.
    int ticks = 0;
    int64_t bytes = 0;
    std::string timeText;
    std::function<void(int)> onTick;
    std::function<void(int32_t)> onBytes;
    std::function<void(int, bool)> onMark;
    std::function<void(const std::string&)> onStatus;
};

class SearchRunTest : public ::testing::Test {
  protected:
    // The parts are tied together by reference: the watchdog acts on the Abort of http, the
    // settings on the watchdog's ActiveTimeout, and the run on all of them. A test can thus read
    // or change any part directly and the run sees it.
    SearchRunTest()
        : watchdog(http.Abort),
          settings(watchdog.ActiveTimeout),
          fe(watchdog),
          summary(dir(), "Findlark", format),
          run(fe, dir(), engines, settings, http, watchdog, summary, firstSearch) {
        fe.engines = &engines;
        fe.settings = &settings;
        fe.record.TimeoutSeconds = 240;  // answering engines never come near it
        fe.record.ErrorAuto = false;
        // Tests begin as a later search would, without the longer allowance for the first engine.
        // Those that are about the allowance set this back to true.
        run.FirstSearch = false;
    }

    const std::string& dir() const { return dir_; }

    // Builds an engine whose request is easy to predict. For the words "w", a GET asks for
    // /find?q=w&x=1, while a POST goes to /post with the body q=w&x=1. Only the server's URL is
    // stored, so the server itself must stay alive until the run is over.
    void AddEngine(int slot, const std::string& name, const CaptureServer& server,
                   bool post = false) {
        EngineDefinition& e = engines[slot];
        e.Name = name;
        e.AppendQuery = !post;
        e.UsePost = post;
        e.RequestUrl = server.Url(post ? "/post" : "/find?q=");
        e.UrlSuffix = "&x=1";
        e.PostPrefix = "q=";
        e.StartMarker = "<!--start-->";
        e.EndMarker = "<!--end-->";
        // Tests that send bare lines instead of a HitPage set both cuts to 0, so that no line of
        // theirs is cut away.
        e.TopCut = 1;
        e.BottomCut = 1;
        fe.ticked[slot] = true;
    }
    // Reads the file anew on each call, so it shows what the run really wrote.
    std::vector<SearchRecord> Archive() { return ReadArchive(ResultFilePath(dir())); }
    // Compares whole entries: one that carries a time must be given with it.
    size_t Count(const std::string& entry) {
        return std::count(fe.log.begin(), fe.log.end(), entry);
    }

    // Members are built in this order, whatever the constructor's list says, and each may rely
    // only on those above it: dir_ needs tmp_, watchdog needs http, settings needs watchdog, and
    // run needs nearly all. They are destroyed in reverse, so run goes before the parts it refers
    // to.
    test::TempDir tmp_{"run"};
    const std::string dir_ = tmp_.Data();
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
    run.Start();
    // No engine is ticked either, yet only the missing words are reported, so that check comes
    // first. The exact log also shows that nothing was reset, collected or frozen.
    EXPECT_EQ(fe.log, (std::vector<std::string>{"notice Keine Suchworte angegeben!"}));
    fe.log.clear();
    fe.text = "x";
    run.Start();  // nothing ticked
    EXPECT_EQ(fe.log, (std::vector<std::string>{"notice Keine Suchmaschine ausgew\xE4hlt!"}));
    EXPECT_FALSE(run.LastOutcome().started);
}

// The rest of the page arrives, and the transfer ends, while the display shows its first
// part: the display still ends on the whole count.
TEST_F(SearchRunTest, TheByteDisplayEndsOnTheWholeCount) {
    // The counter sits behind a shared pointer so that every copy of the script counts on with the
    // same number. Even connections are the HEAD, odd ones the GET.
    auto count = std::make_shared<int>(0);
    CaptureServer a([count](Peer& p) {
        if ((*count)++ % 2 == 0) {
            p.Send(kHeadOk);
            return;
        }
        p.Send(Page(std::string(3000, 'x')));
        p.WaitForStop(std::chrono::milliseconds(30));
        p.Send(std::string(4000, 'y'));
    });
    AddEngine(1, "Alpha", a);
    fe.onBytes = [](int32_t total) {
        // Holds up the display for 100 ms, longer than the 30 ms between the two parts of the
        // answer. The rest has then arrived before the first total has been dealt with.
        if (total > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    run.Start();
    // 3000 + 4000 bytes of body. The next line compares the last total shown with what the
    // watchdog counted.
    EXPECT_GE(watchdog.BytesReceived, 7000);
    EXPECT_EQ(fe.bytes, watchdog.BytesReceived);
}

TEST_F(SearchRunTest, SettingsThatCannotBeCollectedStopTheStart) {
    CaptureServer a(Serve(kHeadOk, HitPage("a")));
    AddEngine(1, "Alpha", a);
    fe.collectOk = false;
    run.Start();
    // The display is set to zero before the settings are collected. The window was not frozen yet,
    // so there is nothing to free again.
    EXPECT_EQ(fe.log, (std::vector<std::string>{"bytes 0", "collect"}));
    EXPECT_EQ(a.Connections(), 0);
    EXPECT_TRUE(Archive().empty());
}

TEST_F(SearchRunTest, AFullRunInOrderWithOneSkippedFailure) {
    CaptureServer a(Serve(kHeadOk, HitPage("haus")));
    CaptureServer b(Serve(kNotFound, kNotFound));
    AddEngine(1, "Alpha", a);
    AddEngine(19, "Beta", b);
    fe.choices = {TransferChoice::Skip};
    run.Start();

    // Tick counts vary with the machine; the order does not.
    std::vector<std::string> calls;
    // Takes a copy of each entry, since the time is cut from it: "error 3 at 7" becomes "error 3".
    for (std::string l : fe.log) {
        if (const size_t at = l.find(" at "); at != std::string::npos) l.resize(at);
        calls.push_back(l);
    }
    // The progress maximum is one more than the number of engines. A failed engine is marked red
    // before the user is asked and takes its step only after the answer. "free" and "progress
    // reset" always follow the statistics here, which is why other tests look for them at the
    // third entry from the end.
    EXPECT_EQ(calls, (std::vector<std::string>{"bytes 0", "collect", "freeze", "progress 0..3",
                                               "status Alpha", "normal 1", "step", "status Beta",
                                               "red 19", "error 3", "step", "status Suche beendet!",
                                               "statistics 2 1 1", "free", "progress reset"}));

    const auto records = Archive();
    ASSERT_EQ(records.size(), 1u);
    const SearchRecord& r = records[0];
    EXPECT_EQ(r.QueryText, "haus boot");
    EXPECT_EQ(r.EntryNames[1], "Alpha");
    EXPECT_EQ(r.EntryNames[19], "Beta");
    // Names and page ids are indexed by slot, and entry 73 is the merged result.
    EXPECT_EQ(r.EntryNames[73], "Gesamtergebnis");
    EXPECT_TRUE(IsPageFileId(r.EntryPageIds[1]));
    EXPECT_TRUE(IsPageFileId(r.EntryPageIds[73]));
    EXPECT_TRUE(r.EntryNames[2].empty());
    // Only Alpha delivered a hit; the failure page stored for Beta adds none.
    EXPECT_EQ(r.MetaHitCount, 1u);

    const std::string alphaPage = ReadFile(PageFilePath(dir(), r.EntryPageIds[1])).value_or("");
    EXPECT_NE(alphaPage.find("http://hits.example/haus"), std::string::npos);
    // A skipped engine still gets a page, which holds the error message in place of results, so
    // its entry in the record leads somewhere.
    const std::string betaPage = ReadFile(PageFilePath(dir(), r.EntryPageIds[19])).value_or("");
    EXPECT_NE(betaPage.find("<P><H2>Protokoll-Fehler</H2>"), std::string::npos);
    // The raw answer is only a step on the way to the result page and is gone when the run ends.
    EXPECT_FALSE(FileExists(RawPagePath(dir(), "Alpha")));
    EXPECT_TRUE(FileExists(summary.Path()));
    EXPECT_EQ(settings.Record.SearchWords, "haus boot");
    EXPECT_FALSE(run.FirstSearch);
}

TEST_F(SearchRunTest, RequestsCarryTheEncodedQueryAndThePostBody) {
    CaptureServer get(Serve(kHeadOk, HitPage("a")));
    CaptureServer post(test::Answer(HitPage("b")));
    AddEngine(1, "Alpha", get);
    AddEngine(2, "Beta", post, /*post=*/true);
    fe.text = "a \"b c\" \xE4&=%";
    fe.record.UserAgentIndex = 0;
    const std::string longWord(400, 'w');
    // Makes the body longer than 400 bytes. Content-Length is checked against the same string, so
    // a shortened body or a wrong length would both be noticed.
    engines[2].UrlSuffix = "&" + longWord;
    run.Start();

    const auto gets = get.Requests();
    // A GET engine is asked twice, first with HEAD and then with GET for the same target. A POST
    // engine gets its single request without a HEAD.
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(gets[0].substr(0, gets[0].find("\r\n")),
              "HEAD /find?q=a+%22b+c%22+\xE4&=%&x=1 HTTP/1.0");
    EXPECT_EQ(gets[1].substr(0, gets[1].find("\r\n")),
              "GET /find?q=a+%22b+c%22+\xE4&=%&x=1 HTTP/1.0");
    EXPECT_NE(gets[1].find("\r\nUser-Agent: Mozilla/2.0\r\n"), std::string::npos);
    const auto posts = post.Requests();
    ASSERT_EQ(posts.size(), 1u);
    const std::string body =
        "q=a+%22b+c%22+\xE4&=%&" + longWord;  // longer than 300 bytes: sent whole
    EXPECT_EQ(posts[0].substr(posts[0].find("\r\n\r\n") + 4), body);
    EXPECT_NE(posts[0].find("Content-Length: " + std::to_string(body.size())), std::string::npos);
}

TEST_F(SearchRunTest, AnHttpsEngineGetsTheWordsAsAFormSendsThem) {
    const auto& certificates = test::TestCertificates::Shared();
    auto page = [](test::TlsPeer& p) { p.Send(HitPage("a")); };
    test::TlsCaptureServer get(certificates.Good(), certificates.Key(), page);
    test::TlsCaptureServer post(certificates.Good(), certificates.Key(), page);
    CaptureServer plain(Serve(kHeadOk, HitPage("a")));
    // AddEngine takes only a plain server, so the two TLS engines are first set up with its URL
    // and then pointed at their own servers below.
    AddEngine(1, "Alpha", plain);
    AddEngine(2, "Beta", plain);
    AddEngine(3, "Gamma", plain, /*post=*/true);
    engines[2].RequestUrl = "https://localhost:" + std::to_string(get.Port()) + "/find?q=";
    engines[3].RequestUrl = "https://localhost:" + std::to_string(post.Port()) + "/post";
    fe.text = "K\xE4se \"C++\" & 100% #1 =?";
    run.Start();

    const std::string form = "K%C3%A4se+%22C%2B%2B%22+%26+100%25+%231+%3D%3F";
    const auto gets = get.Requests();
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(gets[0].substr(0, gets[0].find("\r\n")), "HEAD /find?q=" + form + "&x=1 HTTP/1.0");
    EXPECT_EQ(gets[1].substr(0, gets[1].find("\r\n")), "GET /find?q=" + form + "&x=1 HTTP/1.0");
    const auto posts = post.Requests();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].substr(posts[0].find("\r\n\r\n") + 4), "q=" + form + "&x=1");
    // The engine on plain http still gets the bytes as they stand.
    const auto plains = plain.Requests();
    ASSERT_GE(plains.size(), 2u);
    // Request 0 is the HEAD and request 1 the GET. The same words leave here with a single byte
    // for ä and a bare "&", "%" and "#".
    EXPECT_EQ(plains[1].substr(0, plains[1].find("\r\n")),
              "GET /find?q=K\xE4se+%22C++%22+&+100%+#1+=?&x=1 HTTP/1.0");
    EXPECT_EQ(run.LastOutcome().succeeded, 3);
}

TEST_F(SearchRunTest, SearchWordsCannotForgeHeadersOrASecondRequest) {
    CaptureServer get(Serve(kHeadOk, HitPage("a")));
    CaptureServer post(test::Answer(HitPage("b")));
    AddEngine(1, "Alpha", get);
    AddEngine(2, "Beta", post, /*post=*/true);
    fe.text = "a\r\nX-Injected: yes\r\n\r\nGET /evil b";
    run.Start();
    get.Stop();
    post.Stop();

    const std::string encoded = "a%0D%0AX-Injected:+yes%0D%0A%0D%0AGET+/evil+b";
    const auto gets = get.Requests();
    ASSERT_EQ(gets.size(), 2u);
    // Compares the complete request, not just its first line, so any further header line would
    // make it fail.
    EXPECT_EQ(gets[1],
              "GET /find?q=" + encoded + "&x=1 HTTP/1.0\r\nUser-Agent: Mozilla/2.0\r\n\r\n");
    const auto posts = post.Requests();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].substr(posts[0].find("\r\n\r\n") + 4), "q=" + encoded + "&x=1");
    // The space after the colon matters: the encoded words do contain "X-Injected:+yes", but a
    // real header line would have a space there.
    EXPECT_EQ(posts[0].find("X-Injected: "), std::string::npos);
    EXPECT_EQ(run.LastOutcome().succeeded, 2);
}

TEST_F(SearchRunTest, AnEngineUrlWithALineBreakFailsAndReachesNoServer) {
    CaptureServer a(Serve(kHeadOk, HitPage("a")));
    AddEngine(1, "Alpha", a);
    engines[1].RequestUrl =
        a.Url("/find?x=\nX-Injected: yes&q=");  // a bare LF is text in the engine file
    fe.choices = {TransferChoice::Skip};
    run.Start();
    a.Stop();
    // The engine fails before any connection is made, so not even a HEAD goes out. It is then
    // handled like any other failure, with a red mark and a choice.
    EXPECT_EQ(a.Connections(), 0);
    EXPECT_EQ(Count("red 1"), 1u);
    EXPECT_EQ(run.LastOutcome().failed, 1);
}

TEST_F(SearchRunTest, AnEndlessAnswerIsCutAndCountsAsAnswered) {
    // The scripts are used one per connection: the first answers the HEAD, the second keeps
    // sending until the client gives up.
    CaptureServer endless(std::vector<CaptureServer::Script>{
        test::Answer(kHeadOk), [](Peer& p) {
            if (p.Send("HTTP/1.0 200 OK\r\n\r\n<!--start-->\r\n"))
                p.SendForever("<P>" + std::string(1000, 'h') + "\r\n");
        }});
    AddEngine(1, "Alpha", endless);
    // With no lines cut off, the stored page is close to the size limit itself and can be compared
    // with it below.
    engines[1].TopCut = 0;
    engines[1].BottomCut = 0;
    run.Start();
    endless.Stop();
    // The three counts belong together: the user is told of the cut, yet the engine is marked as
    // normal and counted as a success.
    EXPECT_EQ(Count("cut 1"), 1u);
    EXPECT_EQ(Count("normal 1"), 1u);
    EXPECT_EQ(Count("statistics 1 1 0"), 1u);
    const std::string page =
        ReadFile(PageFilePath(dir(), Archive().at(0).EntryPageIds[1])).value_or("");
    EXPECT_GT(page.size(), kMaxBody - 64);
    // The last 11 bytes are a line break (2), "</HTML>" (7) and a line break (2). The page is
    // closed properly although its content was cut.
    EXPECT_EQ(page.substr(page.size() - 11), "\r\n</HTML>\r\n");
}

TEST_F(SearchRunTest, ProxyPortZeroMeansEightyEighty) {
    fe.record.UseProxy = true;
    fe.record.ProxyUrl = "127.0.0.1";
    fe.record.ProxyPort = 0;
    // Nothing has to listen on the proxy's port. Should the transfer fail, the automatic choice
    // carries the run to its end, and the test looks only at the values that reached http.
    fe.record.ErrorAuto = true;
    fe.errorAuto = true;
    CaptureServer a(Serve(kHeadOk, HitPage("a")));
    AddEngine(1, "Alpha", a);
    run.Start();
    EXPECT_EQ(http.ProxyPortText, "8080");
    EXPECT_EQ(http.Proxy, "127.0.0.1");
}

TEST_F(SearchRunTest, RetryDrawsANewIdAndRecordsOnlyTheLastAttempt) {
    // The first attempt ends with its HEAD, answered by 404. The second and third scripts serve
    // the HEAD and the GET of the retry.
    CaptureServer a(std::vector<CaptureServer::Script>{
        test::Answer(kNotFound), test::Answer(kHeadOk), test::Answer(HitPage("x"))});
    AddEngine(1, "Alpha", a);
    fe.choices = {TransferChoice::Retry};
    run.Start();
    EXPECT_EQ(Count("red 1"), 1u);
    EXPECT_EQ(Count("normal 1"), 1u);
    // One step for the engine, not one for each attempt; otherwise the bar would run too far after
    // a retry.
    EXPECT_EQ(Count("step"), 1u);
    const auto records = Archive();
    ASSERT_EQ(records.size(), 1u);
    // Only the page of the second attempt exists, and the record names it.
    size_t pages = 0;
    for (const auto& f : std::filesystem::directory_iterator(dir()))
        pages += f.path().extension() == ".html";
    EXPECT_EQ(pages, 2u);  // the engine's page and the meta page
    EXPECT_TRUE(FileExists(PageFilePath(dir(), records[0].EntryPageIds[1])));
    EXPECT_EQ(run.LastOutcome().succeeded, 1);
    // The first attempt leaves no trace in the counts: an engine that succeeds in the end is not a
    // failed one.
    EXPECT_EQ(run.LastOutcome().failed, 0);
}

TEST_F(SearchRunTest, AbortRecordsNothingForTheEngineAndStillArchives) {
    CaptureServer a(Serve(kHeadOk, HitPage("a")));
    CaptureServer b(test::Answer(kNotFound));
    CaptureServer c(Serve(kHeadOk, HitPage("c")));
    AddEngine(1, "Alpha", a);
    AddEngine(2, "Beta", b);
    AddEngine(3, "Gamma", c);
    fe.choices = {TransferChoice::Abort};
    run.Start();
    EXPECT_EQ(c.Connections(), 0);
    const auto records = Archive();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].EntryNames[1], "Alpha");
    // Beta was asked and failed, but after Abort it gets no entry, unlike after Skip. The merged
    // result is still written from what Alpha delivered.
    EXPECT_TRUE(records[0].EntryNames[2].empty());
    EXPECT_EQ(records[0].EntryNames[73], "Gesamtergebnis");
    // Failed is what remains of the ticked engines, 3 - 1 = 2, and so includes Gamma, which was
    // never asked.
    EXPECT_EQ(fe.log[fe.log.size() - 3], "statistics 3 1 2");
}

TEST_F(SearchRunTest, ErrorAutoSkipsAfterTwoThreeTickWaits) {
    CaptureServer a(test::Answer(kNotFound));
    AddEngine(1, "Alpha", a);
    fe.errorAuto = true;
    int failedAt = -1;
    // Notes the time of the red mark, which falls between the two waits.
    fe.onMark = [&](int, bool failed) {
        if (failed) failedAt = watchdog.ElapsedSeconds;
    };
    run.Start();
    // The mark follows the first wait of three ticks, so it cannot come earlier. The automatic
    // choice must come exactly three ticks after it: marked at 4, for example, it is logged at 7.
    ASSERT_GE(failedAt, 3);
    EXPECT_EQ(Count("auto 2 at " + std::to_string(failedAt + 3)), 1u)
        << ::testing::PrintToString(fe.log);
    EXPECT_TRUE(FileExists(PageFilePath(dir(), Archive().at(0).EntryPageIds[1])));
}

// The first engine of the first search gets 240 ticks only while a dial-up connection is
// asked for; otherwise it gets the configured time-out like every other.
class FirstEngineAllowance : public SearchRunTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FirstEngineAllowance, HoldsOnlyWhileDialUpIsTicked) {
    const bool dialUp = GetParam();
    CaptureServer silent(test::Silence());
    AddEngine(1, "Alpha", silent);
    AddEngine(2, "Beta", silent);
    fe.record.TimeoutSeconds = 30;
    fe.record.RasUse = dialUp;
    // The fixture cleared this; without it neither case would be the first search.
    run.FirstSearch = true;
    fe.choices = {TransferChoice::Skip, TransferChoice::Skip};
    run.Start();
    // The error dialog comes 3 ticks after the time-out.
    std::vector<std::string> errors;
    for (const auto& l : fe.log) {
        if (l.rfind("error ", 0) == 0) errors.push_back(l);
    }
    ASSERT_EQ(errors.size(), 2u);
    // The limit is passed only when the silence exceeds it: 240 + 1 + 3 = 244 with dial-up, 30 + 1
    // + 3 = 34 without.
    const int first = dialUp ? 244 : 34;  // 241 (or 31) ticks of silence, then 3
    EXPECT_EQ(errors[0], "error 5 at " + std::to_string(first));
    // The clock runs on through the whole search. The second engine's error is therefore expected
    // 34 ticks after the first, at 278 or at 68, which shows that the allowance was for one engine
    // only.
    EXPECT_EQ(errors[1], "error 5 at " + std::to_string(first + 31 + 3));
    // A later search uses the configured limit from its first engine on.
    fe.log.clear();
    fe.choices = {TransferChoice::Abort};
    run.Start();
    // The clock starts at zero again, and even with dial-up still ticked the first engine now gets
    // only 30 ticks.
    EXPECT_EQ(Count("error 5 at 34"), 1u) << ::testing::PrintToString(fe.log);
}

INSTANTIATE_TEST_SUITE_P(DialUp, FirstEngineAllowance, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Ticked" : "Unticked");
                         });

TEST_F(SearchRunTest, AnEngineThatTricklesEveryTwentyTicksNeverTimesOut) {
    // Each release lets the server send one byte, so the front end's clock decides when data
    // flows, not the machine's speed.
    std::counting_semaphore<64> send(0);
    std::atomic<bool> finished{false};
    CaptureServer server(std::vector<CaptureServer::Script>{test::Answer(kHeadOk), [&](Peer& p) {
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
        // Every twentieth tick sends a byte, well within the limit of 30. Once the server has sent
        // its last byte there is nothing left to release.
        if (tick % 20 != 0 || finished) return;
        send.release();
        // Let the byte arrive before the clock goes on.
        for (int i = 0; i < 2000 && watchdog.IdleSeconds != 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    run.Start();
    EXPECT_EQ(Count("normal 1"), 1u) << ::testing::PrintToString(fe.log);
    EXPECT_EQ(run.LastOutcome().succeeded, 1);
    // Ten bytes at 20 ticks each make at least 200 ticks, far more than the limit of 30: only
    // silence is measured, not the length of the transfer.
    EXPECT_GE(fe.ticks, 200);
}

TEST_F(SearchRunTest, HaltDuringATransferStoresWhatCameButCountsNoSuccess) {
    CaptureServer server(std::vector<CaptureServer::Script>{
        test::Answer(kHeadOk), [](Peer& p) {
            // Two complete lines, after which the connection stays open without sending, so only
            // the halt can end this transfer.
            p.Send("HTTP/1.0 200 OK\r\n\r\n<!--start-->\r\nfirst\r\nsecond\r\n");
            p.WaitForStop();
        }});
    CaptureServer other(Serve(kHeadOk, HitPage("b")));
    AddEngine(1, "Alpha", server);
    AddEngine(2, "Beta", other);
    engines[1].TopCut = 0;
    engines[1].BottomCut = 0;
    fe.onTick = [&](int tick) {
        // Twenty ticks of at least 3 ms give the two lines time to arrive.
        if (tick == 20) run.RequestStop();
    };
    run.Start();
    EXPECT_EQ(other.Connections(), 0);
    EXPECT_EQ(Count("notice Suche durch Benutzeranforderung abgebrochen!"), 1u);
    // A halted engine is not marked as normal and not counted as a success, although its page is
    // stored below.
    EXPECT_EQ(Count("normal 1"), 0u);
    EXPECT_TRUE(run.LastOutcome().halted);
    EXPECT_EQ(run.LastOutcome().succeeded, 0);
    const auto records = Archive();
    ASSERT_EQ(records.size(), 1u);
    const std::string page = ReadFile(PageFilePath(dir(), records[0].EntryPageIds[1])).value_or("");
    EXPECT_NE(page.find("second"), std::string::npos);
}

// Every page the archive names, and every page the overview page links to, exists.
void ExpectNoLinkToAMissingPage(const std::string& dir) {
    for (const SearchRecord& r : ReadArchive(ResultFilePath(dir))) {
        for (int k = 1; k <= kSearchEntries; ++k) {
            if (r.EntryNames[k].empty()) continue;
            EXPECT_TRUE(FileExists(PageFilePath(dir, r.EntryPageIds[k])))
                << "entry " << k << " (" << r.EntryNames[k] << ") names a missing page";
        }
    }
    const std::string overview = ReadFile(dir + "Suchergebnis.htm").value_or("");
    // An ASSERT in a helper leaves only the helper; the calling test goes on.
    ASSERT_FALSE(overview.empty());
    // Page ids are ten capital letters, so this finds the links to stored pages and passes over
    // links to web addresses.
    const std::regex link("HREF=\"([A-Z]{10})\\.html\"");
    int links = 0;
    for (auto m = std::sregex_iterator(overview.begin(), overview.end(), link);
         m != std::sregex_iterator(); ++m, ++links) {
        EXPECT_TRUE(FileExists(PageFilePath(dir, (*m)[1].str()))) << (*m)[1].str();
    }
    // Guards against a pass with nothing checked: if no link matched, the loop above would not run
    // at all.
    EXPECT_GE(links, 2);  // the halted engine's page and the meta result
}

// A halt in each phase of an engine: the look-up, the HEAD, the GET (whose answer has not
// begun) and the wait after a failure. What arrived is kept as the engine's page, however
// little, so the record and the overview page point at pages that exist.
enum class HaltPhase { LookUp, Head, Get, FailureWait };
// Indexed by the value of HaltPhase, so both must keep the same order.
const char* const kHaltPhaseNames[] = {"LookUp", "Head", "Get", "FailureWait"};

class HaltIn : public SearchRunTest, public ::testing::WithParamInterface<HaltPhase> {};

TEST_P(HaltIn, LeavesNoLinkToAMissingPage) {
    const HaltPhase phase = GetParam();
    std::vector<CaptureServer::Script> scripts;
    // Each script brings the engine into its phase and holds it there: silence for the HEAD, a
    // header without a body for the GET, a 404 for the failure. In the look-up phase no connection
    // comes, so that script is never used.
    switch (phase) {
        case HaltPhase::LookUp:
        case HaltPhase::Head:
            scripts = {test::Silence()};
            break;
        case HaltPhase::Get:
            scripts = {test::Answer(kHeadOk), [](Peer& p) {
                           p.Send("HTTP/1.0 200 OK\r\n\r\n");
                           p.WaitForStop();
                       }};
            break;
        case HaltPhase::FailureWait:
            scripts = {test::Answer(kNotFound), test::Answer(kNotFound)};
            break;
    }
    CaptureServer server(scripts);
    CaptureServer other(Serve(kHeadOk, HitPage("b")));
    AddEngine(1, "Alpha", server);
    AddEngine(2, "Beta", other);
    fe.record.SingleResults = true;
    test::SlowLookUp slow(std::chrono::seconds(30));
    if (phase == HaltPhase::LookUp) {
        // Replaces the 9 characters of the numeric address by a name, which has to be looked up
        // and so reaches the slow look-up.
        engines[1].RequestUrl.replace(engines[1].RequestUrl.find("127.0.0.1"), 9, "slow.test");
        http.LookUp = slow.Function();
    }
    // With the automatic choice the run waits three more ticks after the red mark. That wait is
    // where the halt of this phase falls.
    fe.errorAuto = phase == HaltPhase::FailureWait;
    // Connections made by the time of the halt, in the order of HaltPhase: none during the
    // look-up, one for the HEAD, two once the GET is open, and one for a HEAD that failed.
    const int connections[] = {0, 1, 2, 1};
    const int expected = connections[static_cast<int>(phase)];
    int reachedAt = -1;  // the tick at which the server had its connection of the phase
    fe.onTick = [&](int tick) {
        if (reachedAt < 0 && server.Connections() == expected) reachedAt = tick;
        // The look-up and the failure are recognised by their own signs. For HEAD and GET the halt
        // waits two more ticks after the connection, so the run is really inside the phase. The
        // condition stays true on later ticks, and repeated requests must still give a single
        // notice, as checked below.
        const bool due = phase == HaltPhase::LookUp ? slow.Calls() == 1
                         : phase == HaltPhase::FailureWait
                             ? Count("red 1") == 1
                             : reachedAt >= 0 && tick >= reachedAt + 2;
        if (due) run.RequestStop();
    };
    run.Start();
    // The slow look-up ends with this test body while http lives on in the fixture, so the normal
    // function goes back in.
    http.LookUp = LookUpHost;

    EXPECT_TRUE(run.LastOutcome().halted);
    EXPECT_EQ(Count("notice Suche durch Benutzeranforderung abgebrochen!"), 1u)
        << ::testing::PrintToString(fe.log);
    EXPECT_EQ(other.Connections(), 0);
    EXPECT_EQ(server.Connections(), expected);
    const auto records = Archive();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].EntryNames[1], "Alpha");
    const std::string page = ReadFile(PageFilePath(dir(), records[0].EntryPageIds[1])).value_or("");
    EXPECT_NE(page.find("Suchergebnisse von  <B>Alpha</B>"), std::string::npos);
    // Compares two truth values: the error text must be there in the failure phase and must be
    // absent in the other three.
    EXPECT_EQ(page.find("Protokoll-Fehler") != std::string::npos, phase == HaltPhase::FailureWait);
    EXPECT_FALSE(FileExists(RawPagePath(dir(), "Alpha")));
    ExpectNoLinkToAMissingPage(dir());
}

INSTANTIATE_TEST_SUITE_P(Phases, HaltIn,
                         ::testing::Values(HaltPhase::LookUp, HaltPhase::Head, HaltPhase::Get,
                                           HaltPhase::FailureWait),
                         [](const ::testing::TestParamInfo<HaltPhase>& info) {
                             return std::string(kHaltPhaseNames[static_cast<int>(info.param)]);
                         });

// The front end learns which engine failed and how its connect failed: refused by a port
// that is bound but not listening, or still unanswered by a listener whose queue is full when
// the watchdog gives up.
TEST_F(SearchRunTest, AFailureNamesItsEngineAndHowTheConnectFailed) {
    const int bound = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int full = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof at;
    // Port 0 lets the system choose a free port, and getsockname reads back which one it was.
    ASSERT_EQ(::bind(bound, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::getsockname(bound, reinterpret_cast<sockaddr*>(&at), &len), 0);
    const uint16_t refusing = ntohs(at.sin_port);
    // getsockname has written the first port into the structure, so it must be cleared before the
    // second bind asks for a free one.
    at.sin_port = 0;
    ASSERT_EQ(::bind(full, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(full, 0), 0);
    ASSERT_EQ(::getsockname(full, reinterpret_cast<sockaddr*>(&at), &len), 0);
    const uint16_t silent = ntohs(at.sin_port);
    std::vector<int> fillers;  // they fill the queue: a later connect is never answered
    for (int i = 0; i < 3; ++i) {
        // Non-blocking, so that a connect to the full queue returns at once and does not hold up
        // the test itself.
        fillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        ::connect(fillers.back(), reinterpret_cast<sockaddr*>(&at), sizeof at);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // Serves only to give AddEngine a URL; both engines are pointed elsewhere, and no connection
    // may reach it.
    CaptureServer unused(test::Silence());
    AddEngine(1, "Alpha", unused);
    AddEngine(2, "Beta", unused);
    engines[1].RequestUrl = "http://127.0.0.1:" + std::to_string(refusing) + "/?q=";
    engines[2].RequestUrl = "http://127.0.0.1:" + std::to_string(silent) + "/?q=";
    fe.record.TimeoutSeconds = 10;
    fe.choices = {TransferChoice::Skip, TransferChoice::Skip};
    run.Start();
    // The sockets stay open until the run is over. Closing the listener earlier would turn its
    // silence into a refusal.
    for (const int fd : fillers) ::close(fd);
    ::close(full);
    ::close(bound);

    ASSERT_EQ(fe.failures.size(), 2u) << ::testing::PrintToString(fe.log);
    EXPECT_EQ(fe.failures[0].engine, "Alpha");
    // A refusal comes from the system at once and counts as a socket error. The silent port gives
    // a time-out, because there the watchdog ended the wait.
    EXPECT_EQ(fe.failures[0].code, ecSocket);
    EXPECT_EQ(fe.failures[0].connect, ConnectFailure::Refused);
    EXPECT_EQ(fe.failures[1].engine, "Beta");
    EXPECT_EQ(fe.failures[1].code, ecTimeout);
    EXPECT_EQ(fe.failures[1].connect, ConnectFailure::Unfinished);
    EXPECT_EQ(unused.Connections(), 0);
}

TEST(FailureLine, NamesTheEngineAndARefusedOrUnansweredConnect) {
    // A cause is added only if the connect was refused or got no answer. TimedOut and Unfinished
    // read the same to the user although their error codes differ; with None the line holds just
    // the message and the engine.
    const struct {
        TransferErrorCode code;
        ConnectFailure connect;
        const char* line;
    } cases[] = {
        {ecSocket, ConnectFailure::Refused, "Fehler ! Socket-Fehler: Verbindung abgelehnt (Alpha)"},
        {ecSocket, ConnectFailure::TimedOut,
         "Fehler ! Socket-Fehler: Zeit\xFC"
         "berschreitung beim Verbinden (Alpha)"},
        {ecTimeout, ConnectFailure::Unfinished,
         "Fehler ! TimeOut-Fehler: Zeit\xFC"
         "berschreitung beim Verbinden (Alpha)"},
        {ecTimeout, ConnectFailure::None, "Fehler ! TimeOut-Fehler (Alpha)"},
        {ecSocket, ConnectFailure::None, "Fehler ! Socket-Fehler (Alpha)"},
        {ecNoConnection, ConnectFailure::None, "Fehler ! Kann keine Verbindung herstellen (Alpha)"},
        {ecProtocol, ConnectFailure::None, "Fehler ! Protokoll-Fehler (Alpha)"},
    };
    for (const auto& c : cases) EXPECT_EQ(FailureLine(c.code, "Alpha", c.connect), c.line);
}

TEST_F(SearchRunTest, HaltBetweenEnginesEndsTheRunBeforeTheNextOne) {
    CaptureServer a(Serve(kHeadOk, HitPage("a")));
    CaptureServer b(Serve(kHeadOk, HitPage("b")));
    AddEngine(1, "Alpha", a);
    AddEngine(2, "Beta", b);
    // The mark is set when Alpha is done, so the request falls between the two engines.
    fe.onMark = [&](int, bool) { run.RequestStop(); };
    run.Start();
    EXPECT_EQ(b.Connections(), 0);
    EXPECT_EQ(Count("notice Suche durch Benutzeranforderung abgebrochen!"), 1u);
    EXPECT_EQ(Archive().at(0).EntryNames[1], "Alpha");
    // The next run starts afresh.
    fe.onMark = nullptr;
    fe.log.clear();
    run.Start();
    // One HEAD and one GET, both from the second run: the earlier halt has not been carried over.
    EXPECT_EQ(b.Connections(), 2);
    EXPECT_EQ(fe.log[fe.log.size() - 3], "statistics 2 2 0");
}

TEST_F(SearchRunTest, AQuietEndSilencesOnlyTheRunItWasSetDuring) {
    CaptureServer a(Serve(kHeadOk, HitPage("a")));
    AddEngine(1, "Alpha", a);
    // The window is closed during the run, as TForm1 does it; the close is then refused.
    fe.onMark = [&](int, bool) {
        run.QuietEnd = true;
        run.RequestStop();
    };
    run.Start();
    // The run still frees the window and resets the progress; only the notice is left out.
    EXPECT_EQ(fe.log.back(), "progress reset");
    EXPECT_EQ(Count("notice Suche durch Benutzeranforderung abgebrochen!"), 0u);
    fe.onMark = nullptr;
    run.Start();
    EXPECT_EQ(Count("statistics 1 1 0"), 1u) << ::testing::PrintToString(fe.log);
    // The flag was set once, in the first run, and the statistics above show that the second run
    // was not silenced by it.
    EXPECT_FALSE(run.QuietEnd);
}

TEST_F(SearchRunTest, HaltDuringTheFinishingStepsIsAHalt) {
    CaptureServer a(Serve(kHeadOk, HitPage("a")));
    AddEngine(1, "Alpha", a);
    // The Ctrl-C or Halt comes after the last engine, while the pages are merged and filed.
    fe.onStatus = [&](const std::string& text) {
        // This status comes after the last engine's step but before the statistics, so the halt
        // falls into the steps in between.
        if (text == "Suche beendet!") run.RequestStop();
    };
    run.Start();
    EXPECT_EQ(Count("notice Suche durch Benutzeranforderung abgebrochen!"), 1u)
        << ::testing::PrintToString(fe.log);
    // The halt notice takes the place of the statistics although the only engine was answered. The
    // record is written all the same.
    EXPECT_EQ(Count("statistics 1 1 0"), 0u);
    EXPECT_TRUE(run.LastOutcome().halted);
    EXPECT_EQ(Archive().size(), 1u);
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
    run.Start();
    EXPECT_EQ(c.Connections(), 0);
    std::vector<std::string> notices;
    // Collects halt notices, file errors and statistics alike, so a size of 1 shows that the file
    // error is all the user is told.
    for (const auto& l : fe.log) {
        if (l.rfind("notice ", 0) == 0 || l.rfind("statistics", 0) == 0) notices.push_back(l);
    }
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("Beta.TMP konnte nicht geschrieben werden: Ist ein Verzeichnis"),
              std::string::npos);
    EXPECT_NE(notices[0].find("Die Suche wurde abgebrochen."), std::string::npos);
    EXPECT_EQ(fe.log.back(), "progress reset");
    EXPECT_FALSE(run.Running());
    const auto records = Archive();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].EntryNames[1], "Alpha");
    // Only engines whose page was written are recorded: Alpha stays, Beta has no entry, and Gamma
    // was never asked.
    EXPECT_TRUE(records[0].EntryNames[2].empty());
}

// A halt or a time-out while the host name is being looked up: the run goes on at once, with
// the look-up still held, and asks that engine nothing more.
TEST_F(SearchRunTest, AGiveUpDuringASlowLookUpEndsTheWaitAndAsksNothingMore) {
    for (const bool halt : {true, false}) {
        SCOPED_TRACE(halt ? "halt" : "time-out");
        CaptureServer a(Serve(kHeadOk, HitPage("a")));
        CaptureServer b(Serve(kHeadOk, HitPage("b")));
        // The second pass overwrites slots 1 and 2 with its own new servers. The data directory is
        // kept, so the archive grows by one record in each pass.
        AddEngine(1, "Alpha", a);
        AddEngine(2, "Beta", b);
        engines[1].RequestUrl.replace(engines[1].RequestUrl.find("127.0.0.1"), 9, "slow.test");
        test::SlowLookUp slow(std::chrono::seconds(30));
        http.LookUp = slow.Function();
        fe.record.TimeoutSeconds = 10;
        // Needed only in the time-out pass; a halt asks for no choice.
        fe.choices = {TransferChoice::Skip};
        fe.log.clear();
        fe.onTick = [&](int) {
            if (halt && slow.Calls() == 1) run.RequestStop();
        };
        run.Start();
        fe.onTick = nullptr;

        // The look-up is held for 30 seconds, so a count of 0 proves that the run ended without
        // waiting for it.
        EXPECT_EQ(slow.Answered(), 0);
        EXPECT_EQ(slow.Calls(), 1);
        EXPECT_EQ(a.Connections(), 0);
        EXPECT_EQ(b.Connections(), halt ? 0 : 2);
        if (halt) {
            EXPECT_EQ(Count("notice Suche durch Benutzeranforderung abgebrochen!"), 1u);
            EXPECT_EQ(Count("red 1"), 0u);  // no error code of its own
        } else {
            EXPECT_EQ(Count("red 1"), 1u);
            EXPECT_EQ(Count("statistics 2 1 1"), 1u) << ::testing::PrintToString(fe.log);
            // Takes the last record, because the halted pass left one before it.
            const std::string page =
                ReadFile(PageFilePath(dir(), Archive().back().EntryPageIds[1])).value_or("");
            EXPECT_NE(page.find("TimeOut-Fehler"), std::string::npos);
        }
        http.LookUp = LookUpHost;
    }
}

// A front end that sleeps until it is woken, with no clock at all: the run can go on only
// because the worker's end wakes it.
class WakeOnlyFrontEnd : public ScriptedFrontEnd {
  public:
    using ScriptedFrontEnd::ScriptedFrontEnd;
    // Does not tick, so the watchdog can never end a wait. The ten seconds are only a way out: if
    // they pass without a wake-up, the run goes on and missed makes the test fail.
    void ProcessEvents() override {
        std::unique_lock lock(guard);
        if (!woken.wait_for(lock, std::chrono::seconds(10), [&] { return awake; })) ++missed;
        awake = false;
    }
    void Wake() override {
        std::lock_guard lock(guard);
        // The flag remembers a wake-up that comes before anybody waits; notify_all alone would be
        // lost in that case. ProcessEvents clears it for the next wait.
        awake = true;
        woken.notify_all();
    }
    std::mutex guard;
    std::condition_variable woken;
    bool awake = false;
    int missed = 0;
};

TEST_F(SearchRunTest, TheWaitEndsWhenTheWorkerEndsWithoutAnyTick) {
    CaptureServer a(Serve(kHeadOk, HitPage("a")));
    CaptureServer b(test::Answer(HitPage("b")));
    AddEngine(1, "Alpha", a);
    AddEngine(2, "Beta", b, /*post=*/true);
    // The fixture's run is bound to its own front end, so this test builds a second run on the
    // same engines, settings and http, and takes over the record and the ticks that AddEngine set.
    WakeOnlyFrontEnd wakeOnly(watchdog);
    wakeOnly.engines = &engines;
    wakeOnly.settings = &settings;
    wakeOnly.record = fe.record;
    wakeOnly.ticked = fe.ticked;
    SearchRun wakeRun(wakeOnly, dir(), engines, settings, http, watchdog, summary, firstSearch);
    wakeRun.Start();
    EXPECT_EQ(wakeOnly.missed, 0);
    EXPECT_EQ(wakeRun.LastOutcome().succeeded, 2);
    EXPECT_EQ(watchdog.ElapsedSeconds, 0);
}

// What a run leaves for the user, with the page ids named by their slot and the time of day
// masked: the engines' result pages, the record, the meta page and the overview page.
std::map<std::string, std::string> RunFiles(const std::string& dir, const HTMLSummary& summary) {
    const auto records = ReadArchive(ResultFilePath(dir));
    std::map<std::string, std::string> files;
    // Anything but a single record gives an empty map, which the size check of the caller then
    // reports.
    if (records.size() != 1) return files;
    const SearchRecord& r = records[0];
    auto normal = [&](std::string text) {
        for (int k = 1; k <= kMetaEntry; ++k) {
            // An empty id must be skipped: searching for an empty string always succeeds, and the
            // loop below would never end. With real ids it ends, because "page3" contains no run
            // of ten capital letters.
            if (r.EntryPageIds[k].empty()) continue;
            for (size_t at; (at = text.find(r.EntryPageIds[k])) != std::string::npos;)
                text.replace(at, r.EntryPageIds[k].size(), "page" + std::to_string(k));
        }
        return std::regex_replace(text, std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}"), "hh:mm:ss");
    };
    for (int k = 1; k <= kMetaEntry; ++k) {
        // A slot is left out only if both its name and its id are empty. If just one is set, the
        // entry stays and shows up as a difference.
        if (r.EntryNames[k].empty() && r.EntryPageIds[k].empty()) continue;
        files["entry " + std::to_string(k)] =
            r.EntryNames[k] + " " +
            normal(ReadFile(PageFilePath(dir, r.EntryPageIds[k])).value_or("missing"));
    }
    files["record"] = r.QueryText + " " + std::to_string(r.MetaHitCount);
    files["overview"] = normal(ReadFile(summary.Path()).value_or("missing"));
    return files;
}

TEST_F(SearchRunTest, AParallelRunWritesTheSameFilesAsOneEngineAfterAnother) {
    // Engines in and beyond the merged slots, one of them posting, one failing; shared hits.
    const int slots[] = {1, 2, 3, 5, 8, 13, 19, 21, 34, 36, 40, 72};
    std::vector<std::unique_ptr<CaptureServer>> servers;
    for (const int slot : slots) {
        // The remainder gives only four words, so slots 1, 5, 13 and 21 all deliver w1 and the
        // merge has repeated hits to remove.
        const std::string word = "w" + std::to_string(slot % 4);
        if (slot == 8) {
            servers.push_back(std::make_unique<CaptureServer>(test::Answer(kNotFound)));
        } else if (slot == 5) {
            servers.push_back(std::make_unique<CaptureServer>(test::Answer(HitPage(word))));
        } else {
            servers.push_back(std::make_unique<CaptureServer>(Serve(kHeadOk, HitPage(word))));
        }
        AddEngine(slot, "Engine " + std::to_string(slot), *servers.back(), slot == 5);
    }
    fe.text = "w1 w2";
    fe.errorAuto = true;  // one engine after another: the automatic skip
    run.Start();
    const auto inOrder = RunFiles(dir(), summary);
    // Twelve engines, the merged result, and the entries "record" and "overview".
    ASSERT_EQ(inOrder.size(), 12u + 1 + 2);
    EXPECT_NE(inOrder.at("entry 8").find("Protokoll-Fehler"), std::string::npos);
    const SearchOutcome first = run.LastOutcome();

    // Empties the directory so that the second run leaves one record again and no page of the
    // first can be mistaken for its own.
    for (const auto& f : std::filesystem::directory_iterator(dir()))
        std::filesystem::remove_all(f.path());
    fe.log.clear();
    run.Parallel = 36;  // the failure is skipped at once, as ShowTransferError answers
    run.Start();
    // Engines finish in any order here, so equal maps show that the stored files depend on the
    // slots and not on who answered first.
    EXPECT_EQ(RunFiles(dir(), summary), inOrder);
    EXPECT_EQ(run.LastOutcome().succeeded, first.succeeded);
    EXPECT_EQ(run.LastOutcome().failed, first.failed);
    EXPECT_EQ(Count("step"), 12u);
    EXPECT_EQ(Count("statistics 12 11 1"), 1u) << ::testing::PrintToString(fe.log);
    EXPECT_FALSE(FileExists(RawPagePath(dir(), "Engine 1")));
}

TEST_F(SearchRunTest, InAParallelRunASilentEngineTimesOutOnItsOwn) {
    CaptureServer silent(test::Silence());
    CaptureServer a(Serve(kHeadOk, HitPage("a")));
    CaptureServer c(Serve(kHeadOk, HitPage("c")));
    AddEngine(1, "Alpha", silent);  // the first engine of the first search: 240 ticks
    AddEngine(2, "Beta", a);
    AddEngine(3, "Gamma", silent);
    AddEngine(4, "Delta", c);
    run.FirstSearch = true;
    // Both this and FirstSearch are needed for the longer allowance, and only Alpha in the first
    // slot may get it.
    fe.record.RasUse = true;  // the allowance of a dial-up line
    run.Parallel = 36;
    // Long enough (at 3 ms a tick) for the answering engines to end first on a loaded machine.
    fe.record.TimeoutSeconds = 60;
    run.Start();

    std::vector<std::string> order;
    std::vector<int> errorsAt;
    for (const auto& l : fe.log) {
        if (l.rfind("status ", 0) == 0) order.push_back(l.substr(7));
        // The prefix "error 5 at " is 11 characters long; the time follows it.
        if (l.rfind("error 5 at ", 0) == 0) errorsAt.push_back(std::stoi(l.substr(11)));
    }
    // The answering engines end first (in either order), Gamma after its 60 ticks, Alpha
    // after 240.
    ASSERT_EQ(order.size(), 5u) << ::testing::PrintToString(fe.log);
    // Beta and Delta may finish in either order, so they are put into slot order before the
    // comparison.
    if (order[0] == "Delta") std::swap(order[0], order[1]);
    EXPECT_EQ(order,
              (std::vector<std::string>{"Beta", "Delta", "Gamma", "Alpha", "Suche beendet!"}))
        << ::testing::PrintToString(fe.log);
    // Each error shows once its given-up worker has returned, which on a loaded machine may
    // take some pumps of 3 ms; the bounds keep the two allowances apart.
    ASSERT_EQ(errorsAt.size(), 2u);
    // Each engine has its own measure of silence: 60 + 1 ticks for Gamma and 240 + 1 for Alpha,
    // both counted from the common start and not one after the other.
    EXPECT_GE(errorsAt[0], 61);
    EXPECT_LE(errorsAt[0], 150);
    EXPECT_GE(errorsAt[1], 241);
    EXPECT_LE(errorsAt[1], 330);
    EXPECT_EQ(Count("statistics 4 2 2"), 1u);
    EXPECT_EQ(Count("red 1"), 1u);
    EXPECT_EQ(Count("red 3"), 1u);
    // Alpha's 240 ticks must not stay behind as the general limit.
    EXPECT_EQ(settings.ActiveTimeout, 60);
}

TEST_F(SearchRunTest, AParallelAbortStartsNoMoreEnginesAndKeepsTheRunningOnes) {
    // Holds back Beta's page until Alpha is marked as failed, so Beta is certainly still running
    // when Abort is chosen.
    std::binary_semaphore answer(0);
    CaptureServer failing(test::Answer(kNotFound));
    CaptureServer held(
        [&](Peer& p) {
            // The cast to void drops the result of Send, so that the lambda returns nothing on
            // either path.
            if (IsHead(p)) return void(p.Send(kHeadOk));
            answer.acquire();
            p.Send(HitPage("held"));
        },
        true, /*concurrent=*/true);
    CaptureServer later(Serve(kHeadOk, HitPage("later")));
    AddEngine(1, "Alpha", failing);
    AddEngine(2, "Beta", held);
    AddEngine(3, "Gamma", later);
    fe.onMark = [&](int slot, bool failed) {
        if (slot == 1 && failed) answer.release();
    };
    fe.choices = {TransferChoice::Abort};
    // Two at a time: Gamma must wait for a free place, and the Abort comes before it gets one.
    run.Parallel = 2;
    run.Start();
    EXPECT_EQ(later.Connections(), 0);
    const auto records = Archive();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].EntryNames[1].empty());
    EXPECT_EQ(records[0].EntryNames[2], "Beta");
    // Alpha failed and Gamma was not asked, which together make the 2; Beta finished normally
    // after the Abort.
    EXPECT_EQ(Count("statistics 3 1 2"), 1u) << ::testing::PrintToString(fe.log);
}

TEST_F(SearchRunTest, AParallelRunUsesTheEarlyGetUnlessTheHeadLeadsElsewhere) {
    CaptureServer moved(Serve(kHeadOk, HitPage("moved")));
    // Its HEAD is answered once the early GET has come, so both GETs reach a server.
    CaptureServer redirecting(
        [&](Peer& p) {
            if (!IsHead(p)) return void(p.Send(HitPage("thrownaway")));
            // Waits up to about ten seconds for the second request. The script names the server it
            // belongs to, which works because it runs only once a request has come.
            for (int i = 0; i < 10000 && redirecting.Requests().size() < 2; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            p.Send("HTTP/1.0 302 Found\r\nLocation: " + moved.Url("/moved") + "\r\n\r\n");
        },
        true, /*concurrent=*/true);
    CaptureServer staying(Serve(kHeadOk, HitPage("stayed")));
    AddEngine(1, "Alpha", redirecting);
    AddEngine(2, "Beta", staying);
    run.Parallel = 36;
    run.Start();
    redirecting.Stop();
    moved.Stop();
    staying.Stop();

    auto gets = [](const CaptureServer& s) {
        int n = 0;
        for (const std::string& r : s.Requests()) n += r.rfind("GET ", 0) == 0;
        return n;
    };
    EXPECT_EQ(redirecting.Requests().size(), 2u);
    EXPECT_EQ(gets(redirecting), 1);
    // The new place gets a GET at once, without another HEAD.
    ASSERT_EQ(moved.Requests().size(), 1u);
    EXPECT_EQ(moved.Requests()[0].rfind("GET /moved HTTP/1.0\r\n", 0), 0u);
    // Where the HEAD leads nowhere else, the early GET is the one that is used and no second one
    // follows.
    EXPECT_EQ(gets(staying), 1);
    const auto records = Archive();
    ASSERT_EQ(records.size(), 1u);
    const std::string alpha = ReadFile(PageFilePath(dir(), records[0].EntryPageIds[1])).value();
    EXPECT_NE(alpha.find("moved page"), std::string::npos);
    EXPECT_EQ(alpha.find("thrownaway"), std::string::npos);
    const std::string beta = ReadFile(PageFilePath(dir(), records[0].EntryPageIds[2])).value();
    EXPECT_NE(beta.find("stayed page"), std::string::npos);
    // The bytes of the two bodies that were used, none of the one thrown away.
    auto body = [](const std::string& answer) {
        // The body starts 4 bytes after the start of the blank line that ends the header.
        return answer.substr(answer.find("\r\n\r\n") + 4);
    };
    EXPECT_EQ(fe.bytes,
              static_cast<int32_t>(body(HitPage("moved")).size() + body(HitPage("stayed")).size()));
    EXPECT_EQ(Count("statistics 2 2 0"), 1u) << ::testing::PrintToString(fe.log);
}

TEST_F(SearchRunTest, AHaltEndsEveryEngineOfAParallelRun) {
    // A server of its own for each engine: one server answers its connections one at a time,
    // so a second engine would wait for the first one's connection to end.
    std::vector<std::unique_ptr<CaptureServer>> silent;
    for (int slot = 1; slot <= 3; ++slot) {
        silent.push_back(std::make_unique<CaptureServer>(test::Silence()));
        AddEngine(slot, "Engine " + std::to_string(slot), *silent.back());
    }
    const auto allAsked = [&] {
        for (const auto& s : silent)
            if (s->Requests().empty()) return false;
        return true;
    };
    run.Parallel = 36;
    fe.onTick = [&](int) {
        // Halts only once all three requests have arrived, so no engine is stopped before it has
        // started.
        if (allAsked()) run.RequestStop();
    };
    run.Start();
    EXPECT_TRUE(run.LastOutcome().halted);
    EXPECT_TRUE(allAsked());
    EXPECT_EQ(Count("notice Suche durch Benutzeranforderung abgebrochen!"), 1u);
    EXPECT_EQ(run.LastOutcome().succeeded, 0);
    // What came (nothing) is stored for every engine, as after a halt one after another.
    const auto records = Archive();
    ASSERT_EQ(records.size(), 1u);
    for (int slot = 1; slot <= 3; ++slot)
        EXPECT_EQ(records[0].EntryNames[slot], "Engine " + std::to_string(slot));
}
// A file that fails after every engine was asked ends nothing: the run is complete, so it
// shows its statistics (or its halt notice) after the file's notice.
class FileAfterTheLoop : public SearchRunTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(FileAfterTheLoop, IsToldWithTheStatistics) {
    CaptureServer a(Serve(kHeadOk, HitPage("a")));
    AddEngine(1, "Alpha", a);
    const std::string path = dir() + GetParam();
    std::filesystem::create_directory(path);  // in the file's place: it cannot be written
    run.Start();
    std::vector<std::string> told;
    for (const auto& l : fe.log) {
        if (l.rfind("notice ", 0) == 0 || l.rfind("statistics", 0) == 0) told.push_back(l);
    }
    const std::string message =
        "Die Datei " + path + " konnte nicht geschrieben werden: " + "Ist ein Verzeichnis";
    // The order matters: the notice about the file first, then the statistics, since all engines
    // were asked.
    EXPECT_EQ(told, (std::vector<std::string>{"notice " + message, "statistics 1 1 0"}));
    EXPECT_EQ(run.LastOutcome().failure, message);
    // The reason is kept in failure, but the run does not count as ended by it, unlike when a raw
    // page cannot be written in the middle of the engines.
    EXPECT_FALSE(run.LastOutcome().endedByFailure);

    // After a halt the halt notice follows the file's.
    fe.log.clear();
    // The folder still stands in the file's place, so the second run meets the same error, this
    // time after a halt.
    fe.onMark = [&](int, bool) { run.RequestStop(); };
    run.Start();
    told.clear();
    for (const auto& l : fe.log) {
        if (l.rfind("notice ", 0) == 0 || l.rfind("statistics", 0) == 0) told.push_back(l);
    }
    EXPECT_EQ(told,
              (std::vector<std::string>{"notice " + message,
                                        "notice Suche durch Benutzeranforderung abgebrochen!"}));
}

INSTANTIATE_TEST_SUITE_P(Files, FileAfterTheLoop,
                         ::testing::Values("Suchergebnis.htm", "RESULT.DAT"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // The file names contain a dot, which a test name may not, so each
                             // gets a word instead.
                             return info.param == "RESULT.DAT" ? std::string("Archive")
                                                               : std::string("Summary");
                         });

}  // namespace
}  // namespace findlark
