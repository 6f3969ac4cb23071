/*
 * Runs pages and XPath selectors through SelectResults and follows what it returns up to the
 * merge. One table gives pages with the link, title and snippet expected of each result; a second
 * gives selectors that cannot work, with the German reason from SelectResults beside what
 * CheckSelectors says without a page. The hit line tests fix the form of a line, then carry such
 * lines through PageHits, SortUnique and RemoveDuplicateLinks. The last test feeds oversized pages
 * and expects a note on where reading stopped, plus the results that came before.
 */
#include "core/results/selector_extraction.h"

#include <gtest/gtest.h>

#include "core/results/meta_merge.h"
#include "core/results/page_extraction.h"

namespace findlark {
namespace {

// Texts are single-byte as the program stores them (\xFC for ü, \x80 for the euro sign). Markup
// characters stay as entities, because HitLine puts these strings into HTML unchanged: "&amp;" in
// the page is still "&amp;" here. A character without a byte of its own becomes a numeric entity,
// as the arrow does with &#8594;.
struct Expected {
    std::string link, title, snippet;
};

// The results stand in page order, since the test compares them index by index. A block that
// matches r but has no usable link still needs an entry, with an empty link.
struct PageCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must not repeat within the table.
    const char* name;
    std::string page;
    ResultSelectors selectors;
    std::vector<Expected> results;
};

// The order is results, link, title, snippet. What is left out stays empty, and the cases below
// show the effect: without l and t the first anchor of the block gives address and text, without s
// the snippet is empty.
ResultSelectors Selectors(std::string r, std::string l = {}, std::string t = {},
                          std::string s = {}) {
    return {std::move(r), std::move(l), std::move(t), std::move(s)};
}

// Relative links are resolved against this address. "/wiki/Haus" keeps only scheme and host,
// "treffer/4" replaces the last path part "search", and a link starting with "//" takes over just
// the https.
const std::string kAddress = "https://www.example.org/search?q=haus";

// Pages built like today's result pages: several anchors per result, breadcrumbs, pager and
// navigation beside the results, everything on one line.
const PageCase kPages[] = {
    {"RedirectNoteSectionLinkAndThumbnail",
     "<ul class=\"mw-search-results\"><li class=\"mw-search-result\"><a href=\"/wiki/"
     "Hauptbahnhof\"><img src=\"t.png\"></a><div class=\"mw-search-result-heading\"><a "
     "href=\"/wiki/Hauptbahnhof\">Hauptbahnhof</a> (Weitergeleitet von <a "
     "href=\"/wiki/Hbf\">Hbf</a>) <span>(Abschnitt <a "
     "href=\"/wiki/Hauptbahnhof#Geschichte\">Geschichte</a>)</span></div><div "
     "class=\"searchresult\">Ein <span class=\"searchmatch\">Hauptbahnhof</span> ist "
     "der wichtigste Bahnhof einer Stadt.</div></li><li class=\"mw-search-result\"><div "
     "class=\"mw-search-result-heading\"><a href=\"/wiki/Bahnhof\">Bahnhof</a></div><div "
     "class=\"searchresult\">Ein Bahnhof ist eine Anlage.</div></li></ul>",
     Selectors("//li[@class='mw-search-result']",
               ".//div[@class='mw-search-result-heading']/a/@href",
               ".//div[@class='mw-search-result-heading']/a", ".//div[@class='searchresult']"),
     {{"https://www.example.org/wiki/Hauptbahnhof", "Hauptbahnhof",
       "Ein Hauptbahnhof ist der wichtigste Bahnhof einer Stadt."},
      {"https://www.example.org/wiki/Bahnhof", "Bahnhof", "Ein Bahnhof ist eine Anlage."}}},
    {"BreadcrumbBeforeTitleAnchor",
     "<ul class=\"results-standard\"><li><a class=\"ob\" href=\"https://www.bahnhof.de/"
     "info\"><p class=\"i\">www.bahnhof.de &#8250; bahnhof-de &#8250; info</p></a><h2><a "
     "class=\"title\" href=\"https://www.bahnhof.de/info\">Informationen f&uuml;r "
     "Reisende</a></h2><p class=\"s\">Alles &uuml;ber Ihren Bahnhof.</p></li></ul>",
     Selectors("//ul[@class='results-standard']/li", ".//h2/a/@href", ".//h2/a",
               ".//p[@class='s']"),
     {{"https://www.bahnhof.de/info", "Informationen f\xFCr Reisende",
       "Alles \xFC"
       "ber Ihren Bahnhof."}}},
    {"ResultsPagerAndNavigationOnOneLine",
     "<nav><a href=\"/\">Start</a> <a href=\"/hilfe\">Hilfe</a></nav><div class=\"r\"><a "
     "href=\"https://a.example/\">Erster</a><p>Eins</p><a href=\"/info?u=a\">Info</a></div><div "
     "class=\"r\"><a href=\"https://b.example/\">Zweiter</a><p>Zwei</p></div><div "
     "class=\"pager\"><a href=\"?q=haus&amp;p=2\">2</a> <a href=\"?q=haus&amp;p=3\">n&auml;chste "
     "Seite</a></div>",
     Selectors("//div[@class='r']", "", "", "p"),
     {{"https://a.example/", "Erster", "Eins"}, {"https://b.example/", "Zweiter", "Zwei"}}},
    {"RelativeProtocolRelativeAndAbsoluteLinks",
     "<div class=r><a href=\"/wiki/Haus\">a</a></div><div class=r><a "
     "href=\"//cdn.example.net/x\">b</a></div><div class=r><a href=\"http://c.example/"
     "y?a=1&amp;b=2\">c</a></div><div class=r><a href=\"  treffer/4 \n\">d</a></div><div "
     "class=r><a href=\"/pfad mit \xFC\">e</a></div><div class=r><a "
     "href=\"javascript:alert(1)\">f</a></div><div class=r><a href=\"mailto:x@y\">g</a></div><div "
     "class=r><a href=\"http\x1A//x\">h</a></div>",
     Selectors("//div[@class='r']"),
     {{"https://www.example.org/wiki/Haus", "a", ""},
      {"https://cdn.example.net/x", "b", ""},
      {"http://c.example/y?a=1&amp;b=2", "c", ""},
      {"https://www.example.org/treffer/4", "d", ""},
      {"https://www.example.org/pfad%20mit%20%C3%BC", "e", ""},
      {"", "f", ""},
      {"", "g", ""},
      {"https://www.example.org/http%1A//x", "h", ""}}},
    {"TheBaseElementOfThePage",
     "<head><base href=\"/v2/\"></head><div class=r><a href=\"a\">A</a></div>",
     Selectors("//div[@class='r']"),
     {{"https://www.example.org/v2/a", "A", ""}}},
    {"EntitiesAndWhatABrowserShows",
     "<div class=r><a href=\"/k\">K&auml;se &amp; <b>Brot</b>&nbsp;&rarr; &#8364;5 &lt;neu&gt; "
     "&quot;gut&quot;</a><div class=s>Zeile&nbsp;eins<br>zwei<p>drei</p>vier <script>var "
     "x = '<b>';</script><style>.a{}</style>  f&uuml;nf\t\n sechs</div></div>",
     Selectors("//div[@class='r']", "", "", "div[@class='s']"),
     {{"https://www.example.org/k",
       "K\xE4se &amp; Brot &#8594; \x80"
       "5 &lt;neu&gt; &quot;gut&quot;",
       "Zeile eins zwei drei vier f\xFCnf sechs"}}},
    {"MissingTitleOrSnippet",
     "<div class=r><a href=\"/ohne-titel\"></a><span class=s>Text</span></div><div class=r><a "
     "href=\"/ohne-text\">Titel</a></div><div class=r><span>kein Link</span></div>",
     Selectors("//div[@class='r']", "", "", ".//span[@class='s']"),
     {{"https://www.example.org/ohne-titel", "", "Text"},
      {"https://www.example.org/ohne-text", "Titel", ""},
      {"", "", ""}}},
    {"StringExpressionsAndSeveralSnippetNodes",
     "<div class=r data-u=\"/x\"><h3>Titel</h3><p>eins</p><p>zwei</p></div>",
     Selectors("//div[@class='r']", "string(@data-u)", "concat('~', h3)", "p"),
     {{"https://www.example.org/x", "~Titel", "eins zwei"}}},
    {"PageDeclaringAnotherCharsetIsReadAsGiven",
     "<meta charset=\"utf-8\"><div class=r><a href=\"/m\">M\xFCller</a></div>",
     Selectors("//div[@class='r']"),
     {{"https://www.example.org/m", "M\xFCller", ""}}},
};

// One test per entry of kPages, so a broken page shape is reported under its own name.
class SelectorPages : public testing::TestWithParam<PageCase> {};

TEST_P(SelectorPages, GiveEachResultWithItsLinkTitleAndSnippet) {
    const PageCase& c = GetParam();
    const SelectorOutcome out = SelectResults(c.page, kAddress, c.selectors);
    // Both must be empty: error tells that a selector failed, note that the page was not read to
    // its end. A page can have a note and still give results, as the bounds test at the end shows.
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.note, "");
    // Results without a usable link count too: the page with eight links, two of them javascript:
    // and mailto:, is expected to give eight.
    EXPECT_EQ(out.found, c.results.size());
    // Stops the test here on a mismatch, because the loop indexes both lists by the expected size.
    ASSERT_EQ(out.results.size(), c.results.size());
    for (size_t i = 0; i < c.results.size(); ++i) {
        EXPECT_EQ(out.results[i].Link, c.results[i].link) << i;
        EXPECT_EQ(out.results[i].Title, c.results[i].title) << i;
        EXPECT_EQ(out.results[i].Snippet, c.results[i].snippet) << i;
    }
}

