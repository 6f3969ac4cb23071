// findlark-cli search on https engines: the same pages as over http, https hits in the meta
// result, and the reason of a failed handshake after the failure line.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "support/net/capture_server.h"
#include "support/net/real_servers.h"
#include "support/net/tls_peers.h"
#include "support/net/utf8_engine.h"
#include "test_config.h"

namespace findlark {
namespace {

using test::Answer;
using test::CaptureServer;
using test::ReadAll;
using test::TempDir;
using test::TestCertificates;
using test::TlsCaptureServer;
using test::TlsPeer;

// A complete answer without a Content-Length, so its end is the end of the connection. The Anfang
// and Ende comments around the links are the same marks that Search writes into the engine's
// configuration.
const std::string kPage =
    "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n"
    "<html><body>\r\n<!-- Anfang -->\r\n"
    "<P><A HREF=\"https://found.example/boot/eins.html\">Hausboot eins</A><BR>Erste "
    "Beschreibung</P>\r\n"
    "<P><A HREF=\"https://found.example/boot/zwei.php\">Hausboot zwei</A><BR>Zweite "
    "Beschreibung</P>\r\n"
    "<P><A HREF=\"https://found.example/ende.php\">Ende</A>\r\n<!-- Ende -->\r\n</body></html>\r\n";

// What one run left behind. Both pages stay empty when the output has no result line.
struct CliRun {
    std::string output;
    std::string metaPage;
    std::string enginePage;
};

// One search with a single engine asking url; failures are skipped without a question.
CliRun Search(const TempDir& dir, const std::string& name, const std::string& url,
              const std::vector<std::string>& mode = {"--on-error", "ask"}) {
    // Each name gets a data directory of its own. Using a name twice in one TempDir would leave
    // the earlier run's pages where the loop below could pick them up.
    const std::string data = dir / name;
    dir.Write(name + "/ENGINES.CFG", "Engine\r\nFALSE\r\nTRUE\r\n" + url +
                                         "\r\n\r\n<!-- Anfang -->\r\n<!-- Ende -->\r\n0\r\n0\r\n"
                                         "\r\n\r\n\r\n--\r\n");
    const std::string log = dir / (name + ".out");
    std::vector<std::string> command = {FINDLARK_CLI, "search", "--data-dir", data + "/"};
    command.insert(command.end(), mode.begin(), mode.end());
    command.push_back("Hausboot");
    // Nothing is asserted here, because a failing search is one of the expected runs; the callers
    // judge it by its output.
    test::RunToEnd(command, log);
    CliRun run;
    run.output = ReadAll(log);
    std::smatch m;
    // The pattern takes the path up to the next white space, so it relies on a path without
    // blanks. The match points into run.output, which must stay unchanged while m is in use.
    if (std::regex_search(run.output, m, std::regex("Gesamtergebnis: (\\S+) \\("))) {
        run.metaPage = ReadAll(m[1]);
        // The engine's page is the .html file that is not the meta page. If there were several,
        // the last one visited would stay.
        for (const auto& entry : std::filesystem::directory_iterator(data)) {
            if (entry.path().extension() == ".html" && entry.path() != m[1].str()) {
                run.enginePage = ReadAll(entry.path());
            }
        }
    }
    return run;
}

TEST(HttpsCli, AnHttpsEngineGivesThePageOfTheSameAnswerOverHttp) {
    const TestCertificates& certificates = TestCertificates::Shared();
    CaptureServer plain(Answer(kPage));
    TlsCaptureServer secure(certificates.Good(), certificates.Key(),
                            [](TlsPeer& p) { p.Send(kPage); });
    TempDir dir;
    const CliRun overHttp =
        Search(dir, "plain", "http://127.0.0.1:" + std::to_string(plain.Port()) + "/s?q=");
    const CliRun overHttps =
        Search(dir, "secure", "https://localhost:" + std::to_string(secure.Port()) + "/s?q=");
    // Two empty pages would be equal as well, so the plain run must first have given one.
    ASSERT_NE(overHttp.enginePage, "") << overHttp.output;
    EXPECT_EQ(overHttps.enginePage, overHttp.enginePage) << overHttps.output;
    EXPECT_NE(overHttps.metaPage.find("https://found.example/boot/eins.html"), std::string::npos)
        << overHttps.metaPage;
    EXPECT_EQ(overHttps.metaPage, overHttp.metaPage);
}

TEST(HttpsCli, AFailedHandshakePrintsItsReasonAfterTheFailureLine) {
    const TestCertificates& certificates = TestCertificates::Shared();
    TlsCaptureServer secure(certificates.Expired(), certificates.Key(),
                            [](TlsPeer& p) { p.Send(kPage); });
    TempDir dir;
    const std::string url = "https://localhost:" + std::to_string(secure.Port()) + "/s?q=";
    // The first pair spells out its type because the list's element type is deduced from it; the
    // second, a bare braced list, is then converted to that type.
    for (const auto& [name, mode] :
         {std::pair<std::string, std::vector<std::string>>{"expired", {"--on-error", "ask"}},
          {"parallel", {"--parallel", "2"}}}) {
        const CliRun run = Search(dir, name, url, mode);
        // Searched as one string, so the reason must stand on the line directly after the failure,
        // in the serial and in the parallel run.
        EXPECT_NE(
            run.output.find("Fehler ! Socket-Fehler (Engine)\nTLS: certificate has expired\n"),
            std::string::npos)
            << name << ": " << run.output;
    }
    // The handshake fails before any HTTP goes out, so neither run leaves a request.
    EXPECT_EQ(secure.Requests().size(), 0u);
}

TEST(HttpsCli, UmlautWordsReachAUtf8EngineAndItsHitComesFirstWithItsUmlauts) {
    const TestCertificates& certificates = TestCertificates::Shared();
    // The HEAD gets headers only; the GET gets the page.
    TlsCaptureServer engine(certificates.Good(), certificates.Key(), [](TlsPeer& p) {
        p.Send(p.Request().starts_with("HEAD ") ? "HTTP/1.0 200 OK\r\n\r\n"
                                                : test::kUtf8EngineAnswer);
    });
    TempDir dir;
    dir.Write("data/ENGINES.CFG", test::Utf8EngineBlock(engine.Port()));
    const std::string log = dir / "out";
    ::setenv("LC_ALL", "C.UTF-8", 1);  // the words come in the terminal's encoding
    // The lone -- ends the options, so that the words after it cannot be taken for one.
    test::RunToEnd({FINDLARK_CLI, "search", "--data-dir", dir / "data", "--", test::kUtf8Words},
                   log);
    // Read now because the try run below writes to the same log name.
    const std::string output = ReadAll(log);

    const auto requests = engine.Requests();
    ASSERT_EQ(requests.size(), 2u) << output;
    // Entry 0 is the HEAD, entry 1 the GET, of which only the first line is compared.
    EXPECT_EQ(requests[1].substr(0, requests[1].find("\r\n")), test::kUtf8EngineRequestLine);
    std::smatch m;
    // The number of hits is part of the pattern, so any count but 4 fails here, before m[1] is
    // used as a path.
    ASSERT_TRUE(std::regex_search(output, m, std::regex("Gesamtergebnis: (\\S+) \\(4 Treffer\\)")))
        << output;
    const std::string meta = ReadAll(m[1]);
    // The result page declares windows-1252 although the engine answers in UTF-8, so the hits have
    // to be converted on the way.
    EXPECT_NE(
        meta.find("<HTML>\r\n<HEAD>\r\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                  "charset=windows-1252\">\r\n"),
        std::string::npos);
    const size_t first = meta.find("\r\n<P><a ");
    ASSERT_NE(first, std::string::npos) << meta;
    // Cuts out one line without its line ends. With first at 100 and the next line end at 180, the
    // text starts at 102 and has 180 - 100 - 2 = 78 characters.
    EXPECT_EQ(meta.substr(first + 2, meta.find("\r\n", first + 2) - first - 2),
              test::kUtf8EngineFirstHit);

    // try tells the charset and shows the hits as a reader sees them.
    test::RunToEnd({FINDLARK_CLI, "try", "--data-dir", dir / "data", "1", test::kUtf8Words}, log);
    const std::string tried = ReadAll(log);
    // The words go out as UTF-8: %C3%A4 in the address is the byte pair C3 A4 of the printed hit.
    // The ampersand between the words becomes %26, since a bare one would end the value of q.
    for (const std::string& line :
         {"HEAD https://localhost:" + std::to_string(engine.Port()) +
              "/suche?q=K%C3%A4se+M%C3%BCller+%26+S%C3%B6hne&hl=de\n",
          std::string("Charset: utf-8 (Content-Type header)\n"),
          std::string(
              "K\xC3\xA4se von M\xC3\xBCller & S\xC3\xB6hne\n     https://kaese.example/mueller\n"
              "     Bergk\xC3\xA4se aus dem Allg\xC3\xA4u \xE2\x9C\x93\n")})
        EXPECT_NE(tried.find(line), std::string::npos) << line << tried;
}

}  // namespace
}  // namespace findlark
