/*
 * Tests functions that clean result pages and turn them into hits: SplitTags cuts lines into
 * tokens, KeepAnchorsAndText drops other tags, BuildHits joins tokens into hits without junk, and
 * SortUnique and RemoveDuplicateLinks order and thin the list, the latter by LinkKey after
 * CompleteHit. These lists are changed in place, so the tests work on copies or compare the list
 * afterwards. For several functions a plain step-by-step form is written out here and compared
 * with the real one on random input from fixed seeds. Such a form defines the expected result, so
 * a wanted change in behaviour has to be made in both.
 */
#include "core/results/html_stuff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "core/publisher.h"
#include "core/results/pattern_set.h"
#include "core/text/text.h"
#include "support/results.h"

namespace findlark {
namespace {

using test::German;
using test::Hit;

TEST(JunkList, Holds103RowsWithThePageLabel) {
    const StringList& rows = BuiltInJunkRows();
    EXPECT_EQ(rows.size(), 103u);
    EXPECT_EQ(LoadJunkList().Rows(), rows);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "ZEB-98 " + std::string(PublisherNotice)), 1);
    EXPECT_EQ(PageLabelText(), "ZEB-98 " + std::string(PublisherNotice));
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                            [](const std::string& r) { return Contains(r, "\""); }),
              3);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                            [](const std::string& r) { return BeginsWith(r, "http://"); }),
              38);
    // The octal form "\344" is used where a letter such as "c" follows, since a hex escape would
    // take it as another digit.
    for (const char* row :
         {"#NEWSEARCH", "Die n\344chsten 20 Treffer", "F\xFCr bessere",
          "TARGET=\"preview\"><BR></A>", "ZumSuchbegriff", "zu verwenden: +apple pie"})
        EXPECT_EQ(std::count(rows.begin(), rows.end(), row), 1) << row;
    std::set<std::string> distinct(rows.begin(), rows.end());
    EXPECT_EQ(distinct.size(), rows.size());
}

TEST(IsJunkHit, NeedsAnAbsoluteLinkAndNoPattern) {
    const JunkList junk = LoadJunkList();
    const std::pair<std::string, bool> cases[] = {
        {Hit("http://found.example/page.html", "Found", " a page"), false},
        {Hit("x.html", "Relative", " no base"), true},
        {"<P><A HREF=\"hTtP://found.example/\">lower-case scheme<BR></A>", false},
        {Hit("https://found.example/page.html", "Found", " over TLS"), false},
        {"<P><A HREF=\"HttpS://found.example/\">mixed case<BR></A>", false},
        {Hit("httpx://found.example/", "Other", " scheme"), true},
        {Hit("https://found.example/", "Power Search", ""), true},
        {Hit("http://found.example/", "Power Search", ""), true},
        {Hit("http://found.example/", "POWER search", ""), true},
        {Hit("http://www.ALTAVISTA.com/help", "Help", ""), true},
        {Hit("http://found.example/", "x", " Die n\344chsten 20 Treffer"), true},
        {Hit("http://found.example/", "x", " DIE N\304CHSTEN 20 TREFFER"),
         false},  // only a-z are upper-cased
        {"ZEB-98 " + std::string(PublisherNotice) + ": Suchergebnisse von  Engine" +
             Hit("http://f.example/", "", ""),
         true},
        {"<P><a href=\"seek.alpha.go?q=http://x\">T<BR></A>", true},
        {"  http://found.example/  ", false},
        {"", true},
    };
    for (const auto& [hit, isJunk] : cases) EXPECT_EQ(IsJunkHit(hit, junk), isJunk) << hit;
}

TEST(PatternSet, AgreesWithASearchPerPattern) {
    std::mt19937 rng(7);
    const std::string alphabet = "abAB<>\"/ \xE4\xC4";
    // Lengths run from 0 to maxLen, so empty patterns come up; they must match nothing, hence the
    // test for empty in the expected value. The two umlaut bytes in the alphabet check that they
    // are not treated as one letter.
    auto random = [&](size_t maxLen) {
        std::string s(rng() % (maxLen + 1), ' ');
        for (char& c : s) c = alphabet[rng() % alphabet.size()];
        return s;
    };
    for (int round = 0; round < 200; ++round) {
        StringList patterns;
        for (int k = rng() % 6; k >= 0; --k) patterns.push_back(random(4));
        const PatternSet set(patterns);
        for (int t = 0; t < 50; ++t) {
            const std::string text = random(20);
            const std::string upper = UpperAscii(text);
            const bool expected = std::any_of(
                patterns.begin(), patterns.end(),
                [&](const std::string& p) { return !p.empty() && Contains(upper, UpperAscii(p)); });
            ASSERT_EQ(set.FoundIn(text), expected) << text;
        }
    }
}