// Without this function the tests would be numbered, and a new entry in the middle of the table
// would shift the numbers after it.
INSTANTIATE_TEST_SUITE_P(TodaysShapes, SelectorPages, testing::ValuesIn(kPages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HitLine, HasTheMergesFormAndKeepsLeadingNumbers) {
    // The title and its <BR> stand inside the anchor, and the snippet follows "</A>" without a
    // space.
    EXPECT_EQ(HitLine({"https://a.example/", "Titel", "Text"}),
              "<P><A HREF=\"https://a.example/\">Titel<BR></A>Text");
    // An empty title is replaced by the link itself, so there is still something to click on.
    EXPECT_EQ(HitLine({"https://a.example/?a=1&amp;b", "", ""}),
              "<P><A HREF=\"https://a.example/?a=1&amp;b\">https://a.example/?a=1&amp;b<BR></A>");
    // A leading digit from 1 to 9 is written as its character code: "1" becomes &#49; and "5"
    // becomes &#53;. A browser shows the same text, but the line no longer has a bare number at
    // that place, which the merge would take away.
    EXPECT_EQ(HitLine({"https://a.example/", "1. FC K\xF6ln", "50% mehr"}),
              "<P><A HREF=\"https://a.example/\">&#49;. FC K\xF6ln<BR></A>&#53;0% mehr");
    // A leading zero stays as it is, while a leading percent sign becomes &#37;.
    EXPECT_EQ(HitLine({"https://a.example/", "0 Uhr", "%-Rechnung"}),
              "<P><A HREF=\"https://a.example/\">0 Uhr<BR></A>&#37;-Rechnung");
    // Without a link there is no line at all, whatever title and text say.
    EXPECT_EQ(HitLine({"", "Titel", "Text"}), "");
}

// The hit lines of a page, framed as an engine result page, through the merge's own steps.
StringList MergedHits(const SelectorOutcome& out) {
    // With no lines given and both cuts at 0, this yields only the frame of a result page. The hit
    // lines then go in before its last line, so the frame must have at least one.
    StringList page = BuildResultPage({}, false, "Engine", "", "", "", 0, 0);
    const StringList lines = HitLines(out);
    page.insert(page.end() - 1, lines.begin(), lines.end());
    StringList hits = PageHits(page, LoadJunkList());
    // Sorting comes before the removal of repeated links: lines with the same link begin alike and
    // so come to stand side by side.
    SortUnique(hits);
    RemoveDuplicateLinks(hits);
    return hits;
}

TEST(HitLines, AreOneHitEachForTheMerge) {
    // Two results with the same link stay one, a result without a snippet gets the merge's
    // note, rank numbers and percentages at the front of texts survive, and the pager and
    // navigation around the results give nothing.
    const std::string page =
        "<nav><a href=\"/\">Start</a></nav><div class=r><a href=\"/a\">1. FC K&ouml;ln</a><p>50% "
        "der Fans</p><a href=\"/cache/a\">Cache</a></div><div class=r><a href=\"/b\">Ohne "
        "Text</a></div><div class=r><a href=\"/a\">1. FC K&ouml;ln</a><p>Noch einmal, "
        "l&auml;nger</p></div><div class=pager><a href=\"?p=2\">Weiter</a></div>";
    // Three blocks match, and the pager does not, since its class is another. The "Cache" anchor
    // plays no part either: without a link selector only the first anchor of a block counts.
    const StringList hits =
        MergedHits(SelectResults(page, kAddress, Selectors("//div[@class='r']", "", "", "p")));
    // Of the two results for /a, the line with "Noch einmal, länger" stays and the one beginning
    // with "50%" goes. A change to the sorting or to the choice between repeated links shows up
    // here.
    const StringList want = {
        "<P><A HREF=\"https://www.example.org/a\">&#49;. FC K\xF6ln<BR></A>Noch einmal, l\xE4nger",
        "<P><A HREF=\"https://www.example.org/b\">Ohne Text<BR></A>Keine Beschreibung verf\xFCgbar",
    };
    EXPECT_EQ(hits, want);
}

// The two reasons differ where only a page can reveal the fault: an unknown function, an
// expression that finds nothing and one that gives attributes all pass CheckSelectors. Bad syntax,
// and expressions that can only give a text, a number or a truth value, are told by both. An
// absent r is told only with a page.
struct ErrorCase {
    const char* name;
    ResultSelectors selectors;
    std::string onPage;  // the reason on the page below
    std::string check;   // what CheckSelectors says without a page
};

const ErrorCase kErrors[] = {
    {"ResultsDoNotCompile", Selectors("//li[@class="),
     "r= ist kein g\xFCltiger XPath-Ausdruck (Ausdruck fehlerhaft): //li[@class=",
     "r= ist kein g\xFCltiger XPath-Ausdruck (Ausdruck fehlerhaft): //li[@class="},
    {"SnippetDoesNotCompile", Selectors("//li", "", "", "p["),
     "s= ist kein g\xFCltiger XPath-Ausdruck (Ausdruck fehlerhaft): p[",
     "s= ist kein g\xFCltiger XPath-Ausdruck (Ausdruck fehlerhaft): p["},
    {"UnknownFunction", Selectors("//li[nosuch()]"),
     "r= lie\xDF sich nicht auswerten (unbekannte Funktion): //li[nosuch()]", ""},
    {"ResultsFindNothing", Selectors("//ol/li"), "r= fand nichts: //ol/li", ""},
    {"ResultsAreAttributes", Selectors("//li/@class"),
     "r= liefert andere Knoten als Elemente: //li/@class", ""},
    {"ResultsAreAText", Selectors("string(//li)"), "r= liefert Text statt Elementen: string(//li)",
     "r= liefert Text statt Elementen: string(//li)"},
    {"ResultsAreANumber", Selectors("count(//li)"),
     "r= liefert weder Knoten noch Text: count(//li)",
     "r= liefert weder Knoten noch Text: count(//li)"},
    {"LinkIsATruthValue", Selectors("//li", "boolean(a)"),
     "l= liefert weder Knoten noch Text: boolean(a)",
     "l= liefert weder Knoten noch Text: boolean(a)"},
    {"NoResultsExpression", Selectors("", ".//a/@href"), "r= fehlt", ""},
};

class SelectorErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(SelectorErrors, AreClearReasons) {
    const ErrorCase& c = GetParam();
    const SelectorOutcome out =
        SelectResults("<ul><li class=x><a href=/a>A</a></li></ul>", kAddress, c.selectors);
    EXPECT_EQ(out.error, c.onPage);
    // An error leaves no partial results, even where r itself would have matched.
    EXPECT_TRUE(out.results.empty());
    EXPECT_EQ(CheckSelectors(c.selectors), c.check);
}

INSTANTIATE_TEST_SUITE_P(BadSelectors, SelectorErrors, testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// Hostile pages end within the parser's bounds and still give what stands before the attack.
TEST(HostilePages, StayWithinTheParsersBounds) {
    // Put in front of each oversized page; its title "Vorher" shows that what came before the cut
    // survived.
    const std::string result = "<div class=r><a href=\"/ok\">Vorher</a></div>";
    std::string attributes = "<div";
    // Adds attributes until the tag exceeds 2 << 20 = 2,097,152 bytes. Each has a name of its own,
    // because HTML parsing keeps only the first of several attributes with the same name.
    for (int i = 0; attributes.size() < (2 << 20); ++i)
        attributes += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    // The class that would make this div a result stands after all the other attributes. "Danach"
    // would appear as a second result if the tag were read.
    attributes += " class=r><a href=\"/danach\">Danach</a></div>";
    std::string deep;
    // 100,000 rounds of two elements leave 200,000 open inside one another.
    for (int i = 0; i < 100000; ++i) deep += "<div><span>";
    std::string wide;
    // These elements alone reach the limit, and the nodes of the leading result come on top, so
    // reading ends before the result appended behind them.
    for (size_t i = 0; i < kSelectorNodeLimit; ++i) wide += "<br>";
    // Each entity repeats the one before it several times, ten letters in a, eighty in b, so the
    // text multiplies with every level. The last one names a file on the machine.
    const std::string laughs =
        "<!DOCTYPE html [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
        "<p>&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;</p><!ENTITY x SYSTEM "
        "\"file:///etc/passwd\"><p>&x;</p>";
    const ResultSelectors s = Selectors("//div[@class='r']");

    const SelectorOutcome many = SelectResults(result + attributes, kAddress, s);
    // The page ends before the tag.
    EXPECT_EQ(many.note, "Seite vor einem Tag mit mehr als 256 Attributen nicht weiter gelesen");
    // Exactly one: the div with the many attributes must not have become a result.
    ASSERT_EQ(many.results.size(), 1u);
    EXPECT_EQ(many.results[0].Title, "Vorher");

    const SelectorOutcome nested = SelectResults(result + deep, kAddress, s);
    EXPECT_EQ(nested.note, "Seite nach zu tiefer Verschachtelung nicht weiter gelesen");
    ASSERT_GE(nested.results.size(), 1u);
    EXPECT_EQ(nested.results[0].Title, "Vorher");

    const SelectorOutcome cut = SelectResults(result + wide + result, kAddress, s);
    EXPECT_EQ(cut.note, "Seite nach 200000 Knoten nicht weiter gelesen");
    // The same result stands at both ends of the page, so a count of 1 proves that the second was
    // not reached.
    ASSERT_EQ(cut.results.size(), 1u);

    // The paragraph is never closed and holds 11 << 20 = 11,534,336 bytes of text in one piece.
    const SelectorOutcome text =
        SelectResults(result + "<p>" + std::string(11 << 20, 'x'), kAddress, s);
    EXPECT_EQ(text.note, "Seite nach einem zu langen Text nicht weiter gelesen");
    ASSERT_EQ(text.results.size(), 1u);

    const SelectorOutcome entities = SelectResults(result + laughs, kAddress, s);
    ASSERT_EQ(entities.results.size(), 1u);
    const SelectorOutcome all = SelectResults(result + laughs, kAddress, Selectors("//p"));
    for (const SelectedResult& r : all.results) EXPECT_EQ(r.Link.find("root:"), std::string::npos);
}

}  // namespace
}  // namespace findlark
