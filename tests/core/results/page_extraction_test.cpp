/*
 * Checks how a stored raw search engine page becomes a framed result page, from file naming and
 * line clean-up to marker runs, cuts and selector hits. The first tests feed strings and line
 * lists straight to the helpers. The fixtures then write a raw page into a temporary data
 * directory, run the extraction under a fixed page id and compare the file it leaves, byte for
 * byte, with one built by ExpectedPage. The raw page has to exist under the name derived from the
 * engine's name before each extraction, and a successful run through the base fixture must consume
 * it.
 */
#include "core/results/page_extraction.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/archive/result_archive.h"
#include "core/publisher.h"
#include "support/temp_dir.h"

namespace findlark {
namespace {

// Everything above the label line. The label carries the engine name, so ExpectedPage builds it
// separately and puts it between this list and kFrameAfterLabel.
const StringList kFrameHead = {
    "<HTML>",
    "<HEAD>",
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">",
    "<META HTTP-EQUIV=\"Content-Security-Policy\" CONTENT=\"script-src 'none'\">",
    "</HEAD>",
    "<TABLE BORDER=0 CELLPADDING=3 CELLSPACING=0 WIDTH=100%>",
    "<TR>",
    "<TD ALIGN=center BGCOLOR=#ffffcc>",
};
const StringList kFrameAfterLabel = {"</TD>", "</TR>", "</TABLE>", "</CENTER>", "<P>"};

// The page bytes as they must be: frame, optional base line, the kept lines, "</HTML>".
std::string ExpectedPage(const std::string& engine, const std::string& base,
                         const StringList& kept) {
    StringList page = kFrameHead;
    // The name goes in exactly as passed, without escaping. A test whose engine name holds an
    // image tag therefore has to pass the name as it looks after image removal.
    page.push_back("<FONT FACE=arial,helvetica>ZEB-98 " + std::string(PublisherNotice) +
                   ": Suchergebnisse von  <B>" + engine + "</B></FONT>");
    page.insert(page.end(), kFrameAfterLabel.begin(), kFrameAfterLabel.end());
    if (!base.empty()) page.push_back("<base href=\"" + base + "\">");
    page.insert(page.end(), kept.begin(), kept.end());
    page.push_back("</HTML>");
    return JoinLines(page);
}

// Separators, wildcards, quotes, angle brackets, the pipe and control characters below 0x20 each
// become one underscore, while dots, spaces, 0x7F and bytes above it stay. So "../../etc/x" turns
// into the single file name ".._.._etc_x.TMP", and ".." is harmless once the suffix is attached.
// The string with a NUL needs its explicit length, because a plain literal would end at "a". The
// umlaut is written in octal because a hex escape would swallow the letters "dd" after it.
TEST(RawPageFileName, KeepsTheFileInsideTheDataDirectory) {
    const std::pair<std::string, std::string> cases[] = {
        {"Netguide", "Netguide.TMP"},
        {"Fireball (de)", "Fireball (de).TMP"},
        {"../../etc/x", ".._.._etc_x.TMP"},
        {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i.TMP"},
        {"tab\there\x1F\x7F", "tab_here_\x7F.TMP"},
        {std::string("a\0b", 3), "a_b.TMP"},
        {"S\374ddeutsche", "S\374ddeutsche.TMP"},
        {"..", "...TMP"},
        {"", ".TMP"},
    };
    for (const auto& [name, file] : cases) EXPECT_EQ(RawPageFileName(name), file) << name;
    // A separator at the end of the directory is not doubled, and a missing one is added.
    EXPECT_EQ(RawPagePath("/data/", "a/b"), "/data/a_b.TMP");
    EXPECT_EQ(RawPagePath("/data", "x"), std::string("/data") + kPathSeparator + "x.TMP");
    EXPECT_EQ(PageFilePath("/data/", "ABCDEFGHIJ"), "/data/ABCDEFGHIJ.html");
}

// Each pass removes the first image tag still in the line, in any letter case, and there are three
// passes. In the first case the fourth tag therefore survives.
TEST(RemoveImages, RemovesUpToThreeImageTagsPerLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"<img src=a.gif><IMG SRC=b.gif>text<Img x><IMG y>end", "text<IMG y>end"},
        {"x>y<IMG SRC=a.gif", "x>y"},  // a ">" only in front: the tag goes to the line's end
        {"<IMG SRC=a.gif", "<IMG SRC=a.gif"},  // no ">" at all: nothing happens
        {"a<iMg>b", "ab"},
        {"<<IMG>IMG>z", "z"},  // the second pass finds the tag the first one joined
        {"no images <B>here</B>", "no images <B>here</B>"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        StringList lines = {in};
        RemoveImages(lines);
        EXPECT_EQ(lines, StringList{out}) << in;
    }
}

// Text between tags becomes a line of its own with its spaces kept, as in " more", but pieces made
// only of blanks are dropped. A line that ends inside a tag is first joined with the next one: "<A
// HREF=" and "x>Hit" become "<A HREF=x>" and "Hit".
TEST(SplitTagsPerLine, PutsEveryTagOnALineOfItsOwn) {
    const std::pair<StringList, StringList> cases[] = {
        {{"  <A HREF=x>Hit</A> more"}, {"<A HREF=x>", "Hit", "</A>", " more"}},
        {{"<A HREF=", "x>Hit"}, {"<A HREF=x>", "Hit"}},
        {{"abc>def"}, {"abc>", "def"}},
        {{"", "   ", "\t", "a"}, {"a"}},
        // At most one line is joined, even when the result stays open; the open tag is a piece.
        {{"<A", "<B", "c>d"}, {"<A", "<B", "c>", "d"}},
        {{"x <A HREF="}, {"x ", "<A HREF="}},  // the last line joins nothing
        {{"<<>>"}, {"<", "<>", ">"}},
    };
    for (const auto& [in, out] : cases) {
        StringList lines = in;
        SplitTagsPerLine(lines);
        EXPECT_EQ(lines, out) << JoinLines(in);
    }
}

// The arguments of one extraction, with defaults that suit most cases: stripping on, no base link
// and nothing cut.
struct Extraction {
    std::string start, end;
    uint32_t top = 0, bottom = 0;
    std::string name = "Engine";
    std::string base;
    bool strip = true;
};

Extraction Cut(std::string start, std::string end, uint32_t top = 0, uint32_t bottom = 0) {
    Extraction e;
    e.start = std::move(start);
    e.end = std::move(end);
    e.top = top;
    e.bottom = bottom;
    return e;
}

// Sets markers and cuts that would drop lines if they were applied, then turns stripping off. A
// page that comes back complete proves that the switch overrides them all.
Extraction Everything(std::string name = "Engine") {
    Extraction e = Cut("START", "END", 2, 2);
    e.name = std::move(name);
    e.strip = false;
    return e;
}

class ExtractResultPageTest : public ::testing::Test {
  protected:
    // Writes the raw page, extracts it and gives the result page's bytes.
    std::string Run(const std::string& raw, const Extraction& e) {
        EXPECT_TRUE(WriteFile(dir_.File(RawPageFileName(e.name)), raw));
        const ExtractStatus status = ExtractResultPage(
            dir_.Data(), e.strip, e.name, e.base, "PAGEIDXXXX", e.start, e.end, e.top, e.bottom);
        // These checks cannot be the ASSERT kind, because a fatal assertion needs a function
        // returning void. After a failure the run goes on and the page comparison usually fails
        // too.
        EXPECT_EQ(status, ExtractStatus::Written);
        EXPECT_FALSE(dir_.Exists(RawPageFileName(e.name))) << "the raw page is deleted";
        return dir_.Read("PAGEIDXXXX.html");
    }