// Long texts are walked in parts side by side: a pattern found across the cut between two
// parts counts as well, and so does one that a walk only reaches after its own part.
TEST(PatternSet, FindsPatternsAnywhereInLongTexts) {
    std::mt19937 rng(11);
    const std::string alphabet = "abAB";
    auto random = [&](size_t minLen, size_t maxLen) {
        std::string s(minLen + rng() % (maxLen - minLen + 1), ' ');
        for (char& c : s) c = alphabet[rng() % alphabet.size()];
        return s;
    };
    for (int round = 0; round < 300; ++round) {
        StringList patterns;
        for (int k = rng() % 3; k >= 0; --k) patterns.push_back(random(6, 40));
        const PatternSet set(patterns);
        for (int t = 0; t < 20; ++t) {
            std::string text = random(64, 300);
            if (rng() % 2) {
                const std::string& p = patterns[rng() % patterns.size()];
                // Plants a pattern in capitals over a stretch of equal length, which gives long
                // patterns a match that chance alone would hardly bring. Patterns have at most 40
                // characters and texts at least 64, so the divisor is never zero.
                text.replace(rng() % (text.size() - p.size()), p.size(), UpperAscii(p));
            }
            const std::string upper = UpperAscii(text);
            const bool expected =
                std::any_of(patterns.begin(), patterns.end(),
                            [&](const std::string& p) { return Contains(upper, UpperAscii(p)); });
            ASSERT_EQ(set.FoundIn(text), expected) << text;
        }
    }
}

// An attribute goes, with the blank before it, when its name begins with "on" and has more
// letters; a bare "on" stays. A link goes when its scheme is javascript, vbscript or data,
// whatever the case, also behind a blank, with a tab inside or written with references:
// "&#106;avascript" is read as "javascript". Other attributes, quoted values with ">" in them and
// text outside tags stay as they are.
TEST(WithoutScript, DropsEventAttributesAndScriptLinksAndKeepsTheRest) {
    const std::pair<const char*, const char*> cases[] = {
        {"<P><A HREF=\"http://x/\">T<BR></A> d", "<P><A HREF=\"http://x/\">T<BR></A> d"},
        {"<P><A HREF=\"http://x/\" onmouseover=\"a()\">T<BR></A>",
         "<P><A HREF=\"http://x/\">T<BR></A>"},
        {"<P><A OnClick='a()' HREF=http://x/ ONLOAD=b>T", "<P><A HREF=http://x/>T"},
        {"<P><A HREF=\"javascript:a()\">T<BR></A> d", "<P><A>T<BR></A> d"},
        {"<A HREF=\" JaVaScRiPt:a()\">", "<A>"},
        {"<A HREF=\"java\tscript:a()\">", "<A>"},
        {"<A HREF=\"&#106;avascript:a()\">", "<A>"},
        {"<A HREF=\"&#x6A;avascript&colon;a()\">", "<A>"},
        {"<A HREF=\"vbscript:msgbox\">", "<A>"},
        {"<A HREF=\"data:text/html,<script>a()</script>\">", "<A>"},
        {"<A HREF='http://x/' title=\"a>b\" onclick=\"c\">", "<A HREF='http://x/' title=\"a>b\">"},
        {"<A HREF=\"http://x/\">javascript: onclick=a()</A>",
         "<A HREF=\"http://x/\">javascript: onclick=a()</A>"},
        {"<A HREF=\"http://x/?q=data:1\" on=\"x\">", "<A HREF=\"http://x/?q=data:1\" on=\"x\">"},
        {"<IMG SRC=\"x.gif\" onerror=\"a()\"> 3 < 4", "<IMG SRC=\"x.gif\"> 3 < 4"},
    };
    for (const auto& [hit, cleaned] : cases) EXPECT_EQ(WithoutScript(hit), cleaned) << hit;
}

TEST(CountChar, CountsOneCharacter) {
    EXPECT_EQ(CountChar("<a<b>>c<", '<'), 3u);
    EXPECT_EQ(CountChar("", '<'), 0u);
    EXPECT_EQ(CountChar(std::string("\0x\0", 3), '\0'), 2u);
}

