/*
 * Checks how the bytes of a page become Windows-1252 text and which source settled the charset. A
 * table of pages and answer facts goes through DecodePage, which returns the text and fills in a
 * PageCharset. A second test gives DecodeToCp1252 a long page directly. Characters that
 * Windows-1252 lacks are expected as decimal references, and bytes that do not decode are expected
 * to come through as they were.
 */
#include "core/text/charset.h"

#include <gtest/gtest.h>

namespace findlark {
namespace {

struct Case {
    const char* what;
    std::string page;
    // The rows below give, in this order, the Content-Type header, whether the page came over
    // https, and the charset set by the engine's option.
    AnswerFacts facts;
    std::string text;  // the page in Windows-1252
    CharsetSource source;
};

// ä and ü take two bytes here, the euro sign three (0x80 in Windows-1252). The last character is
// U+2713, which Windows-1252 lacks; 0x2713 is 10003, hence the reference in kCp1252Words.
const std::string kUtf8Words = "K\xC3\xA4se M\xC3\xBCller \xE2\x82\xAC \xE2\x9C\x93";
// The length is given because the text holds a NUL, at which the literal would otherwise end.
const std::string kPlain("<html>Tom &amp; Jerry\r\n\x80\xFF\x00x", 27);
const std::string kCp1252Words = "K\xE4se M\xFCller \x80 &#10003;";

// The rows also fix which source wins: the engine's option beats the header, and a header with an
// unknown charset still counts as the source, so the bytes stay as they are and no guess is made
// even on https. A meta tag that starts at offset 1024 is too late to count. A byte order mark is
// dropped from the text.
TEST(PageCharset, EachSourceAndTheTextItGives) {
    const Case cases[] = {
        {"header",
         kUtf8Words,
         {"text/html; Charset=\"UTF-8\"", false, ""},
         kCp1252Words,
         CharsetSource::Header},
        {"meta charset",
         "<head><meta charset=utf-8 />" + kUtf8Words,
         {"text/html", false, ""},
         "<head><meta charset=utf-8 />" + kCp1252Words,
         CharsetSource::Meta},
        {"meta http-equiv",
         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">" + kUtf8Words,
         {},
         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">" + kCp1252Words,
         CharsetSource::Meta},
        {"byte order mark",
         "\xEF\xBB\xBF" + kUtf8Words,
         {},
         kCp1252Words,
         CharsetSource::ByteOrderMark},
        {"guess on https", kUtf8Words, {"text/html", true, ""}, kCp1252Words, CharsetSource::Guess},
        {"no guess on http",
         kUtf8Words,
         {"text/html", false, ""},
         kUtf8Words,
         CharsetSource::Default},
        {"no guess for invalid UTF-8",
         "M\xFCller",
         {"", true, ""},
         "M\xFCller",
         CharsetSource::Default},
        {"unknown charset",
         kUtf8Words,
         {"text/html; charset=x-klingon", true, ""},
         kUtf8Words,
         CharsetSource::Header},
        {"a path is no charset",
         kUtf8Words,
         {"text/html; charset=../../tmp/x", true, ""},
         kUtf8Words,
         CharsetSource::Header},
        {"ISO-8859-1",
         "M\xFCller \x80\x9F",
         {"text/html; charset=ISO-8859-1", false, ""},
         "M\xFCller \x80\x9F",
         CharsetSource::Header},
        {"UTF-8 with invalid bytes",
         "M\xFCller K\xC3\xA4se \xC3",
         {"text/html;charset=utf-8", false, ""},
         "M\xFCller K\xE4se \xC3",
         CharsetSource::Header},
        {"the engine's option first",
         kUtf8Words,
         {"text/html; charset=utf-8", true, "windows-1252"},
         kUtf8Words,
         CharsetSource::Engine},
        {"KOI8-R",
         "\xF0\xD2\xC9 ok",
         {"text/html; charset=koi8-r", false, ""},
         "&#1055;&#1088;&#1080; ok",
         CharsetSource::Header},
        {"beyond 16 bits",
         "\xF0\x9F\x98\x80!",
         {"; charset=utf-8", false, ""},
         "&#128512;!",
         CharsetSource::Header},
        {"meta too late",
         std::string(1024, ' ') + "<meta charset=utf-8>" + kUtf8Words,
         {},
         std::string(1024, ' ') + "<meta charset=utf-8>" + kUtf8Words,
         CharsetSource::Default},
        {"nothing at all", kPlain, {"", true, ""}, kPlain, CharsetSource::Default},
    };
    for (const Case& c : cases) {
        // Made anew for each row, so that a source left over from the row before cannot pass the
        // check.
        PageCharset found;
        EXPECT_EQ(DecodePage(c.page, c.facts, &found), c.text) << c.what;
        EXPECT_EQ(found.Source, c.source) << c.what;
    }
}

// Three characters take 2 + 4 + 4 = 10 bytes, so the four-byte ones do not keep to one alignment
// and a cut at a fixed size can fall inside one. The page comes to 66666 bytes, and each U+1F600
// must still give one whole reference, &#128512;.
TEST(PageCharset, ACharacterBeyond16BitsSurvivesThePiecesOfABigPage) {
    std::string page, text;
    for (int i = 0; i < 20000; ++i) {
        page += i % 3 == 0 ? "\xC3\xA4" : "\xF0\x9F\x98\x80";
        text += i % 3 == 0 ? "\xE4" : "&#128512;";
    }
    EXPECT_EQ(DecodeToCp1252(page, "UTF-8"), text);
}

}  // namespace
}  // namespace findlark
