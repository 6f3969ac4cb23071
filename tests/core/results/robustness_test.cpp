// Malformed and oversized pages must go through extraction and the merge without harm; the
// sanitizer build runs these too.
#include <gtest/gtest.h>

#include "core/results/meta_merge.h"
#include "core/results/page_extraction.h"
#include "support/temp_dir.h"

namespace findlark {
namespace {

std::string Repeat(const std::string& piece, size_t times) {
    std::string s;
    s.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) s += piece;
    return s;
}

const char kWithNul[] =
    "<A HREF=\"http://n.example/\">Before</A> NUL\n\0<A HREF=\"http://after.example/\">After</A>";

TEST(Robustness, MalformedAndHugePagesMergeWithoutHarm) {
    test::TempDir dir{"results"};
    const Collator de("de_DE");
    std::array<std::string, kMetaEngineSlots> ids{};

    std::string manyHits;  // 25 000 hits, 100 000 tokens
    for (int i = 0; i < 25000; ++i)
        manyHits += "<A HREF=\"http://h.example/" + std::to_string(i) + "\">T " +
                    std::to_string(i) + "</A> d\n";

    const std::string pages[] = {
        // Unbalanced "<", stray ">", tags split over lines, empty lines, a last line left open.
        "<<<<<\n<A HREF=\"\n\n>>>\n<a\n>\n</A\n<A "
        "HREF=\"http://x.example/\"\nTitle</A\n\n\r\n\r<IMG\n<A HREF=\"http://y.example/\">",
        // NUL bytes end the page text where they stand.
        std::string(kWithNul, sizeof kWithNul - 1),
        std::string(500'000, '<') + "\n" + std::string(10, '>') + "\n",
        std::string(1'000'000, 'x') + "<A HREF=\"http://long.example/\">" +
            std::string(300'000, 'y') + "</A>\n",
        "<A HREF=\"http://nbsp.example/\">" + Repeat(">&nbsp;", 50'000) + "</A>" +
            Repeat("<IMG>", 30'000) + "\n",
        Repeat("<A HREF=\"http://same.example/a.html\">", 10'000) + "\n" +
            Repeat("\"\"\">", 20'000) + "\n",
        manyHits,
    };
    int slot = 0;
    for (const auto& raw : pages) {
        for (const bool strip : {false, true}) {
            for (const char* name : {"Engine", "Netguide"}) {
                const std::string id = "PAGE" + std::to_string(slot) + "XXXXX";
                ASSERT_TRUE(WriteFile(RawPagePath(dir.Data(), name), raw));
                const ExtractStatus status =
                    ExtractResultPage(dir.Data(), strip, name, "http://base.example/",
                                      id.substr(0, 10), "<A", "</A>", 1, 1);
                EXPECT_TRUE(status == ExtractStatus::Written ||
                            status == ExtractStatus::EmptyRawPage);
                ids[static_cast<size_t>(slot++) % ids.size()] = id.substr(0, 10);
            }
        }
    }
    const MergeOutcome outcome =
        MergeResults(dir.Data(), ids, "METAPAGEXX", Repeat("AB\"  \37412 ", 1000), de);
    EXPECT_TRUE(outcome.written);
    EXPECT_GE(outcome.hitCount, 25000u);  // no 16-bit limit on the count
    const StringList meta = LoadStringList(dir.File("METAPAGEXX.html"));
    EXPECT_EQ(meta.size(), outcome.hitCount + 15);  // ten head lines, the HEAD, "</HTML>"

    // Text that never went through a file: NUL bytes inside tokens and hits.
    const char hit[] = "<A HREF=\"http://z.example/\0\">T\0</A>\0d";
    StringList withNul = {std::string(hit, sizeof hit - 1), std::string(3, '\0')};
    const StringList hits = PageHits(withNul, LoadJunkList());
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].size(), 44u);  // "<P>", 29 + 2 + 4 + 2 bytes of tokens, "<BR>"
}

}  // namespace
}  // namespace findlark