// Blanks at the start of a line go, and lines left empty give no token. A line with more "<" than
// ">" takes on the next one, once: "<A" and "<B" become "<A<B", cut into "<A" and "<B", and "c>"
// is then a line of its own. A stray ">" ends a token as a tag's would, so "a>b" gives "a>" and
// "b".
TEST(SplitTags, CutsLinesIntoTagsAndTextRuns) {
    const std::pair<StringList, StringList> cases[] = {
        {{"  Text <b>bold</b> end"}, {"Text ", "<b>", "bold", "</b>", " end"}},
        {{"<A HREF=", "x.html>Hit"}, {"<A HREF=x.html>", "Hit"}},
        {{"a>b"}, {"a>", "b"}},
        {{"", " \t ", "x"}, {"x"}},
        {{"<A", "<B", "c>"}, {"<A", "<B", "c>"}},  // one line joined at most
        {{"x", "<A HREF="}, {"x", "<A HREF="}},    // the last line joins nothing
        {{"<A", ""}, {"<A"}},
        {{"<P>", "<A HREF=\"x\">"}, {"<P>", "<A HREF=\"x\">"}},  // no base tag: links stay
    };
    for (const auto& [in, out] : cases) {
        StringList list = in;
        SplitTags(list);
        EXPECT_EQ(list, out) << JoinLines(in);
    }
}

// The tokenizer written out character by character, without a base tag.
StringList SplitTagsReference(const StringList& lines) {
    StringList out;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string s = TrimLeft(lines[i]);
        // The joined line is taken over untrimmed, and the increment keeps the loop from handling
        // it a second time. The bounds test leaves an unfinished last line as it is.
        if (!s.empty() && CountChar(s, '<') > CountChar(s, '>') && i + 1 < lines.size())
            s += lines[++i];
        std::string token;
        for (const char c : s) {
            if (c == '<') {
                if (!token.empty()) out.push_back(token);
                token = "<";
            } else if (c == '>') {
                out.push_back(token + ">");
                token.clear();
            } else {
                token += c;
            }
        }
        if (!token.empty()) out.push_back(token);
    }
    return out;
}

// The pieces hold no base tag, as the reference does not know one and links must stay unchanged.
TEST(SplitTags, AgreesWithTheCharacterWalk) {
    std::mt19937 rng(3);
    // "=", "?", 0xBC and 0xBE differ from "<" or ">" in one bit only.
    const std::string pieces[] = {"<",    ">",  "<A HREF=", "\"x\">",
                                  "text", " ",  "\t",       "=?",
                                  "<<",   ">>", "\xBC\xBE", std::string(1, '\0')};
    for (int round = 0; round < 3000; ++round) {
        StringList lines;
        for (int n = rng() % 6; n > 0; --n) {
            std::string line;
            for (int k = rng() % 8; k > 0; --k) line += pieces[rng() % std::size(pieces)];
            lines.push_back(line);
        }
        StringList list = lines;
        SplitTags(list);
        ASSERT_EQ(list, SplitTagsReference(lines)) << JoinLines(lines);
    }
}

// The last base tag counts for the whole list: "x.html" stands ahead of it and still gets its
// link. The base link is put in front as text, without resolving, and goes to anchors written with
// one blank and a quoted link that has no scheme; the AREA tag, the anchor with two blanks and the
// unquoted link stay.
TEST(SplitTags, PutsTheBaseLinkInFrontOfRelativeAnchorLinks) {
    StringList list = {
        "<base href=\"http://old.example/\">",
        "<P><a href=\"x.html\">Hit</a> <A  HREF=\"y\">",
        "<A HREF=\"http://abs.example/\">Abs</A><A HREF=z.html>No quote</A><a href=\"MAILTO:x@y\">",
        "<base href=\"http://b.example/dir/\">",
        "<AREA HREF=\"m\">",
    };
    SplitTags(list);
    EXPECT_EQ(list,
              (StringList{"<base href=\"http://old.example/\">", "<P>",
                          "<a href=\"http://b.example/dir/x.html\">", "Hit", "</a>", " ",
                          "<A  HREF=\"y\">", "<A HREF=\"http://abs.example/\">", "Abs", "</A>",
                          "<A HREF=z.html>", "No quote", "</A>", "<a href=\"MAILTO:x@y\">",
                          "<base href=\"http://b.example/dir/\">", "<AREA HREF=\"m\">"}));

    // An empty base link changes nothing; one without quotes is taken whole.
    StringList schemes = {"<base href=\"B/\">", "<A HREF=\"a:b\">", "<A HREF=\"1a:b\">",
                          "<A HREF=\"a/b:c\">"};
    // A colon makes a scheme only when what stands before it could be one: "a:b" stays, while
    // "1a:b" begins with a digit and "a/b:c" has a slash first, so both get "B/".
    SplitTags(schemes);
    EXPECT_EQ(schemes, (StringList{"<base href=\"B/\">", "<A HREF=\"a:b\">", "<A HREF=\"B/1a:b\">",
                                   "<A HREF=\"B/a/b:c\">"}));
    StringList empty = {"<base href=\"\">", "<A HREF=\"x\">"};
    SplitTags(empty);
    EXPECT_EQ(empty, (StringList{"<base href=\"\">", "<A HREF=\"x\">"}));
    StringList bare = {"<base href=b/>", "<A HREF=\"x\">"};
    SplitTags(bare);
    EXPECT_EQ(bare, (StringList{"<base href=b/>", "<A HREF=\"<base href=b/>x\">"}));
}

