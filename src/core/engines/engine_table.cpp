#include "core/engines/engine_table.h"

#include <cstdio>
#include <memory>

#include "core/text/lines.h"
#include "core/text/number.h"
#include "core/text/text.h"

namespace findlark {

const char* EngineTabCaption(int slot) {
    static const char* const captions[] = {"Deutschsprachig", "International", "News/FTP/Gopher",
                                           "Spezial"};
    return captions[(slot - 1) / kEnginesPerTab];
}

namespace {

// Reads one 13-line block into `e`; false when the block is faulty.
bool ReadBlock(CfgLineReader& in, EngineDefinition& e) {
    // Of every line only what its field can hold is kept.
    auto field = [&] { return in.ReadLine(kEngineFieldCapacity); };
    auto flag = [&] { return in.ReadLine(kEngineFieldCapacity) == "TRUE"; };
    bool ok = true;
    auto count = [&] {
        const auto v = ParseWholeNumber(in.ReadLine(kEngineFieldCapacity));
        if (!v) ok = false;
        return v ? static_cast<int32_t>(Low16(*v)) : 0;
    };

    e.Name = Trim(in.ReadLine(kEngineNameCapacity));
    e.UsePost = flag();
    e.AppendQuery = flag();
    e.RequestUrl = field();
    e.UrlSuffix = field();
    e.StartMarker = field();
    e.EndMarker = field();
    e.TopCut = count();
    e.BottomCut = count();
    e.BaseHref = field();
    e.PostPrefix = field();
    e.Reserved = field();
    in.ReadLine(0);  // separator
    return ok;
}

}  // namespace

EngineLoadResult LoadEngineDefinitions(EngineTable& table, const std::string& path) {
    table.fill(EngineDefinition{});
    EngineLoadResult result;
    const std::string bare = BareFileName(path);

    if (!FileExists(path)) {
        result.missing = true;
        result.message = "Die Konfigurationsdatei " + bare + " nicht gefunden!" + kNoticeLineBreak +
                         "Bitte installieren Sie diese Datei und starten Sie das Programm erneut";
        return result;
    }

    // A file that exists but cannot be opened counts as empty.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenFileStream(path, "rb"),
                                                               std::fclose);
    CfgLineReader in(file.get());
    for (int k = 1; !in.AtEnd() && k <= kEngineSlots; ++k) {
        if (!ReadBlock(in, table[k])) {
            table[k].Name.clear();
            result.faultyBlock = k;
            result.message = "Die Datei " + bare + " ist ab Definition " + std::to_string(k) +
                             " nicht korrekt!" + kNoticeLineBreak +
                             "Die restlichen Definitionen werden ignoriert!";
            break;
        }
    }
    return result;
}

}  // namespace findlark
