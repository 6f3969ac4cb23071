// The page extraction on any raw page and any engine definition: the page is split into
// lines, cut down between the markers and framed; the split itself is checked against the
// bytes it came from.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/results/page_extraction.h"
#include "core/text/lines.h"

using namespace findlark;

namespace {

// The lines hold every byte of the text but the breaks, in order, and no break of their own.
void CheckSplit(std::string_view text, const StringList& lines) {
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);
    size_t pos = 0;
    for (const std::string& line : lines) {
        if (line.find_first_of("\r\n") != std::string::npos) std::abort();
        if (text.compare(pos, line.size(), line) != 0) std::abort();
        pos += line.size();
        if (pos < text.size()) {
            if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ++pos;
            ++pos;
        }
    }
    if (pos != text.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const bool strip = in.ConsumeBool();
    const bool splitTags = in.ConsumeBool();
    const uint32_t topCut = in.ConsumeIntegralInRange<uint32_t>(0, 65535);
    const uint32_t bottomCut = in.ConsumeIntegralInRange<uint32_t>(0, 65535);
    const std::string name = in.ConsumeRandomLengthString(20);
    const std::string baseHref = in.ConsumeRandomLengthString(255);
    const std::string startMarker = in.ConsumeRandomLengthString(255);
    const std::string endMarker = in.ConsumeRandomLengthString(255);
    const std::string raw = in.ConsumeRemainingBytesAsString();

    const std::string file = RawPageFileName(name);
    if (file.find('/') != std::string::npos || file.find('\0') != std::string::npos) std::abort();

    StringList lines = SplitLines(raw);
    CheckSplit(raw, lines);
    if (splitTags) SplitTagsPerLine(lines);
    const size_t rawCount = lines.size();
    const StringList page = BuildResultPage(std::move(lines), strip, name, baseHref, startMarker,
                                            endMarker, topCut, bottomCut);
    if (page.empty() || page.front() != "<HTML>" || page.back() != "</HTML>") std::abort();
    if (page.size() > rawCount + ResultPageFrameLines(baseHref) + 1) std::abort();
    (void)JoinLines(page);
    return 0;
}