// A token without "<" is text and stays, the empty one too. With a "<" in it, it stays if "<a" or
// "</a" occurs anywhere in it, in capitals or not: "<B>x<a href=y>" stays and "x<y" goes. The
// letters that follow do not matter, so AREA and ADDRESS tags stay as well.
TEST(KeepAnchorsAndText, DropsEveryOtherTag) {
    StringList list = {"<AREA SHAPE=rect>",
                       "</ADDRESS>",
                       "<BR>",
                       "<P>",
                       "<B>",
                       "text",
                       " <a href=\"x\">",
                       "</a>",
                       "<IMG SRC=a>",
                       "",
                       "x<y",
                       "<TABLE>",
                       "</A >",
                       "<B>x<a href=y>",
                       "<",
                       "</",
                       "<<A",
                       "</</a>",
                       "< A",
                       "</ A"};
    KeepAnchorsAndText(list);
    EXPECT_EQ(list, (StringList{"<AREA SHAPE=rect>", "</ADDRESS>", "text", " <a href=\"x\">",
                                "</a>", "", "</A >", "<B>x<a href=y>", "<<A", "</</a>"}));
}

// An anchor starts a hit with "<P>" in front, the tokens up to the next anchor are joined to it,
// and "<BR>" is put before its "</A>". Junk is judged on the joined hit, so a relative link or a
// junk title takes the description with it. A list with nothing but tags outside a hit becomes
// empty.
TEST(BuildHits, AHitRunsToTheNextAnchorOrTheEnd) {
    const JunkList junk = LoadJunkList();
    const std::pair<StringList, StringList> cases[] = {
        // The last hit of a list is complete too, its last token included.
        {{"<A HREF=\"http://l1.example/\">", "One", "</A>", " desc",
          "<A HREF=\"http://l2.example/\">", "Two", "</A>"},
         {"<P><A HREF=\"http://l1.example/\">One<BR></A> desc",
          "<P><A HREF=\"http://l2.example/\">Two<BR></A>"}},
        {{"<A HREF=\"http://l1.example/\">"}, {"<P><A HREF=\"http://l1.example/\">"}},
        // Text in front of the first anchor is a hit of its own, without "<P>".
        {{"see http://x.example/ now", "<a href=\"http://y.example/\">", "T", "</a>"},
         {"see http://x.example/ now", "<P><a href=\"http://y.example/\">T<BR></a>"}},
        {{PageLabelText() + ": Suchergebnisse von  ", "Engine", "<A HREF=\"http://y.example/\">",
          "T", "</A>"},
         {"<P><A HREF=\"http://y.example/\">T<BR></A>"}},
        // Tags in front of a hit are passed over; inside a hit they are kept.
        {{"<P>", "<B>", " <A HREF=\"http://a.example/\">", "T", "<B>", "</A>"},
         {"<P> <A HREF=\"http://a.example/\">T<B><BR></A>"}},
        // Junk and relative links go.
        {{"<A HREF=\"rel.html\">", "R", "</A>", "<A HREF=\"http://f.example/\">", "Similar Pages",
          "</A>", "<A HREF=\"http://ok.example/\">", "ok", "</A>", " d"},
         {"<P><A HREF=\"http://ok.example/\">ok<BR></A> d"}},
        {{}, {}},
        {{"<B>", "<I>"}, {}},
    };
    for (const auto& [tokens, hits] : cases) {
        StringList list = tokens;
        BuildHits(list, junk);
        EXPECT_EQ(list, hits) << JoinLines(tokens);
    }
}

// The first of equal lines is the first of the input: "A" stands before "a" there and stays, as
// "b" does before "B". The German collator decides both order and equality, so the umlaut sorts
// beside the plain vowel and its capital counts as equal.
TEST(SortUnique, SortsCaseInsensitivelyAndKeepsTheFirstOfEqualLines) {
    StringList list = {"b", "A", "B", "a", "c", "apfel", "\xE4rger", "Zebra", "APFEL", "\xC4rger"};
    SortUnique(list, German());
    EXPECT_EQ(list, (StringList{"A", "apfel", "\xE4rger", "b", "c", "Zebra"}));
}

