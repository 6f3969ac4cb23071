#include "core/results/hit_json.h"

#include <gtest/gtest.h>

#include <array>

#include "core/engines/engine_table.h"
#include "core/results/page_extraction.h"
#include "core/run/run_texts.h"
#include "core/text/lines.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace findlark {
namespace {

TEST(ReadableText, IsTheTextOfTheHtmlWithItsBlanksJoined) {
    const std::pair<std::string, std::string> cases[] = {
        {"<B>M\xFCritz</B>  Boote", "M\xC3\xBCritz Boote"},
        {" Segeln &amp; Surfen&nbsp;&nbsp;am\r\n\tSee ", "Segeln & Surfen am See"},
        {"&auml;&#x20AC; \x80", "\xC3\xA4\xE2\x82\xAC \xE2\x82\xAC"},
        {"a <BR>b", "a b"},
        {"", ""},
    };
    for (const auto& [html, text] : cases) EXPECT_EQ(ReadableText(html), text) << html;
}

// A search on three engines: one with umlauts and references in its hits, one whose transfer
// failed (its page holds only the error lines), one more.
TEST(HitsAsJson, RanksTheMergedHitsWithTheirEnginesAndScores) {
    test::TempDir dir("json");
    std::array<std::string, kEngineSlots> ids{};
    // Each page gives up its last hit (it runs on into the next page's head), so each ends
    // with one to give.
    auto answer = [&](int slot, const std::string& id, const std::string& name, StringList lines,
                      bool failed) {
        EngineDefinition engine;
        engine.Name = name;
        if (!failed) lines.push_back("<P><A HREF=\"http://more.example/\">Weiter</A>");
        ASSERT_TRUE(SaveStringList(RawPagePath(dir.Data(), name), lines));
        const ExtractStatus status = failed ? ExtractErrorPage(dir.Data(), false, engine, id)
                                            : ExtractResultPage(dir.Data(), false, engine, id);
        ASSERT_EQ(status, ExtractStatus::Written);
        ids[static_cast<size_t>(slot - 1)] = id;
    };
    answer(1, "ALPHAPAGEX", "Alpha",
           {"<P><A HREF=\"http://boote.example/?a=1&amp;b=2\">Hausboot auf der M&uuml;ritz</A>"
            "<BR><B>Boote</B> &amp; Ferien f\xFCr \"alle\"",
            "<P><A HREF=\"http://see.example/\">Am See</A><BR>Ruhe"},
           false);
    answer(2, "BETAPAGEXX", "Beta", TransferErrorLines(MessageFor(ecSocket)), true);
    answer(3, "GAMMAPAGEX", "Gamma \xC4gypten",
           {"<P><A HREF=\"http://kanu.example/\">Kanu</A><BR>Hausboot, Kanu, Hausboot"}, false);

    const MergedHits hits = MergeHits(dir.Data(), ids, "Hausboot M\xFCritz", test::German());
    ASSERT_EQ(hits.failure.path, "");
    const std::vector<std::string> names = {"Alpha", "Beta", "Gamma \xC4gypten"};
    EXPECT_EQ(
        HitsAsJson(hits, names),
        "[\n"
        "{\"rank\":1,\"title\":\"Kanu\",\"link\":\"http://kanu.example/\","
        "\"snippet\":\"Hausboot, Kanu, Hausboot\",\"engine\":\"Gamma \xC3\x84gypten\","
        "\"score\":2},\n"
        "{\"rank\":2,\"title\":\"Hausboot auf der M\xC3\xBCritz\","
        "\"link\":\"http://boote.example/?a=1&b=2\","
        "\"snippet\":\"Boote & Ferien f\xC3\xBCr \\\"alle\\\"\",\"engine\":\"Alpha\","
        "\"score\":1},\n"
        // A hit without a description is completed, and named by its link's engine.
        "{\"rank\":3,\"title\":\"Weiter\",\"link\":\"http://more.example/\","
        "\"snippet\":\"Keine Beschreibung verf\xC3\xBCgbar\",\"engine\":\"Alpha\",\"score\":0},\n"
        "{\"rank\":4,\"title\":\"Am See\",\"link\":\"http://see.example/\","
        "\"snippet\":\"Ruhe\",\"engine\":\"Alpha\",\"score\":0}\n"
        "]\n");
}

TEST(HitsAsJson, NoHitsGiveAnEmptyArray) { EXPECT_EQ(HitsAsJson(MergedHits{}, {}), "[\n]\n"); }

}  // namespace
}  // namespace findlark
