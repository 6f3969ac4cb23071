#pragma once
// The charset of an answer page, and its text in Windows-1252, the encoding of every text
// Findlark handles. What Windows-1252 lacks becomes a numeric character reference, so a
// page still shows it.
#include <string>
#include <string_view>

namespace findlark {

// Where the charset of a page was found.
enum class CharsetSource {
    Engine,         // the engine block's own "cs=" option
    Header,         // the Content-Type header of the answer
    Meta,           // a meta tag in the first 1024 bytes of the page
    ByteOrderMark,  // the page starts with the UTF-8 byte order mark
    Guess,          // an https engine's page that is valid UTF-8 and not plain ASCII
    Default,        // none of these: Windows-1252
};

struct PageCharset {
    std::string Name;  // as the source wrote it
    CharsetSource Source = CharsetSource::Default;
};

// What is known of a page besides its bytes.
struct AnswerFacts {
    std::string_view ContentType;    // the answer's Content-Type header, as it came
    bool Https = false;              // the engine's address is https
    std::string_view EngineCharset;  // the block's "cs=", empty when it has none
};

// The charset of `page` from the first source that names one, in the order of CharsetSource.
PageCharset FindPageCharset(std::string_view page, const AnswerFacts& facts);

// `page` converted from `charset` to Windows-1252. A page in Windows-1252, ISO-8859-1 or
// ASCII, or in a charset ICU does not know, comes back byte for byte; so does an ASCII page
// in UTF-8. A byte that is not valid in its charset is taken as a Windows-1252 character.
std::string DecodeToCp1252(std::string page, std::string_view charset);

// Both: `page` in Windows-1252 as its facts and bytes say. `found` tells which charset.
std::string DecodePage(std::string page, const AnswerFacts& facts, PageCharset* found = nullptr);

// What `try` tells of a source: "header", "meta", ...
const char* CharsetSourceText(CharsetSource source);

}  // namespace findlark
