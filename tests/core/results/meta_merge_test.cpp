/*
 * Tests the way from the words of a search and the raw answers of several engines to one ranked
 * page of hits. The first tests take single steps: splitting words into slots, counting them,
 * scoring, stripping rank numbers and percentages, and ordering hits without duplicates. Counting
 * and stripping are also checked on random input against plain references kept here. The fixture
 * tests run the steps together: Answer stores an engine's page and cuts it into a result page
 * under an id, Merge then reads the pages of the noted ids, and ExpectedMetaPage builds the text
 * that the written file must equal.
 */
#include "core/results/meta_merge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "core/platform/file.h"
#include "core/results/collated_lines.h"
#include "core/results/page_extraction.h"
#include "core/text/text.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace findlark {
namespace {

using test::German;
using test::Hit;

// Drops only the empty slots at the end, so a case need not spell out the unused rest of the
// table. Empty slots in front of or between words stay, since their position is part of what the
// cases check.
StringList Filled(const SearchWordTable& table) {
    StringList words(table.begin(), table.end());
    while (!words.empty() && words.back().empty()) words.pop_back();
    return words;
}

TEST(SplitSearchWords, FillsOneSlotPerWordCharacterRun) {
    // In `Windows 98 x` the blank, the 9, the 8 and the next blank each move on by one slot, so X
    // lands in slot 4 with three empty ones before it. Umlauts and \337 belong to words, but \xE9
    // separates, which is why `caf\xE9 au` leaves an empty slot between CAF and AU. Words are cut
    // at 20 characters, and of the 16 single letters only the first 14 are kept.
    const std::pair<std::string, StringList> cases[] = {
        {"Ferien in \xD6sterreich", {"FERIEN", "IN", "\xD6STERREICH"}},
        {"foo-bar", {"FOO", "BAR"}},
        {"Windows 98 x", {"WINDOWS", "", "", "", "X"}},  // digits separate and leave empty slots
        {"\"Haus  Boot\"   x", {"HAUS", "BOOT", "X"}},   // quotes go, blank runs count once
        {"  \xC4pfel und \xE4hren Stra\337e caf\xE9 au",
         {"\xC4PFEL", "UND", "\xE4HREN", "STRA\337E", "CAF", "", "AU"}},
        {"a\tb", {"A", "B"}},
        {"\" x\"", {"", "X"}},  // trimmed before the quotes go
        {"abcdefghijklmnopqrstuvwxy", {"ABCDEFGHIJKLMNOPQRST"}},
        {"a b c d e f g h i j k l m n o p",
         {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N"}},
        {"", {}},
        {"1234", {}},
    };
    for (const auto& [text, words] : cases)
        EXPECT_EQ(Filled(SplitSearchWords(text)), words) << text;
    // Counting from 0, the long word takes slot 0 and b to n take slots 1 to 13, so slot 14 is
    // where o would land if the limit of 14 words did not hold.
    EXPECT_TRUE(
        SplitSearchWords(std::string(100, 'a') + " b c d e f g h i j k l m n o p")[14].empty());
}

// The plain way to count: remove the first match, then search again from the start of what is
// left. Letters that become neighbours through a removal can so form a new match. The text is
// taken by value because it is used up here.
size_t CountOccurrencesReference(std::string text, const std::string& word) {
    // An empty word is found at 0 in every text and erasing it changes nothing, so without this
    // line the loop would never end.
    if (word.empty()) return 0;
    size_t n = 0;
    // The search starts from the front again, not from p, because a removal can complete a match
    // that begins before p. In AABB the match at 1 goes, and the AB that remains begins at 0.
    for (size_t p = text.find(word); p != std::string::npos; p = text.find(word)) {
        text.erase(p, word.size());
        ++n;
    }
    return n;
}

TEST(CountOccurrences, RemovesAndSearchesAgain) {
    // AAABBB gives 3 for AB: each removal from the middle brings the next A and B together. AAA
    // gives only 1 for AA, since a single A is left over.
    const std::tuple<std::string, std::string, size_t> cases[] = {
        {"AABB", "AB", 2},        {"ABAB", "AB", 2}, {"ABAB", "", 0},     {"AAA", "AA", 1},
        {"AUTOMOBIL", "AUTO", 1}, {"", "A", 0},      {"AAABBB", "AB", 3}, {"ABCABCCC", "ABC", 2},
    };
    for (const auto& [text, word, n] : cases)
        EXPECT_EQ(CountOccurrences(text, word), n) << text << " " << word;

    // Words too long for a table take another way to the same counts.
    const std::string half(150, 'A'), other(150, 'B'), word = half + other;
    // The word is 150 A then 150 B. The texts hold 300 of each letter (2 matches, one inside the
    // other), two words side by side (2), 450 of each letter (3), and a word that lacks its first
    // A (0).
    for (const std::string& text :
         {half + word + other, word + word, half + half + word + other + other, word.substr(1)})
        EXPECT_EQ(CountOccurrences(text, word), CountOccurrencesReference(text, word));
    // A fixed number beside the comparison, so that this case does not rest on the reference
    // alone.
    EXPECT_EQ(CountOccurrences(half + word + other, word), 2u);
    // With `true` the case of the text does not matter, while the word itself is given in upper
    // case. The next line asks the same of a word of 300 characters.
    EXPECT_EQ(OccurrenceCounter("HAUS", true).Count("ein haus, ein HAUS"), 2u);
    EXPECT_EQ(OccurrenceCounter(word, true).Count(UpperAscii(half) + std::string(150, 'b')), 1u);

    // Words longer than 16 characters, whole or wrong in one late character, at every place.
    for (size_t at = 0; at <= 40; ++at)
        for (const size_t wrong : {size_t{0}, size_t{17}, size_t{19}}) {
            std::string word = "DoNaUdAmPfScHiFfAhRt";
            // 0 stands for an unchanged word here, not for a wrong first character. The places 17
            // and 19 lie behind the first 16 characters, so a comparison that stopped there would
            // report a match.
            if (wrong) word[wrong] = 'x';
            // The text is 60 characters long at each step and only the place of the word moves.
            // The filler in front is the word's first letter and the filler behind is its last, so
            // false starts and near matches surround it.
            const std::string text = std::string(at, 'd') + word + std::string(40 - at, 't');
            EXPECT_EQ(OccurrenceCounter("DONAUDAMPFSCHIFFAHRT", true).Count(text), wrong ? 0u : 1u)
                << at << " " << wrong;
        }

    // Texts shorter than 16 bytes are searched byte by byte, longer ones in blocks of 16 and
    // one more block that ends at the text's end.
    std::mt19937 rng(9);
    // The seed is fixed, so a failing round comes back on the next run. Odd rounds give texts of 0
    // to 15 characters and words of 1 to 4, even rounds texts of 0 to 63 and words of 1 to 8.
    for (int i = 0; i < 40000; ++i) {
        std::string text(rng() % (i % 2 ? 16 : 64), 'A'), word(1 + rng() % (i % 2 ? 4 : 8), 'A');
        // With two letters only, matches and matches that form after a removal are frequent. A
        // larger alphabet would leave most rounds at a count of 0.
        for (char& c : text) c = "AB"[rng() % 2];
        for (char& c : word) c = "AB"[rng() % 2];
        ASSERT_EQ(CountOccurrences(text, word), CountOccurrencesReference(text, word))
            << text << " " << word;
        std::string lower = text;
        // Adding 32 turns A and B into a and b. About half the letters change, and the count must
        // still equal that of the upper case text, which the reference gets unchanged.
        for (char& c : lower) c = rng() % 2 ? static_cast<char>(c + 32) : c;
        ASSERT_EQ(OccurrenceCounter(word, true).Count(lower), CountOccurrencesReference(text, word))
            << lower << " " << word;
    }
}

TEST(RelevanceScore, CountsWordsAndSubtractsNewsgroups) {
    const SearchWordTable words = SplitSearchWords("Haus Boot");
    // HAUS is found in `Hausboot` and `Haus`, BOOT in `Hausboot` and `Boote`, which makes 4.
    // Matches inside longer words count.
    EXPECT_EQ(
        RelevanceScore("<P><A HREF=\"http://l.example/\">Hausboot<BR></A> Boote am Haus", words),
        4);
    // Two times HAUS less one newsgroup gives 1.
    EXPECT_EQ(RelevanceScore(Hit("http://l.example/", "Haus", " ein Haus in der Newsgroup"), words),
              1);
    // Neither word occurs and newsgroup stands there twice, in either case, so the score falls
    // below zero instead of stopping at it.
    EXPECT_EQ(RelevanceScore(Hit("http://l.example/", "x", " newsgroup, NEWSGROUP"), words), -2);
    // A word given twice counts twice.
    EXPECT_EQ(RelevanceScore("haus", SplitSearchWords("haus HAUS")), 2);
}

// Step by step: three marker blocks, then every prefix one after the other.
void RemoveRankingDecorationsReference(StringList& tokens) {
    // The marker blocks go before any prefix is stripped. The two numbers are how many neighbours
    // go along, before and behind: here the link's opening and closing tags, for the two markers
    // below none.
    DeleteMarkerBlock(tokens, "[&#196;hnliche Sites]", 1, 1);
    DeleteMarkerBlock(tokens, "%", 0, 0);
    DeleteMarkerBlock(tokens, "&nbsp;(100%&nbsp;relevant)", 0, 0);
    // One pass per number, upwards, so the order inside a token decides. `80%81%x` loses both
    // prefixes and becomes `x`, but `81%80%x` keeps `80%x`, because the pass for 80 is over when
    // 81 goes.
    for (int n = 80; n <= 100; ++n) StripPrefix(tokens, std::to_string(n) + "%");
    // All numbers with a colon come first, then those with a bracket, then those with a dot.
    // Swapping the two loops would change which chains of prefixes are stripped to the end.
    for (const char* suffix : {":", ")", "."})
        for (int n = 1; n <= 20; ++n) StripPrefix(tokens, std::to_string(n) + suffix);
    // Comes last, so it also catches what the dot pass laid bare: `3:4)5. 6.7` shrinks to ` 6.7`
    // and here to `7`.
    for (int n = 1; n <= 20; ++n) StripPrefix(tokens, " " + std::to_string(n) + ".");
}

TEST(RemoveRankingDecorations, StripsInTheFixedOrder) {
    StringList tokens = {"12. 80% Title",
                         "80%12.",
                         "81%80%x",
                         "80%81%x",
                         "3:4)5. 6.7",
                         "%x",
                         "<A HREF=\"s\">",
                         "[&#196;hnliche Sites]",
                         "</A>",
                         " &nbsp;(100%&nbsp;relevant)",
                         "100%",
                         "101%",
                         "05.",
                         " 20.",
                         " 21.",
                         "20:21:"};
    RemoveRankingDecorations(tokens);
    // Sixteen tokens become eleven: `%x`, the marker with its two link tags and the relevance note
    // are removed from the list, while a token that is stripped bare stays as an empty string.
    // `12. 80% Title` keeps its percentage, because the percent passes ran before the `12.` went
    // and a blank now stands in front. `101%`, `05.` and ` 21.` match no prefix and stay.
    EXPECT_EQ(tokens, (StringList{" 80% Title", "", "80%x", "x", "7", "", "101%", "05.", "", " 21.",
                                  "21:"}));

    std::mt19937 rng(2);
    // Beside valid prefixes there are near misses such as `79%`, `21:` and `01.`, and single signs
    // from which prefixes can form across the joints, for instance `5` followed by `)`.
    const char* pieces[] = {"80%",
                            "81%",
                            "99%",
                            "100%",
                            "79%",
                            "1:",
                            "20:",
                            "21:",
                            "1)",
                            "2)",
                            "1.",
                            "12.",
                            " 3.",
                            " 21.",
                            "0",
                            "5",
                            " ",
                            "x",
                            "%",
                            "01.",
                            ".",
                            ":",
                            ")",
                            "[&#196;hnliche Sites]",
                            "&nbsp;(100%&nbsp;relevant)"};
    for (int round = 0; round < 5000; ++round) {
        StringList list;
        // Lists have 0 to 5 tokens of 0 to 4 pieces each, so empty lists, empty tokens and markers
        // without a neighbour on one side all come up.
        for (int n = rng() % 6; n > 0; --n) {
            std::string t;
            for (int k = rng() % 5; k > 0; --k) t += pieces[rng() % std::size(pieces)];
            list.push_back(t);
        }
        // Both ways edit their list in place, so the copy has to be taken before either runs.
        StringList expected = list;
        RemoveRankingDecorationsReference(expected);
        RemoveRankingDecorations(list);
        ASSERT_EQ(list, expected) << round;
    }
}

// The "similar sites" links go with their neighbours also where the marker is only whole once
// a line with an open tag got the next one joined to it.
TEST(PageHits, DropsSimilarSitesLinksAlsoAcrossAJoinedLine) {
    const JunkList junk = LoadJunkList();
    const std::string a = "<A HREF=\"http://a.example/\">A</A>";
    // The `<<B>` leaves a tag open at the end of its line, which is what gets the next line joined
    // on. In the last page the next line is an empty one, so the two halves of the marker do not
    // meet in time.
    const std::string pages[] = {
        a + " <A HREF=\"/s\">[&#196;hnliche Sites]</A>\nD\n",
        a + "<<B>[&#196;hnliche\n Sites]</A> D\n",
        a + "<<B>[&#196;hnliche\n Sites] x</A> D\n",
        a + "<<B>[&#196;hnliche\n\n Sites]</A> D\n",
    };
    // The substr cuts the four characters of `</A>` off, because a hit carries a `<BR>` before its
    // closing tag. In the third page the text right behind the marker goes with it; in the last
    // one the marker survives as text.
    const StringList expected[] = {
        {"<P>" + a.substr(0, a.size() - 4) + "<BR></A> D"},
        {"<P>" + a.substr(0, a.size() - 4) + "<BR></A> D"},
        {"<P>" + a.substr(0, a.size() - 4) + "<BR></A> D"},
        {"<P>" + a.substr(0, a.size() - 4) + "<BR></A>[&#196;hnlicheSites]<BR></A> D"},
    };
    for (size_t i = 0; i < std::size(pages); ++i) {
        EXPECT_EQ(PageHits(pages[i], junk), expected[i]) << i;
        // The same page handed over as lines must give the same hits as the page in one string.
        EXPECT_EQ(PageHits(SplitLines(pages[i]), junk), expected[i]) << i;
    }
}

TEST(RankHits, HigherScoreFirstThenTheCollatorsOrder) {
    const SearchWordTable words = SplitSearchWords("haus");
    std::string many;
    // Each repetition counts once, so this label gives its hit a score of 95.
    for (int i = 0; i < 95; ++i) many += "Haus ";
    const std::string zebra = Hit("http://a.example/", "Zebra", " d");
    const std::string one = Hit("http://b.example/", "haus", " d");
    const std::string oneUpper = Hit("http://b.example/", "HAUS", " d");
    const std::string apfel = Hit("http://c.example/", "Apfel", " d");
    const std::string top = Hit("http://t.example/", many, " d");
    // Newsgroup in the label and in the description makes -2. Of the others, one and oneUpper
    // score 1, zebra and apfel 0; zebra comes before apfel because the link stands in front of the
    // label when lines are compared.
    const std::string news = Hit("http://n.example/", "Newsgroup", " newsgroup");
    StringList hits = {zebra, one, oneUpper, apfel, top, news};
    StableSortLines(hits, German());
    RankHits(hits, words, German());
    // Equal lines with one score: the first stays. Scores above 89 and below 0 rank too.
    EXPECT_EQ(hits, (StringList{top, one, zebra, apfel, news}));
    // The same without the top line: scores that lie closer together than the lines are many.
    StringList near = {zebra, one, oneUpper, apfel, news};
    // Here the scores run from -2 to 1, a span of 3 for five lines; with the top line they ran up
    // to 95 for six.
    StableSortLines(near, German());
    RankHits(near, words, German());
    EXPECT_EQ(near, (StringList{one, zebra, apfel, news}));

    // Lines that compare equal but score differently both stay.
    const std::string ignorable = std::string("ha\x01us");
    // The control character has no weight for the collator, but it splits the word for the
    // counter: this line scores 0 and `haus` scores 1. The check makes sure that the case below
    // really is about equal lines.
    ASSERT_EQ(German().Compare(ignorable, "haus"), 0);
    StringList equal = {ignorable, "haus"};
    RankHits(equal, words, German());
    EXPECT_EQ(equal, (StringList{"haus", ignorable}));
    // Unsorted input is sorted first.
    StringList unsorted = {"z", "b", "a"};
    RankHits(unsorted, words, German());
    EXPECT_EQ(unsorted, (StringList{"a", "b", "z"}));
}

// These eight lines, the heading and the five lines after it put the first hit at index 14 of the
// page. A test below reads hits by that index, so a change here moves it.
const StringList kMetaHead = {
    "<HTML>",
    "<HEAD>",
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">",
    "<META HTTP-EQUIV=\"Content-Security-Policy\" CONTENT=\"script-src 'none'\">",
    "</HEAD>",
    "<TABLE BORDER=0 CELLPADDING=3 CELLSPACING=0 WIDTH=100%>",
    "<TR>",
    "<TD ALIGN=center BGCOLOR=#ffffcc>",
};
const StringList kMetaAfterHeading = {"</TD>", "</TR>", "</TABLE>", "</CENTER>",
                                      "<P><FONT FACE=\"Arial,Helvetica\"><FONT SIZE=-1>"};

// The heading carries the number of hits, so comparing a whole page also checks the count that was
// written into it.
std::string ExpectedMetaPage(const StringList& hits) {
    StringList page = kMetaHead;
    page.push_back(
        "<FONT FACE=arial,helvetica>Findlark&nbsp;&nbsp;&nbsp;<B>Zusammenfassung der "
        "Suchergebnisse (" +
        std::to_string(hits.size()) + ")</B></FONT>");
    page.insert(page.end(), kMetaAfterHeading.begin(), kMetaAfterHeading.end());
    page.insert(page.end(), hits.begin(), hits.end());
    page.push_back("</HTML>");
    return JoinLines(page);
}

class MergeResultsTest : public ::testing::Test {
  protected:
    // Stores an answer as the driver does and cuts it into the result page `id`.
    void Answer(int slot, const std::string& id, EngineDefinition engine, const std::string& raw) {
        // The raw page is filed under the engine's name, where the extraction looks for it, so it
        // has to be written first. A failed ASSERT leaves only this helper, not the test that
        // called it.
        ASSERT_TRUE(WriteFile(RawPagePath(dir_.Data(), engine.Name), raw));
        ASSERT_EQ(ExtractResultPage(dir_.Data(), true, engine, id), ExtractStatus::Written);
        // Slots count from 1, elements from 0. The id is noted only after the page was written, so
        // a failed answer leaves its slot empty.
        ids_[static_cast<size_t>(slot - 1)] = id;
    }

    static EngineDefinition Engine(const std::string& name, const std::string& base,
                                   const std::string& start, const std::string& end, int top = 0,
                                   int bottom = 0) {
        EngineDefinition e;
        e.Name = name;
        e.BaseHref = base;
        e.StartMarker = start;
        e.EndMarker = end;
        e.TopCut = top;
        e.BottomCut = bottom;
        return e;
    }

    MergeOutcome Merge(const std::string& words) {
        return MergeResults(dir_.Data(), ids_, "METAPAGEXX", words, German());
    }

    test::TempDir dir_{"results"};
    std::array<std::string, kEngineSlots> ids_{};  // element 0 is slot 1
};

TEST_F(MergeResultsTest, MergesRanksAndWritesTheMetaPage) {
    // The `95%` stands alone in its FONT tag and can be stripped, while the 90% behind the second
    // link follows a blank and therefore stays in the merged hit.
    Answer(1, "ALPHAPAGEX",
           Engine("Alpha", "http://alpha.example/", "<!--hits-->", "<!--/hits-->", 1, 1),
           "<HTML><BODY><IMG SRC=\"logo.gif\">\n"
           "<A HREF=\"/hilfe.html\">Hilfe</A>\n"
           "<!--hits-->\n"
           "<P><B>1.</B> <A HREF=\"http://www.hausboot.example/\">Hausboote mieten</A> <FONT "
           "SIZE=-1>95%</FONT><BR>\n"
           "Boote am Haus und auf dem See\n"
           "<P><B>2.</B> <A HREF=\"seen/mueritz.html\">M&uuml;ritz</A> 90%<BR>\n"
           "Ferien auf dem Hausboot\n"
           "<P><A HREF=\"http://www.altavista.com/cgi-bin/query?q=x\">Power Search</A>\n"
           "<!--/hits-->\n"
           "</BODY></HTML>\n");
    // Beta brings what should not reach the page: rank numbers, a similar sites link, a relevance
    // note and a pager behind the end marker. Its first hit has the longest description for the
    // shared link and so supplies the line that is kept.
    Answer(2, "BETAPAGEXX", Engine("Beta", "", "<DL>", "</DL>"),
           "<HTML><BODY>Beta results\r\n"
           "<DL>\r\n"
           "<DT>1) <A HREF=\"http://www.hausboot.example/\">Hausboote mieten</A> "
           "<A HREF=\"http://beta.example/like?u=1\">[&#196;hnliche Sites]</A>\r\n"
           "<DD>Boote am Haus und auf dem See, auch f\xFCr Familien.\r\n"
           "<DT>2) <A HREF=\"http://www.mueritz.example/boote.html\">M\xFCritz-Boote</A>"
           "<FONT>&nbsp;(100%&nbsp;relevant)</FONT>\r\n"
           "<DD>&nbsp;Hausboot und Kanu\r\n"
           "<DT>3) <A HREF=\"http://news.example/group\">Hausboot Newsgroup</A>\r\n"
           "<DD>Newsgroup &uuml;ber Hausboote\r\n"
           "</DL>\r\n"
           "Seite 1 von 5 <A HREF=\"http://beta.example/next\">Next &gt;&gt;</A>\r\n");
    // Slot 36 is the last one that contributes. The first link ends in `index.html` and still
    // counts as the same page as the shorter links of Alpha and Beta.
    Answer(36, "DELTAPAGEX", Engine("Delta", "", "<UL>", "</UL>"),
           "<UL>\n"
           "<LI><A HREF=\"http://www.hausboot.example/index.html\">Hausboot-Portal</A> - alles\n"
           "<LI><a href=\"http://www.yahoo.de/Reisen/\">Yahoo Reisen</a> Katalog\n"
           "<LI><A HREF=\"http://www.kanu.example/\">  Kanu</A>\n"
           "</UL>\n");
    // Slots 37 to 72 never contribute; a missing page and an empty id are passed over.
    Answer(37, "GAMMAPAGEX", Engine("Gamma", "", "", ""),
           "<A HREF=\"http://www.gamma.example/\">Hausboot Hausboot M\xFCritz</A> Hausboot\n");
    ids_[2] = "MISSINGXXX";

    const MergeOutcome outcome = Merge("Hausboot M\xFCritz");
    EXPECT_TRUE(outcome.written);
    // Nine links lie between the markers. Power Search and Yahoo Reisen drop out, and three hits
    // for the hausboot page become one, which leaves five.
    EXPECT_EQ(outcome.hitCount, 5u);
    EXPECT_EQ(
        dir_.Read("METAPAGEXX.html"),
        ExpectedMetaPage({
            // Score 2 each: the same link from three engines, the longest line stays.
            Hit("http://www.hausboot.example/", "Hausboote mieten",
                " Boote am Haus und auf dem See, auch f\xFCr Familien. "),
            Hit("http://www.mueritz.example/boote.html", "M\xFCritz-Boote", "Hausboot und Kanu "),
            // Score 1: a relative link made absolute by the engine's base link.
            Hit("http://alpha.example/seen/mueritz.html", "M&uuml;ritz",
                " 90%Ferien auf dem Hausboot"),
            // Score 0: two words less two newsgroups, and a completed hit.
            Hit("http://news.example/group", "Hausboot Newsgroup", "Newsgroup &uuml;ber Hausboote"),
            Hit("http://www.kanu.example/", "Kanu", "Keine Beschreibung verf\xFCgbar"),
        }));
}

TEST_F(MergeResultsTest, WordsWithUmlautsRankTheHitsOfAUtf8Page) {
    EngineDefinition e = Engine("Heute", "", "<ol>", "</ol>");
    e.RequestUrl = "https://heute.example/?q=";
    // Pager links first, as the page has them; the hit of the words last.
    ASSERT_TRUE(WriteFile(RawPagePath(dir_.Data(), e.Name),
                          "<ol>\n"
                          "<P><A HREF=\"https://heute.example/?p=2\">n\xC3\xA4"
                          "chste 20</A><BR>\n"
                          "<P><A HREF=\"https://kaese.example/\">K\xC3\xA4se von M\xC3\xBCller & "
                          "S\xC3\xB6hne</A><BR>Bergk\xC3\xA4se \xE2\x9C\x93\n"
                          "</ol>\n"));
    // The charset comes with the content type. It lets the page be brought to the single-byte text
    // the search words use; the check mark has no place there and becomes a numeric reference.
    ASSERT_EQ(ExtractResultPage(dir_.Data(), true, e, "HEUTEPAGEX", "text/html; charset=UTF-8"),
              ExtractStatus::Written);
    ids_[0] = "HEUTEPAGEX";
    // The words are found four times in the second hit: K\xE4se twice, once inside Bergk\xE4se,
    // M\xFCller and S\xF6hne once each. Without the conversion both hits would score 0 and the
    // pager link would lead, since its address sorts first. The `&` only leaves empty slots, which
    // count nothing.
    EXPECT_EQ(Merge("K\xE4se M\xFCller & S\xF6hne").hitCount, 2u);
    const StringList page = SplitLines(dir_.Read("METAPAGEXX.html"));
    // Guards the two index reads below: fourteen lines come before the first hit.
    ASSERT_GE(page.size(), 16u);
    EXPECT_EQ(page[14],
              "<P><A HREF=\"https://kaese.example/\">K\xE4se von M\xFCller & S\xF6hne<BR></A>"
              "Bergk\xE4se &#10003;");
    EXPECT_EQ(page[15],
              "<P><A HREF=\"https://heute.example/?p=2\">n\xE4"
              "chste 20<BR></A>Keine Beschreibung verf\xFCgbar");
}

TEST_F(MergeResultsTest, OneHitPerLinkWithLinksUnquotedAndHitsSortedBetween) {
    // Alpha writes its links without quotes; every quoted hit sorts in front of those, so the
    // two hits of one page never stand next to each other.
    Answer(1, "ALPHAPAGEX", Engine("Alpha", "", "<UL>", "</UL>"),
           "<UL>\n"
           "<A HREF=http://www.boot.example/ TARGET=_blank>Boote</A> am See\n"
           "<A HREF=http://www.kanu.example/>Kanu</A> und Paddel f\xFCr die ganze Familie\n"
           "<A HREF=http://www.ende.example/>Ende</A> der Liste\n"
           "</UL>\n");
    Answer(2, "BETAPAGEXX", Engine("Beta", "", "<UL>", "</UL>"),
           "<UL>\n"
           "<A HREF=\"http://www.boot.example/\">Boote</A> am See und im Hafen\n"
           "<A HREF=\"http://www.kanu.example/\">Kanu</A> kurz\n"
           "<A HREF=\"http://www.ende.example/\">Ende</A> der Liste\n"
           "</UL>\n");
    const MergeOutcome outcome = Merge("Boote Kanu");
    // Six hits name three links. Kanu leads with 2, from its link and its label; Boote scores 1,
    // as `boot.example` does not contain the whole word; Ende scores 0.
    EXPECT_EQ(outcome.hitCount, 3u);
    EXPECT_EQ(dir_.Read("METAPAGEXX.html"),
              ExpectedMetaPage({
                  // Of each link the longest line: here Alpha's,
                  "<P><A HREF=http://www.kanu.example/>Kanu<BR></A> und Paddel f\xFCr die ganze "
                  "Familie",
                  // here Beta's.
                  Hit("http://www.boot.example/", "Boote", " am See und im Hafen"),
                  // Alpha's last hit runs into Beta's label and goes.
                  Hit("http://www.ende.example/", "Ende", " der Liste"),
              }));
}

// One engine's anchors run no script on the page of all: the hit stays, its anchor cleaned.
TEST_F(MergeResultsTest, AnchorsLoseEventAttributesAndScriptLinks) {
    Answer(1, "ALPHAPAGEX", Engine("Alpha", "", "<UL>", "</UL>"),
           "<UL>\n"
           "<LI><A HREF=\"http://www.boot.example/\" onmouseover=\"steal()\">Boot</A> eins\n"
           "<LI><A HREF=\"javascript:steal('http://evil.example/')\">Skript</A> zwei\n"
           "<LI><A HREF=\"http://www.kanu.example/\">Kanu</A> drei\n"
           "</UL>\n");
    const MergeOutcome outcome = Merge("Boot");
    ASSERT_TRUE(outcome.written);
    const std::string page = dir_.Read("METAPAGEXX.html");
    EXPECT_NE(page.find("<P><A HREF=\"http://www.boot.example/\">Boot<BR></A>"), std::string::npos)
        << page;
    // The word stands in the event attribute of the first anchor and in the script link of the
    // second, so one search covers both.
    EXPECT_EQ(page.find("steal"), std::string::npos) << page;
    EXPECT_NE(page.find("Skript"), std::string::npos) << "the hit is kept: " << page;
}

TEST_F(MergeResultsTest, NoMetaEngineGivesAnEmptyPage) {
    // Slot 40 lies behind the last contributing slot, so its hit is left out although it holds the
    // search word. An empty result is still written as a full page with a count of 0.
    Answer(40, "NEWSPAGEXX", Engine("News", "", "", ""),
           "<A HREF=\"http://n.example/\">Hit</A> text\n");
    const MergeOutcome outcome = Merge("Hit");
    EXPECT_TRUE(outcome.written);
    EXPECT_EQ(outcome.hitCount, 0u);
    EXPECT_EQ(dir_.Read("METAPAGEXX.html"), ExpectedMetaPage({}));

    // No ids at all.
    EXPECT_EQ(MergeResults(dir_.Data(), {}, "EMPTYXXXXX", "x", German()).hitCount, 0u);
    EXPECT_EQ(dir_.Read("EMPTYXXXXX.html"), ExpectedMetaPage({}));
}

TEST_F(MergeResultsTest, FindsPagesWithTheExtensionInAnyCase) {
    const std::string page = "<A HREF=\"http://found.example/\">Found</A> here\r\n";
    ASSERT_TRUE(WriteFile(dir_.File("UPPERXXXXX.HTML"), page));
    ASSERT_TRUE(WriteFile(dir_.File("MIXEDXXXXX.hTmL"), page));
    ASSERT_TRUE(WriteFile(dir_.File("wrongcasex.html"), page));  // the id itself must match exactly
    // The pages that are found hold the same link, so they merge into one hit.
    ids_[0] = "UPPERXXXXX";
    ids_[1] = "MIXEDXXXXX";
    ids_[2] = "WRONGCASEX";
    const MergeOutcome outcome = Merge("found");
    EXPECT_EQ(outcome.hitCount, 1u);
    EXPECT_EQ(dir_.Read("METAPAGEXX.html"),
              ExpectedMetaPage({Hit("http://found.example/", "Found", " here")}));
}

TEST_F(MergeResultsTest, AMetaPageThatCannotBeWrittenIsReported) {
    const std::string page = dir_.Data() + "METAPAGEXX.html";
    // A folder at the page's path makes opening it for writing fail.
    std::filesystem::create_directory(page);
    // The system's words for writing to a folder ("Ist ein Verzeichnis" in German on Linux).
    EXPECT_FALSE(File(page, FileOpen::Write).IsOpen());
    // Taken right after the failed open, before Merge does file work of its own that could replace
    // the last error.
    const std::string reason = LastFileError();
    const MergeOutcome outcome = Merge("x");
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(outcome.failure.path, page);
    EXPECT_EQ(outcome.failure.access, FileAccess::Write);
    EXPECT_EQ(outcome.failure.reason, reason);
}

}  // namespace
}  // namespace findlark
