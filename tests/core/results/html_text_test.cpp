#include "core/results/html_text.h"

#include <gtest/gtest.h>

namespace findlark {
namespace {

TEST(HtmlText, TagsGoAndReferencesBecomeTheirCharacters) {
    const std::pair<std::string, std::string> cases[] = {
        {"K&auml;se &amp; M&#252;ller &#xFC;&#XfC; &#10003;",
         "K\xC3\xA4se & M\xC3\xBCller \xC3\xBC\xC3\xBC \xE2\x9C\x93"},
        {"<B>fett</B> und&nbsp;<a href=\"x\">mehr</a>", "fett und\xC2\xA0mehr"},
        {"M\xFCller \x80 &#128512;", "M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x98\x80"},
        // What names no character stays as it stands.
        {"&unknown; &#; &#0; &#xD800; &#99999999; &amp &lt",
         "&unknown; &#; &#0; &#xD800; "
         "&#99999999; &amp &lt"},
        {"a < b", "a < b"},
        // Numbers 128 to 159 name Windows-1252 characters; C1 controls never reach a terminal.
        {"&#150;&#128; &#155;&#x9D;\x81\x9B",
         "\xE2\x80\x93\xE2\x82\xAC \xE2\x80\xBA??\xE2\x80\xBA"},
        {"", ""},
    };
    for (const auto& [html, text] : cases) EXPECT_EQ(HtmlTextToUtf8(html), text) << html;
}

}  // namespace
}  // namespace findlark