// The key decides which hits count as one page. A link ending in ".htm" or ".html" is cut back to
// its last slash, so a.html, b.htm and the bare directory under /d/ share a key, while "cgi?q=1"
// keeps its full text. Without a slash nothing remains, as for "a.htm". The link is taken from the
// first "HREF=" in the hit.
TEST(LinkKey, IsTheLinkCutBackToItsDirectory) {
    const std::pair<std::string, std::string> cases[] = {
        {Hit("http://h.example/d/a.html", "T", "D"), "http://h.example/d/"},
        {Hit("http://h.example/d/b.htm", "T", "D"), "http://h.example/d/"},
        {Hit("http://h.example/d/", "T", "D"), "http://h.example/d/"},
        {Hit("http://h.example/d/c.HTML", "T", "D"),
         "http://h.example/d/c.HTML"},  // case-sensitive ".htm"
        {Hit("http://h.example/cgi?q=1", "T", "D"), "http://h.example/cgi?q=1"},
        {"x\"a.htm", ""},
        {"x\"http://h.example/y", "http://h.example/y"},
        {"", ""},
        // A link without quotes after the first "HREF=" ends at a blank, a control character
        // or ">".
        {"<P><A HREF=http://h.example/d/a.html>T<BR></A>", "http://h.example/d/"},
        {"<P><A HREF=http://h.example/q>T<BR></A>", "http://h.example/q"},
        {"<P><a href=http://h.example/q TARGET=_top>T<BR></A>", "http://h.example/q"},
        {"<P><A hReF=http://h.example/q\tx>T", "http://h.example/q"},
        {"<P><A HREF=http://h.example/\xFC"
         "ber?a=\"b\">T",
         "http://h.example/\xFC"
         "ber?a=\"b\""},
        {"<P><A HREF='http://h.example/q'>T", "'http://h.example/q'"},
        {"<P><A HREF=http://h.example/q>T<BR></A> <A HREF=\"http://o.example/\">",
         "http://h.example/q"},
        {"<P><A HREF=>T<BR></A>", ""},
        {"<P><A HREF=", ""},
        // A quoted first "HREF=": its link, whatever quoted attribute comes before it.
        {"<P><A TITLE=\"t\" HREF=\"http://h.example/\">T", "http://h.example/"},
        {"<P><a class=\"r\" href=\"http://h.example/d/a.html\">T", "http://h.example/d/"},
        {"<P><A HREF=\"http://h.example/q", "http://h.example/q"},
        // Only a ".htm" inside the link counts, also where the text goes on with one.
        {"<P><A HREF=\"http://h.example/d/a.ht\">.htm", "http://h.example/d/a.ht"},
        {"<P><A HREF=http://h.example/d/a.ht .html", "http://h.example/d/a.ht"},
        // No "HREF=": the text between the first two quotes.
        {"<P><A HREF = http://h.example/q>\"x\"", "x"},
    };
    for (const auto& [hit, key] : cases) EXPECT_EQ(LinkKey(hit), key) << hit;
}

// CompleteHit written out step by step, removal by removal.
std::string CompleteHitReference(std::string h) {
    // "&nbsp;" has six characters. A match at the very start ends the loop and leaves later ones
    // in place, because find would return that first match again.
    for (size_t p = h.find(">&nbsp;"); p != std::string::npos && p > 0; p = h.find(">&nbsp;"))
        h.erase(p + 1, 6);
    // Positions count from 1 and 0 means not found, so the sums below also have a defined result
    // for a hit that lacks a part.
    auto pos1 = [&](const char* what) {
        const size_t p = h.find(what);
        return p == std::string::npos ? size_t{0} : p + 1;
    };
    // With p counted from 1, h[p + 1] is the character after the quote and ">". If they are
    // missing, p is 0 and the blanks from the second character on go: "x y" becomes "xy".
    const size_t p = pos1("\">");
    while (p + 2 <= h.size() && h[p + 1] == ' ') h.erase(p + 1, 1);
    // For a title followed by "<BR></A>", "</" stands at p + 6 plus the title's length, so titles
    // of up to two characters get the supplied text behind them: "ab" becomes "abKein Titel". With
    // no "<BR" the text goes to the front.
    if (pos1("</") <= p + 8) h.insert(pos1("<BR") == 0 ? 0 : pos1("<BR") - 1, "Kein Titel");
    // "</A>" takes four characters, so a description of up to two counts as missing: "de" is
    // replaced and "def" stays. The text is cut back to the last ">", or to nothing if there is
    // none, as with "</ab".
    if (h.size() <= pos1("</") + 5) {
        while (!h.empty() && h.back() != '>') h.pop_back();
        h += "Keine Beschreibung verf\xFCgbar";
    }
    return h;
}