    test::TempDir dir_{"results"};
};

const char kRaw[] =
    "navigation\r\n"      // 1
    "START one\r\n"       // 2
    "hit a\r\n"           // 3
    "hit b END\r\n"       // 4
    "between\r\n"         // 5
    "START END same\n"    // 6
    "after\r"             // 7
    "START two\r\n"       // 8
    "hit <IMG SRC=c>c\n"  // 9
    "footer";             // 10

TEST_F(ExtractResultPageTest, StripOffKeepsEveryLineAndIgnoresMarkersAndCuts) {
    Extraction e = Everything();
    e.base = "http://e.example/";
    EXPECT_EQ(Run(kRaw, e),
              ExpectedPage("Engine", "http://e.example/",
                           {"navigation", "START one", "hit a", "hit b END", "between",
                            "START END same", "after", "START two", "hit c", "footer"}));
}

// The runs leave seven lines, which the cut cases count from. Cutting 2 and 3 removes "START one"
// and "hit a", then the last three, so the two lines left come from different runs. Cuts of seven
// or more empty the body without wrapping around, yet the frame is still written and the status
// stays Written.
TEST_F(ExtractResultPageTest, StripOnKeepsEveryMarkerRun) {
    const std::pair<Extraction, StringList> cases[] = {
        // Runs from each start line through the next end line; a line with both ends its run.
        {Cut("START", "END"),
         {"START one", "hit a", "hit b END", "START END same", "START two", "hit c", "footer"}},
        {Cut("START", ""),  // no end marker: to the end of the page
         {"START one", "hit a", "hit b END", "between", "START END same", "after", "START two",
          "hit c", "footer"}},
        {Cut("", "END"), {}},  // an empty start marker keeps nothing
        {Cut("nowhere", "END"), {}},
        {Cut("start", "END"), {}},  // markers are compared case-sensitively
        // Cuts apply to all runs together: first the top, then the bottom of what is left.
        {Cut("START", "END", 2, 3), {"hit b END", "START END same"}},
        {Cut("START", "END", 7, 0), {}},
        {Cut("START", "END", 65535, 65535), {}},
        {Cut("START", "END", 0, 7), {}},
        {Cut("START", "END", 0, 100), {}},
        {Cut("START", "END", 6, 0), {"footer"}},
    };
    for (const auto& [e, kept] : cases)
        EXPECT_EQ(Run(kRaw, e), ExpectedPage("Engine", "", kept))
            << e.start << "/" << e.end << " " << e.top << " " << e.bottom;
}

// Splitting has to come before the marker search. The second link is broken after "HREF=" and is
// joined again, and " more" falls away because it now stands between two runs as a line of its
// own.
TEST_F(ExtractResultPageTest, NetguideGetsOneTagPerLineBeforeTheMarkers) {
    const std::string raw =
        "<HTML><BODY>\r\n  <A HREF=x>Hit</A> more\r\n<A HREF=\r\ny>Two</A>\r\n</BODY>";
    Extraction e = Cut("<A HREF", "</A>");
    e.name = "Netguide";
    EXPECT_EQ(
        Run(raw, e),
        ExpectedPage("Netguide", "", {"<A HREF=x>", "Hit", "</A>", "<A HREF=y>", "Two", "</A>"}));
    // Only the exact name gets the fix-up.
    e.name = "NetGuide";
    // Without the split, the first link's line holds both markers and is kept whole as a one-line
    // run, while the second run covers the two halves of the broken link.
    EXPECT_EQ(Run(raw, e),
              ExpectedPage("NetGuide", "", {"  <A HREF=x>Hit</A> more", "<A HREF=", "y>Two</A>"}));
}

TEST_F(ExtractResultPageTest, ImagesGoEverywhereAndTheNameStaysAsGiven) {
    // A name that is no file name keeps its raw page inside the data directory and is
    // written unchanged into the label, where image removal reaches too.
    const Extraction e = Everything("A/B <img x>");
    // The raw page is stored as "A_B _img x_.TMP", but the label receives the original name and
    // then loses its image tag, leaving "A/B " with the trailing blank.
    EXPECT_EQ(Run("<P><IMG SRC=a.gif>x", e), ExpectedPage("A/B ", "", {"<P>x"}));
}

// The marker "never" does not occur in the error text, and cuts of five would remove both of its
// lines. The expected page holds both, so the error path must bypass markers and cuts although
// stripping is on.
TEST_F(ExtractResultPageTest, ATransferErrorIsKeptWhole) {
    EngineDefinition engine;
    engine.Name = "Engine";
    engine.BaseHref = "http://e.example/";
    engine.StartMarker = "never";
    engine.TopCut = 5;
    engine.BottomCut = 5;
    ASSERT_TRUE(SaveStringList(RawPagePath(dir_.Data(), engine.Name),
                               TransferErrorLines("Zeit\374berschreitung")));
    EXPECT_EQ(ExtractErrorPage(dir_.Data(), true, engine, "ERRPAGEXXX"), ExtractStatus::Written);
    EXPECT_EQ(dir_.Read("ERRPAGEXXX.html"),
              ExpectedPage("Engine", "http://e.example/",
                           {"<P><H2>Fehler bei Daten\374betragung:</H2>",
                            "<P><H2>Zeit\374berschreitung</H2>"}));

    // The engine's own markers after an answer.
    ASSERT_TRUE(WriteFile(RawPagePath(dir_.Data(), engine.Name), "a\nnever\nb\nc\n"));
    engine.TopCut = 1;
    engine.BottomCut = 1;
    EXPECT_EQ(ExtractResultPage(dir_.Data(), true, engine, "OKPAGEXXXX"), ExtractStatus::Written);
    EXPECT_EQ(dir_.Read("OKPAGEXXXX.html"), ExpectedPage("Engine", "http://e.example/", {"b"}));
}

// A page whose first byte is NUL counts as empty, whatever follows it; the length 16 makes the
// literal keep the bytes behind the NUL. Emptiness is judged on the page before markers apply: a
// page with text but no matching marker is still written, as an empty frame.
TEST_F(ExtractResultPageTest, AnEmptyRawPageWritesNothingAndStays) {
    for (const std::string& raw : {std::string(), std::string("\0after the NUL\r\n", 16)}) {
        ASSERT_TRUE(WriteFile(dir_.File("Engine.TMP"), raw));
        EXPECT_EQ(ExtractResultPage(dir_.Data(), false, "Engine", "", "EMPTYXXXXX", "", "", 0, 0),
                  ExtractStatus::EmptyRawPage);
        EXPECT_TRUE(dir_.Exists("Engine.TMP"));
        EXPECT_FALSE(dir_.Exists("EMPTYXXXXX.html"));
    }
    // Blank lines that the fix-up removes leave an empty page too.
    ASSERT_TRUE(WriteFile(dir_.File("Netguide.TMP"), "  \r\n\t\r\n"));
    EXPECT_EQ(ExtractResultPage(dir_.Data(), false, "Netguide", "", "EMPTYXXXXX", "", "", 0, 0),
              ExtractStatus::EmptyRawPage);
}

TEST_F(ExtractResultPageTest, FileErrorsLeaveTheRawPage) {
    EXPECT_EQ(ExtractResultPage(dir_.Data(), true, "Missing", "", "PAGEXXXXXX", "", "", 0, 0),
              ExtractStatus::RawPageUnreadable);
    ASSERT_TRUE(WriteFile(dir_.File("Engine.TMP"), "line\r\n"));
    // A directory already holding the result page's name makes opening that file for writing fail.
    // The raw page must survive this, so it may be deleted only once the result is written.
    std::filesystem::create_directory(dir_.File("BLOCKEDXXX.html"));
    EXPECT_EQ(ExtractResultPage(dir_.Data(), true, "Engine", "", "BLOCKEDXXX", "", "", 0, 0),
              ExtractStatus::ResultPageUnwritable);
    EXPECT_TRUE(dir_.Exists("Engine.TMP"));
}

TEST_F(ExtractResultPageTest, AnExistingResultPageIsReplaced) {
    // The old content is long, so a write that did not truncate the file would leave a tail of x
    // bytes and fail the comparison.
    ASSERT_TRUE(WriteFile(dir_.File("PAGEIDXXXX.html"), std::string(10000, 'x')));
    EXPECT_EQ(Run("only\r\n", Everything()), ExpectedPage("Engine", "", {"only"}));
}

// Adds extraction driven by selectors to the base fixture and shares its temporary directory.
// Extract rewrites the raw page on every call and returns the page's bytes, so calls can follow
// each other under the same page id.
class SelectorBlockTest : public ExtractResultPageTest {
  protected:
    // Extracts `raw` for `engine` as the driver does after an answer from `address`.
    std::string Extract(const EngineDefinition& engine, const std::string& raw, bool strip = true,
                        const std::string& address = "https://e.example/search?q=haus") {
        EXPECT_TRUE(WriteFile(RawPagePath(dir_.Data(), engine.Name), raw));
        EXPECT_EQ(ExtractResultPage(dir_.Data(), strip, engine, "SELPAGEXXX", "", nullptr, false,
                                    address),
                  ExtractStatus::Written);
        return dir_.Read("SELPAGEXXX.html");
    }
    // An empty results expression switches selector extraction off, even when the snippet
    // expression is set.
    static EngineDefinition Engine(std::string results, std::string snippet = "p") {
        EngineDefinition e;
        e.Name = "Heute";
        e.Options.Selectors.Results = std::move(results);
        e.Options.Selectors.Snippet = std::move(snippet);
        return e;
    }
};

// Four page lines, since the second and third literals join into one. The navigation and pager
// links lie outside the "r" blocks and must not become hits, and the third block has no paragraph.
const char kToday[] =
    "<nav><a href=\"/\">Start</a></nav>\r\n"
    "<div class=r><a href=\"/a\">A</a><p>eins</p></div><div class=r><a href=\"//b.example/\">B</a>"
    "<p>zwei</p><a href=\"/info\">Info</a></div>\r\n"
    "<!-- more -->\r\n"
    "<div class=r><a href=\"c\">C</a></div><div class=pager><a href=\"?p=2\">2</a></div>\r\n";

// Each hit uses the first link in its block, so "/info" is ignored, and a block without a snippet
// ends after the link. Addresses resolve against the page's address: "/a" from the host,
// "//b.example/" with only the scheme taken over, and "c" beside "/search". Unlike extraction by
// markers alone, an empty start marker here keeps the whole page.
TEST_F(SelectorBlockTest, WritesOneHitLinePerResult) {
    const EngineDefinition engine = Engine("//div[@class='r']");
    EXPECT_EQ(Extract(engine, kToday),
              ExpectedPage("Heute", "",
                           {"<P><A HREF=\"https://e.example/a\">A<BR></A>eins",
                            "<P><A HREF=\"https://b.example/\">B<BR></A>zwei",
                            "<P><A HREF=\"https://e.example/c\">C<BR></A>"}));
    // Given markers and cuts narrow the page first; with Strip off they do not.
    EngineDefinition narrowed = engine;
    narrowed.StartMarker = "<!-- more -->";
    EXPECT_EQ(Extract(narrowed, kToday),
              ExpectedPage("Heute", "", {"<P><A HREF=\"https://e.example/c\">C<BR></A>"}));
    narrowed.StartMarker.clear();
    // Cutting two lines from the bottom removes the comment line and the line with the third
    // block, so two hits remain.
    narrowed.BottomCut = 2;
    EXPECT_EQ(Extract(narrowed, kToday),
              ExpectedPage("Heute", "",
                           {"<P><A HREF=\"https://e.example/a\">A<BR></A>eins",
                            "<P><A HREF=\"https://b.example/\">B<BR></A>zwei"}));
    EXPECT_EQ(Extract(narrowed, kToday, false), Extract(engine, kToday));
    // The block's base link stands for the site, wherever the page came from.
    EngineDefinition based = engine;
    // The base replaces the local address for resolving and also appears as the base line. Its
    // path matters only for relative links: "c" lands under "/de/", while "/a" starts at the
    // site's root.
    based.BaseHref = "https://www.site.example/de/";
    EXPECT_EQ(Extract(based, kToday, true, "http://127.0.0.1:8080/x"),
              ExpectedPage("Heute", "https://www.site.example/de/",
                           {"<P><A HREF=\"https://www.site.example/a\">A<BR></A>eins",
                            "<P><A HREF=\"https://b.example/\">B<BR></A>zwei",
                            "<P><A HREF=\"https://www.site.example/de/c\">C<BR></A>"}));
}

// The four expressions are malformed, yield a number, select attributes instead of elements, or
// match nothing. Each still gives a written page with an empty frame, and the raw lines are not
// used as a fallback.
TEST_F(SelectorBlockTest, BadSelectorsGiveAnEmptyPage) {
    for (const char* results : {"//div[", "count(//div)", "//div/@class", "//ol"})
        EXPECT_EQ(Extract(Engine(results), kToday), ExpectedPage("Heute", "", {})) << results;
}

TEST_F(SelectorBlockTest, ABlockWithoutSelectorsKeepsItsPageByteForByte) {
    // Options of other kinds, or expressions for parts of a result without the results
    // expression, leave the page as lines cut by the markers.
    EngineDefinition engine = Engine("", ".//p");
    engine.Options.Charset = "windows-1252";
    engine.Options.Query = QueryEncoding::Form;
    engine.Options.Selectors.Link = ".//a/@href";
    engine.StartMarker = "<div";
    engine.EndMarker = "pager";
    // The first line has no "<div", so the run starts at index 1, and "pager" ends it at index 3.
    // The lines must come through with their tags unchanged.
    const StringList lines = SplitLines(kToday);
    EXPECT_EQ(Extract(engine, kToday), ExpectedPage("Heute", "", {lines[1], lines[2], lines[3]}));
}

}  // namespace
}  // namespace findlark
