/*
 * Checks the HTML summary of archived searches at two levels. The SummaryWriter tests hand over a
 * record and compare Page with a text put together from the pieces below, so a change to the
 * markup must be made in these constants as well. SummaryFileTest goes the whole way: an archive
 * RESULT.DAT in a temporary directory, then WriteSummaryHead, then RebuildSummary, then the bytes
 * of Suchergebnis.htm. The head has to come first, as a rebuild without it fails and writes no
 * file. SummaryCellCount includes fillers and runs on from one search to the next.
 */
#include "core/report/html_summary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <vector>

#include "core/archive/result_archive.h"
#include "core/text/lines.h"
#include "support/temp_dir.h"
#include "test_config.h"

namespace findlark {
namespace {

namespace fs = std::filesystem;

const double kJune15 = 35961.604166666664;  // 1998-06-15 14:30, "06/15/98 / 14:30:00" in C

// Pieces of the page, written out as the page shows them.
const std::string kFont = "<FONT FACE=arial,helvetica SIZE=-1>\r\n";
// The table opens an empty row, and kRow closes it before the first cells, so the expected pages
// hold kTable followed by kRow even for a single page.
const std::string kTable =
    kFont +
    "<P>Einzelergebnisse:</B>\r\n"
    "<TABLE BORDER CELLSPACING=0 CELLPADDING=0 COLS=5 WIDTH=\"97%\" BGCOLOR=\"#CCCCCC\" >\r\n"
    "<TR>\r\n";
const std::string kRow = "</TR><TR>";
const std::string kFiller = "<TD>&nbsp;&nbsp;&nbsp;</TD>";
const std::string kTableEnd = "</TABLE>";
const std::string kDateLabel = "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<B>Datum:</B> ";
const std::string kWordsLabel = "<BR><BR><B>Suchw\xF6rter:</B> ";

// The label parameter lets the test of the length limit pass a shortened piece between the words
// and the date.
std::string Line(const std::string& words, const std::string& label = kDateLabel) {
    return kFont + kWordsLabel + words + label + "06/15/98 / 14:30:00\r\n</FONT>\r\n";
}
// The names and page ids are those Search gives its slots: slot 40 is "Engine 40" with a link to
// ID40.html.
std::string Cell(int slot) {
    const std::string n = std::to_string(slot);
    return "<TD><FONT FACE=\"Arial,Helvetica\" FONT SIZE=-1><A HREF=\"ID" + n +
           ".html\">\r\nEngine " + n + "\r\n</A>\r\n</FONT></TD>";
}
std::string Meta(const std::string& name, const std::string& count) {
    return kFont +
           "<P><BR>Meta-Ergebnis:\r\n"
           "<TABLE BORDER CELLSPACING=0 CELLPADDING=0 COLS=1 WIDTH=\"30%\" BGCOLOR=\"#CCCCCC\">"
           "<TR><TD><FONT FACE=\"Arial,Helvetica\" FONT SIZE=-1><A "
           "HREF=\"METAPAGEID.html\">\r\n<B>" +
           name + " (" + count + ")</B>\r\n</A>\r\n</FONT></TD></TABLE><BR><HR>";
}
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Builds a record whose meta entry is filled even when no slots are given, so a meta box is
// expected unless a test clears its page id. The fixed date and the count 37 are the ones that
// Line and the Meta calls expect.
SearchRecord Search(std::vector<int> slots, const std::string& metaId = "METAPAGEID") {
    SearchRecord r;
    r.QueryText = "Haus";
    r.StartedAt = kJune15;
    for (int k : slots) {
        r.EntryNames[k] = "Engine " + std::to_string(k);
        r.EntryPageIds[k] = "ID" + std::to_string(k);
    }
    r.EntryNames[kMetaEntry] = kMetaEntryName;
    r.EntryPageIds[kMetaEntry] = metaId;
    r.MetaHitCount = 37;
    return r;
}

// The writers read records as the archive stores them.
struct Stored {
    // The view is made over the bytes held here, so a Stored has to live as long as its view. A
    // temporary in a call is enough, since it lives until the end of the full expression.
    explicit Stored(const SearchRecord& r) : bytes(EncodeSearchRecord(r)) {}
    operator SearchRecordView() const { return SearchRecordView(bytes.data()); }
    SearchRecordBytes bytes;
};

// Static, so the reference stays valid for a writer that holds on to it.
const DateTimeFormat& C() {
    static const DateTimeFormat c("C");
    return c;
}

struct ListingCase {
    const char* name;
    SearchRecord record;
    bool singleResults;
    std::string expected;
};

// With single results off, slots 1 to 36 are left out and the ones from 37 on are listed; if
// nothing remains, the table is left out as well. Fillers complete the last row: seven pages make
// 5 + 2 cells and 3 fillers, five pages need none.
TEST(SummaryWriter, OneSearchListsItsPagesInRowsOfFive) {
    const std::string meta = Meta("Gesamtergebnis", "37");
    SearchRecord noMetaId = Search({40});
    noMetaId.EntryPageIds[kMetaEntry].clear();
    SearchRecord noMetaName = Search({});
    noMetaName.EntryNames[kMetaEntry].clear();
    const ListingCase cases[] = {
        {"only engines 1 to 36, single results off", Search({1, 20, 36}), false,
         Line("Haus") + meta},
        {"engines 3 and 40, single results off", Search({3, 40}), false,
         Line("Haus") + kTable + kRow + Cell(40) + Repeat(kFiller, 4) + kTableEnd + meta},
        {"engines 3 and 40, single results on", Search({3, 40}), true,
         Line("Haus") + kTable + kRow + Cell(3) + Cell(40) + Repeat(kFiller, 3) + kTableEnd + meta},
        {"seven pages", Search({1, 2, 3, 37, 50, 60, 72}), true,
         Line("Haus") + kTable + kRow + Cell(1) + Cell(2) + Cell(3) + Cell(37) + Cell(50) + kRow +
             Cell(60) + Cell(72) + Repeat(kFiller, 3) + kTableEnd + meta},
        {"exactly five pages", Search({37, 38, 39, 40, 41}), false,
         Line("Haus") + kTable + kRow + Cell(37) + Cell(38) + Cell(39) + Cell(40) + Cell(41) +
             kTableEnd + meta},
        {"empty meta id: no meta box", noMetaId, true,
         Line("Haus") + kTable + kRow + Cell(40) + Repeat(kFiller, 4) + kTableEnd},
        {"the box depends on the id, not the name", noMetaName, true,
         Line("Haus") + Meta("", "37")},
    };
    for (const auto& c : cases) {
        SummaryWriter w(C());
        w.WriteSearch(Stored(c.record), c.singleResults);
        EXPECT_EQ(w.Page, c.expected) << c.name;
        EXPECT_EQ(w.SummaryCellCount % 5, 0u) << c.name;
    }
}

TEST(SummaryWriter, TheNextSearchsTableStartsANewRow) {
    SummaryWriter w(C());
    w.WriteSearch(Stored(Search({37, 38})), false);
    const size_t first = w.Page.size();
    // Two pages and three fillers make 5; the next search adds six pages and four fillers, 10
    // more, which gives 15. Because the fillers count, the second table starts at a multiple of
    // five.
    EXPECT_EQ(w.SummaryCellCount, 5u);
    w.WriteSearch(Stored(Search({39, 40, 41, 42, 43, 44})), false);
    EXPECT_EQ(w.Page.substr(first), Line("Haus") + kTable + kRow + Cell(39) + Cell(40) + Cell(41) +
                                        Cell(42) + Cell(43) + kRow + Cell(44) + Repeat(kFiller, 4) +
                                        kTableEnd + Meta("Gesamtergebnis", "37"));
    EXPECT_EQ(w.SummaryCellCount, 15u);
}

TEST(SummaryWriter, TheLabelIsCutAt255CharactersAndTheDateFollows) {
    // 27 characters before the words, 50 after them up to the date.
    const struct {
        size_t words;
        size_t keptWords;
        size_t keptLabel;
    } cases[] = {{4, 4, 50},     {178, 178, 50}, {179, 179, 49}, {200, 200, 28},
                 {205, 205, 23}, {228, 228, 0},  {251, 228, 0},  {300, 228, 0}};
    // Up to 178 characters of words everything fits, as 27 + 178 + 50 is 255. At 200 the label
    // keeps 255 - 27 - 200 = 28 characters; at 228 nothing of it is left, and longer words are cut
    // to 228 themselves.
    for (const auto& c : cases) {
        SearchRecord r = Search({});
        r.QueryText = std::string(c.words, 'w');
        SummaryWriter w(C());
        w.WriteSearchLine(Stored(r));
        EXPECT_EQ(w.Page, Line(std::string(c.keptWords, 'w'), kDateLabel.substr(0, c.keptLabel)))
            << c.words;
    }
}

// Words and names are the user's and the engines' texts: a "<script>" in them must not run.
TEST(SummaryWriter, WordsAndNamesAreWrittenAsTextNotAsMarkup) {
    SearchRecord r = Search({40});
    r.QueryText = "<script>alert(\"&\")</script>";
    r.EntryNames[40] = "<b id=\"x\">A&O";
    r.EntryNames[kMetaEntry] = "\"<i>\"";
    SummaryWriter w(C());
    w.WriteSearch(Stored(r), true);
    EXPECT_EQ(w.Page, Line("&lt;script&gt;alert(&quot;&amp;&quot;)&lt;/script&gt;") + kTable +
                          kRow +
                          "<TD><FONT FACE=\"Arial,Helvetica\" FONT SIZE=-1><A HREF=\"ID40.html\">"
                          "\r\n&lt;b id=&quot;x&quot;&gt;A&amp;O\r\n</A>\r\n</FONT></TD>" +
                          Repeat(kFiller, 4) + kTableEnd + Meta("&quot;&lt;i&gt;&quot;", "37"));

    // The 255-character cut never leaves half a reference of the words behind.
    for (size_t words = 224; words <= 230; ++words) {
        // Room for the words is 228 characters: after 224 one "&lt;" just fits, after 225 it no
        // longer does and has to go as a whole.
        r.QueryText = std::string(words, 'w') + "<<";
        SummaryWriter cut(C());
        cut.WriteSearchLine(Stored(r));
        // What stands between the fixed start of the line and the date is the kept text. It must
        // be a prefix of the uncut text, so no part of the date label may follow it.
        const size_t kept = cut.Page.find("06/15/98") - kFont.size() - kWordsLabel.size();
        const std::string shown = cut.Page.substr(kFont.size() + kWordsLabel.size(), kept);
        const std::string whole = std::string(words, 'w') + "&lt;&lt;";
        EXPECT_EQ(whole.compare(0, shown.size(), shown), 0) << words;
        const std::string tail = shown.size() > words ? shown.substr(words) : "";
        EXPECT_TRUE(tail.empty() || tail == "&lt;" || tail == "&lt;&lt;") << words << " " << tail;
    }
}

TEST(SummaryWriter, MetaCountIsWrittenAsGiven) {
    SummaryWriter w(C());
    w.WriteMetaBox("Gesamtergebnis", "METAPAGEID", 70000);
    EXPECT_EQ(w.Page, Meta("Gesamtergebnis", "70000"));
}

class SummaryFileTest : public ::testing::Test {
  protected:
    // Uses a fresh HTMLSummary for each call and writes the head before the rebuild, which needs
    // it. A page that cannot be read comes back as "<missing>".
    std::string Rebuild(bool singleResults, uint32_t* cells = nullptr) {
        HTMLSummary summary(data_, "Findlark", C());
        EXPECT_TRUE(summary.WriteSummaryHead());
        EXPECT_TRUE(summary.RebuildSummary(singleResults));
        if (cells) *cells = summary.SummaryCellCount();
        return ReadFile(data_ + "Suchergebnis.htm").value_or("<missing>");
    }
    std::string Fixture(const char* name) {
        return ReadFile(std::string(FINDLARK_TEST_DATA) + "/summary/" + name).value_or("<missing>");
    }

