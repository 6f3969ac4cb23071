// findlark-cli search on https engines: the same pages as over http, https hits in the meta
// result, and the reason of a failed handshake after the failure line.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "support/net/capture_server.h"
#include "support/net/real_servers.h"
#include "support/net/tls_peers.h"
#include "test_config.h"

namespace findlark {
namespace {

using testing::Answer;
using testing::CaptureServer;
using testing::ReadAll;
using testing::TempDir;
using testing::TestCertificates;
using testing::TlsCaptureServer;
using testing::TlsPeer;

// The Anfang and Ende comments are the marks that Search writes into the engine's entry. The hits
// are absolute links, so they read the same whichever way the page was fetched.
const std::string kPage =
    "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n"
    "<html><body>\r\n<!-- Anfang -->\r\n"
    "<P><A HREF=\"https://found.example/boot/eins.html\">Hausboot eins</A><BR>Erste "
    "Beschreibung</P>\r\n"
    "<P><A HREF=\"https://found.example/boot/zwei.php\">Hausboot zwei</A><BR>Zweite "
    "Beschreibung</P>\r\n"
    "<P><A HREF=\"https://found.example/ende.php\">Ende</A>\r\n<!-- Ende -->\r\n</body></html>\r\n";

// Both pages stay empty when the output has no line with the total result; output then shows why.
struct CliRun {
    std::string output;
    std::string metaPage;
    std::string enginePage;
};

// One search with a single engine asking url; failures are skipped without a question.
CliRun Search(const TempDir& dir, const std::string& name, const std::string& url,
              const std::vector<std::string>& mode = {"--on-error", "ask"}) {
    // Each name gets a data folder of its own, so that the pages of one search are not picked up
    // by another in the same temporary folder.
    const std::string data = dir / name;
    dir.Write(name + "/ENGINES.CFG", "Engine\r\nFALSE\r\nTRUE\r\n" + url +
                                         "\r\n\r\n<!-- Anfang -->\r\n<!-- Ende -->\r\n0\r\n0\r\n"
                                         "\r\n\r\n\r\n--\r\n");
    const std::string log = dir / (name + ".out");
    std::vector<std::string> command = {FINDLARK_CLI, "search", "--data-dir", data + "/"};
    command.insert(command.end(), mode.begin(), mode.end());
    command.push_back("Hausboot");
    testing::RunToEnd(command, log);
    CliRun run;
    run.output = ReadAll(log);
    std::smatch m;
    // Takes the path between the label and the opening bracket. It is matched as a run without
    // blanks, so the temporary folder must not have a space in its path.
    if (std::regex_search(run.output, m, std::regex("Gesamtergebnis: (\\S+) \\("))) {
        run.metaPage = ReadAll(m[1]);
        // With a single engine, the .html file that is not the meta page is the engine's page.
        // With more engines the last one met would win.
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
    // Two empty pages would be equal, so the comparison below means something only once this one
    // is known to have content.
    ASSERT_NE(overHttp.enginePage, "") << overHttp.output;
    EXPECT_EQ(overHttps.enginePage, overHttp.enginePage) << overHttps.output;
    EXPECT_NE(overHttps.metaPage.find("https://found.example/boot/eins.html"), std::string::npos)
        << overHttps.metaPage;
    // The two servers have different ports and schemes. Equal meta pages therefore also show that
    // the engine's own address is not part of them.
    EXPECT_EQ(overHttps.metaPage, overHttp.metaPage);
}

TEST(HttpsCli, AFailedHandshakePrintsItsReasonAfterTheFailureLine) {
    const TestCertificates& certificates = TestCertificates::Shared();
    TlsCaptureServer secure(certificates.Expired(), certificates.Key(),
                            [](TlsPeer& p) { p.Send(kPage); });
    TempDir dir;
    const std::string url = "https://localhost:" + std::to_string(secure.Port()) + "/s?q=";
    // The same failure in a search that may ask and in a parallel one, since both have to print
    // the reason.
    for (const auto& [name, mode] :
         {std::pair<std::string, std::vector<std::string>>{"expired", {"--on-error", "ask"}},
          {"parallel", {"--parallel", "2"}}}) {
        const CliRun run = Search(dir, name, url, mode);
        // The searched text spans both lines with their line breaks, so the reason must follow
        // directly after the failure line.
        EXPECT_NE(run.output.find("Fehler ! Socket-Fehler\nTLS: certificate has expired\n"),
                  std::string::npos)
            << name << ": " << run.output;
    }
    // The handshake failed in both runs, so no search term was sent to the server.
    EXPECT_EQ(secure.Requests().size(), 0u);
}

}  // namespace
}  // namespace findlark