TEST(CompleteHit, SuppliesMissingTitleAndDescription) {
    const std::string noDescription = "Keine Beschreibung verf\xFCgbar";
    const std::pair<std::string, std::string> cases[] = {
        {Hit("L", "", " desc"), Hit("L", "Kein Titel", " desc")},
        {Hit("L", "abc", ""), Hit("L", "abc", noDescription)},
        {Hit("L", "abc", "def"), Hit("L", "abc", "def")},
        {Hit("L", "ab", "def"), Hit("L", "abKein Titel", "def")},
        {Hit("L", "abc", "de"), Hit("L", "abc", noDescription)},
        {"<P>&nbsp;&nbsp;<A HREF=\"L\">&nbsp;   Title<BR></A>&nbsp;Desc",
         Hit("L", "Title", "Desc")},
        {">&nbsp;x", "Kein Titel>&nbsp;x"},  // a match at the very start stops the removal
        {"", "Kein Titel"},
        {"x y", "Kein Titelxy"},  // without a title quote the blanks from position 2 go
        {"</ab", noDescription},
    };
    for (const auto& [in, out] : cases) {
        std::string hit = in;
        CompleteHit(hit);
        EXPECT_EQ(hit, out) << in;
        EXPECT_EQ(CompleteHitReference(in), out) << in;
    }
}

// Up to eight pieces, chosen so that the strings CompleteHit looks for come up often, whole, split
// or out of order.
std::string RandomHitText(std::mt19937& rng) {
    static const char* pieces[] = {">", "&nbsp;", "\">",   " ", "</", "<BR", "<BR>",  "</A>",
                                   "a", "\"",     "x.htm", "/", "<",  "&",   "nbsp;", "Kein Titel"};
    std::string s;
    for (int n = rng() % 9; n > 0; --n) s += pieces[rng() % std::size(pieces)];
    return s;
}

TEST(CompleteHit, AgreesWithTheStepByStepForm) {
    std::mt19937 rng(11);
    for (int i = 0; i < 20000; ++i) {
        const std::string in = RandomHitText(rng);
        std::string hit = in;
        CompleteHit(hit);
        ASSERT_EQ(hit, CompleteHitReference(in)) << in;
    }
}

TEST(RemoveDuplicateLinks, KeepsTheLongestOfNeighboursWithOneLink) {
    // Pads the description until the line has the given length, which must not be below that of
    // the bare hit, or the subtraction would wrap. The three pages lie in one directory and so
    // have one key; the 60-character line in the middle wins over both sides.
    auto sized = [](const std::string& page, size_t length) {
        std::string h = Hit("http://h.ex/d/" + page, "Tit", " ");
        h += std::string(length - h.size(), 'x');
        return h;
    };
    StringList list = {sized("a.html", 50), sized("b.html", 60), sized("c.html", 55)};
    ASSERT_EQ(list[0].size(), 50u);
    const std::string longest = list[1];
    RemoveDuplicateLinks(list, German());
    EXPECT_EQ(list, StringList{longest});

    // Of two equally long lines the later one stays; hits between keep both.
    StringList equal = {Hit("http://h.example/d/a.html", "One", " same"),
                        Hit("http://h.example/d/b.html", "Two", " same")};
    const std::string later = equal[1];
    RemoveDuplicateLinks(equal, German());
    EXPECT_EQ(equal, StringList{later});
}

TEST(RemoveDuplicateLinks, KeepsOneHitPerLinkAlsoWhereOthersSortBetween) {
    struct Case {
        const char* what;
        StringList in;
        StringList out;
    };
    const std::string engineA = "<P><A HREF=http://h.example/p?q=1>Boote<BR></A> am See";
    const std::string engineB =
        "<P><A HREF=http://h.example/p?q=1 TARGET=_top>Hausboote<BR></A> am See mieten";
    const std::string quoted = Hit("http://h.example/p?q=1", "Boote", " am See, lang");
    const std::string other = Hit("http://z.example/", "Zett", " ddd");  // between " and h
    const std::string between = Hit("http://h.example/d/b/", "Bee", " ddd");
    const std::string a = Hit("http://h.example/d/a.html", "Ahh", " ddd");
    const std::string c = Hit("http://h.example/d/c.html", "Cee", " ddd");
    const std::string cLong = Hit("http://h.example/d/c.html", "Cee", " longest");
    const std::string cDir = Hit("http://h.example/d/c/", "Cee", " ddd");
    const std::string e = Hit("http://h.example/d/e.html", "Eee", " dddd");
    // Empty keys, each with a hit of its own link sorted between.
    const std::string emptyA = "<P><A CLASS=a HREF=\"\">Ahh<BR></A> ddd";
    const std::string linkB = "<P><A CLASS=b HREF=\"http://h.example/b/\">Bee<BR></A> ddd";
    const std::string emptyC = "<P><A CLASS=c HREF=\"\">Cee<BR></A> ddd";
    const std::string linkCC = "<P><A CLASS=cc HREF=\"http://h.example/cc/\">Cee<BR></A> ddd";
    const std::string emptyD = "<P><A CLASS=d HREF=>Dee<BR></A> ddd";
    // A quoted attribute before the link, as present-day result pages write their anchors.
    const std::string classOne = "<P><a class=\"r\" href=\"http://h.example/1\">Eins<BR></A> ddd";
    const std::string classTwo = "<P><a class=\"r\" href=\"http://h.example/2\">Zwei<BR></A> ddd";
    const Case cases[] = {
        {"unquoted links to one page from two engines", {engineA, engineB}, {engineB}},
        {"unquoted and quoted link to one page, another hit between",
         {engineA, other, quoted},
         {quoted, other}},
        {"one key, another hit between: the longer stays",
         {Hit("http://h.example/d/a.html", "Ahh", " longer"), between, c},
         {Hit("http://h.example/d/a.html", "Ahh", " longer"), between}},
        {"one key, another hit between, equally long: the later stays",
         {a, between, c},
         {between, c}},
        {"three apart: the longest stays wherever it stands",
         {a, between, cLong, cDir, e},
         {between, cLong, cDir}},
        {"empty keys take no part",
         {emptyD, linkCC, emptyC, linkB, emptyA},
         {emptyA, linkB, emptyC, linkCC, emptyD}},
        {"a quoted attribute before two links keys neither",
         {classTwo, classOne},
         {classOne, classTwo}},
    };
    for (const auto& k : cases) {
        StringList list = k.in;
        SortUnique(list, German());  // as the merge hands the list over
        RemoveDuplicateLinks(list, German());
        EXPECT_EQ(list, k.out) << k.what;
    }
}

