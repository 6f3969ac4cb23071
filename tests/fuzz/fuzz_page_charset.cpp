// The charset of an answer and its conversion on any bytes: the first byte picks the facts
// (a Content-Type header from a short list, https or not, a cs= option), the rest is the page.
// A page found to declare nothing passes byte for byte.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/text/charset.h"

using namespace findlark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char* const kTypes[] = {"", "text/html; charset=utf-8", "text/html;charset=koi8-r",
                                         "text/html; charset=\"shift_jis\"", "charset=utf-16"};
    static const char* const kOptions[] = {"", "", "utf-8", "gb18030"};
    const uint8_t pick = data[0];
    const std::string page(reinterpret_cast<const char*>(data) + 1, size - 1);
    const AnswerFacts facts{kTypes[pick % 5], (pick & 0x20) != 0, kOptions[(pick >> 6) & 3]};
    PageCharset found;
    const std::string text = DecodePage(page, facts, &found);
    if (found.Source == CharsetSource::Default && text != page) std::abort();
    return 0;
}