    test::TempDir dir_{"summary"};
    // Declared after dir_, since members are initialised in that order and this one asks dir_ for
    // its path.
    const std::string data_ = dir_.Data();
};

TEST_F(SummaryFileTest, TwoRecordArchiveGivesTheFixturePage) {
    ASSERT_TRUE(WriteFile(data_ + "RESULT.DAT", Fixture("RESULT.DAT")));
    uint32_t cells = 0;
    EXPECT_EQ(Rebuild(true, &cells), Fixture("Suchergebnis.htm"));
    EXPECT_EQ(cells, 15u);
    // Rebuilding again starts the count anew: the same page.
    EXPECT_EQ(Rebuild(true), Fixture("Suchergebnis.htm"));
}

TEST_F(SummaryFileTest, AnArchivedSearchIsListedWithItsStoredCount) {
    SearchRecord r = Search({3, 40});
    // The archive keeps no count above 65535, so 70000 is expected back as that number.
    r.MetaHitCount = 70000;
    ASSERT_TRUE(ArchiveSearch(data_, r, true));
    const std::string page = Rebuild(false);
    SummaryWriter head(C());
    head.WriteSummaryHead("Findlark");
    EXPECT_EQ(page, head.Page + Line("Haus") + kTable + kRow + Cell(40) + Repeat(kFiller, 4) +
                        kTableEnd + Meta("Gesamtergebnis", "65535") +
                        "</CENTER></FONT></HTML>\r\n");
}

TEST_F(SummaryFileTest, NoArchiveGivesHeadAndEndAndNoHeadWritesNothing) {
    SummaryWriter w(C());
    w.WriteSummaryHead("Findlark");
    w.WriteSummaryEnd();
    EXPECT_EQ(Rebuild(true), w.Page);

    // Removed first, so that the later check proves the failed rebuild did not create it.
    fs::remove(data_ + "Suchergebnis.htm");
    HTMLSummary summary(data_, "Findlark", C());
    EXPECT_FALSE(summary.RebuildSummary(true));
    EXPECT_FALSE(fs::exists(data_ + "Suchergebnis.htm"));
    HTMLSummary nowhere(data_ + "missing/", "Findlark", C());
    EXPECT_FALSE(nowhere.WriteSummaryHead());
    EXPECT_FALSE(nowhere.RebuildSummary(true));
}

size_t CountOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(SummaryFileTest, RandomOrTruncatedArchivesNeverBreakTheRebuild) {
    const std::string end = "</CENTER></FONT></HTML>\r\n";
    std::mt19937 random(12345);
    std::vector<std::string> archives;
    // A record takes 2600 bytes and an incomplete one at the end is passed over: 3 * 2600 + 17
    // bytes give three search lines, 2599 give none. The fixed seed gives the same bytes in each
    // run.
    for (size_t size :
         {size_t{1}, size_t{2599}, size_t{2600}, size_t{3 * 2600 + 17}, size_t{200 * 2600}}) {
        std::string bytes(size, '\0');
        for (char& b : bytes) b = static_cast<char>(random());
        archives.push_back(bytes);
    }
    const std::string fixture = Fixture("RESULT.DAT");
    for (size_t size :
         {size_t{0}, size_t{1}, size_t{2599}, size_t{2600}, size_t{2601}, size_t{5199}})
        archives.push_back(fixture.substr(0, size));

    for (const auto& bytes : archives) {
        ASSERT_TRUE(WriteFile(data_ + "RESULT.DAT", bytes));
        for (bool single : {false, true}) {
            const std::string page = Rebuild(single);
            // Asserted before the subtraction below, which would wrap around for a shorter page.
            ASSERT_GE(page.size(), end.size());
            EXPECT_EQ(page.substr(page.size() - end.size()), end) << bytes.size();
            EXPECT_EQ(CountOf(page, kWordsLabel), bytes.size() / 2600) << bytes.size();
        }
    }
}

}  // namespace
}  // namespace findlark