TEST(RemoveDuplicateLinks, CompletesAndSortsAgain) {
    // Completion moves lines in the order; equal lines all stay, in their order.
    StringList list = {Hit("http://a.example/", "", " d1"),
                       Hit("http://b.example/", "Bee", " d2"),
                       Hit("http://c.example/", "JJ", " d3"),
                       "same",
                       "SAME",
                       "Lone"};
    // "JJ" has two characters and so gets the supplied title, while "Bee" has three. The lines
    // without markup get it at the front, after which "Lone" sorts ahead of "same".
    RemoveDuplicateLinks(list, German());
    EXPECT_EQ(list, (StringList{Hit("http://a.example/", "Kein Titel", " d1"),
                                Hit("http://b.example/", "Bee", " d2"),
                                Hit("http://c.example/", "JJKein Titel", " d3"), "Kein TitelLone",
                                "Kein Titelsame", "Kein TitelSAME"}));
}

// RemoveDuplicateLinks as a walk over a list with removals in place; without `apart`, only
// neighbours are compared.
StringList RemoveDuplicateLinksReference(StringList l, const Collator& collator,
                                         bool apart = true) {
    size_t i = 0;
    while (l.size() > 0 && i < l.size() - 1) {
        // Line i is completed here and its neighbour is still as it came, so a supplied title or
        // description counts in the length comparison for line i alone.
        CompleteHit(l[i]);
        // Keys are compared as they are, so two neighbours with empty keys count as equal here;
        // the second pass leaves empty keys alone.
        if (LinkKey(l[i]) != LinkKey(l[i + 1])) {
            ++i;
        } else if (l[i].size() > l[i + 1].size()) {
            l.erase(l.begin() + static_cast<long>(i) + 1);
        } else {
            // An equally long or longer neighbour wins. Stepping back compares the line before
            // with its new neighbour; when the later line goes instead, i stays and meets the next
            // one.
            l.erase(l.begin() + static_cast<long>(i));
            if (i > 0) --i;
        }
    }
    if (!l.empty()) CompleteHit(l.back());
    // A line goes when another one with its (non-empty) key is longer, or as long and later.
    StringList kept;
    for (size_t i = 0; i < l.size(); ++i) {
        const std::string key = LinkKey(l[i]);
        // The search runs over l and not over kept, so the outcome does not depend on what has
        // already gone. Of lines with one non-empty key exactly one is left: the longest, and of
        // equally long ones the last. With apart false nothing is beaten.
        bool beaten = false;
        for (size_t j = 0; j < l.size() && !beaten && !key.empty() && apart; ++j)
            beaten = j != i && LinkKey(l[j]) == key &&
                     (l[j].size() > l[i].size() || (l[j].size() == l[i].size() && j > i));
        if (!beaten) kept.push_back(l[i]);
    }
    l = std::move(kept);
    std::stable_sort(l.begin(), l.end(), [&](const std::string& a, const std::string& b) {
        return collator.Compare(a, b) < 0;
    });
    return l;
}

TEST(RemoveDuplicateLinks, AgreesWithTheWalkWithRemovalsInPlace) {
    std::mt19937 rng(5);
    const char* links[] = {"http://a.example/d/x.html", "http://a.example/d/y.htm",
                           "http://a.example/d/", "http://b.example/", "http://b.example/q?1"};
    const char* titles[] = {"", "T", "Ti", "Title", " Title", "&nbsp;T"};
    const char* descriptions[] = {"", "d", " desc", " a longer description", "&nbsp;x"};
    // Counts the rounds in which the second check applied; the limit at the end keeps the test
    // from passing with that check hardly ever run.
    int withoutRepeats = 0;
    for (int round = 0; round < 2000; ++round) {
        StringList list;
        for (int n = rng() % 12; n > 0; --n) {
            const std::string link = links[rng() % std::size(links)];
            const std::string title = titles[rng() % std::size(titles)];
            const std::string description = descriptions[rng() % std::size(descriptions)];
            // One line in eight is random text, one has an unquoted link, and the others are
            // well-formed hits; few links and short titles make shared keys and completed lines
            // frequent.
            switch (rng() % 8) {
                case 0:
                    list.push_back(RandomHitText(rng));
                    break;
                case 1:
                    list.push_back("<P><A HREF=" + link + (rng() % 2 ? " TARGET=_top>" : ">") +
                                   title + "<BR></A>" + description);
                    break;
                default:
                    list.push_back(Hit(link, title, description));
            }
        }
        // Half of the rounds start sorted and the others in random order, so the agreement does
        // not rest on sorted input.
        if (round % 2 == 0) SortUnique(list, German());
        const StringList expected = RemoveDuplicateLinksReference(list, German());
        const StringList neighboursOnly = RemoveDuplicateLinksReference(list, German(), false);
        RemoveDuplicateLinks(list, German());
        ASSERT_EQ(list, expected) << round;
        // Where the neighbour walk leaves no key twice, the result is what it gives alone.
        std::set<std::string> keys;
        bool repeats = false;
        for (const auto& h : neighboursOnly)
            repeats |= !LinkKey(h).empty() && !keys.insert(LinkKey(h)).second;
        if (!repeats) {
            ASSERT_EQ(list, neighboursOnly) << round;
            ++withoutRepeats;
        }
    }
    EXPECT_GT(withoutRepeats, 500);
}

// DeleteMarkerBlock with removals in place.
StringList DeleteMarkerBlockReference(StringList l, const std::string& marker, size_t before,
                                      size_t after) {
    size_t pos = 0;
    while (pos < l.size()) {
        // A marker with fewer than "before" tokens ahead of it is passed over, and its block is
        // not removed.
        if (BeginsWith(TrimLeft(l[pos]), marker) && pos >= before) {
            const size_t last = std::min(pos + after, l.size() - 1);
            l.erase(l.begin() + static_cast<long>(pos - before),
                    l.begin() + static_cast<long>(last) + 1);
            // The first token behind the removed block now stands at the block's start, and the
            // walk goes on with it.
            pos -= before;
        } else {
            ++pos;
        }
    }
    return l;
}

TEST(DeleteMarkerBlock, RemovesMarkedTokensWithTheirNeighbours) {
    StringList list = {"X", "<A HREF=y>", "M", "</A>", "Z"};
    DeleteMarkerBlock(list, "M", 1, 1);
    EXPECT_EQ(list, (StringList{"X", "Z"}));
    StringList percent = {"%a", "%b", "c"};
    DeleteMarkerBlock(percent, "%", 0, 0);
    EXPECT_EQ(percent, StringList{"c"});
    StringList early = {"M", "x", " M", "y",
                        "z", "w", "M"};  // too close to the start; trimmed; past the end
    // The first M has no token before it and stays. " M" takes "x" before it and "y" and "z" after
    // it, which leaves M, w, M; the last M then takes "w" and has nothing behind it, so just the
    // first one remains.
    DeleteMarkerBlock(early, "M", 1, 2);
    EXPECT_EQ(early, StringList{"M"});

    std::mt19937 rng(3);
    const char* tokens[] = {"M", " M", "Mx", "x", "y", "m"};
    for (int round = 0; round < 3000; ++round) {
        StringList l;
        for (int n = rng() % 10; n > 0; --n) l.push_back(tokens[rng() % std::size(tokens)]);
        const unsigned before = rng() % 3, after = rng() % 3;
        const StringList expected = DeleteMarkerBlockReference(l, "M", before, after);
        DeleteMarkerBlock(l, "M", before, after);
        ASSERT_EQ(l, expected) << round;
    }
}

// The prefix must stand at the very start, without trimming: a blank or another digit in front
// keeps the line whole. A line equal to the prefix becomes empty and stays in the list.
TEST(StripPrefix, RemovesAnExactPrefixOnly) {
    StringList list = {"3. Hit", " 3. Hit", "13. Hit", "3.", "3"};
    StripPrefix(list, "3.");
    EXPECT_EQ(list, (StringList{" Hit", " 3. Hit", "13. Hit", "", "3"}));
}

}  // namespace
}  // namespace findlark
