#include "core/engines/engine_table.h"

#include "core/text/lines.h"
#include "core/text/number.h"
#include "core/text/text.h"

namespace findlark {

const char* EngineTabCaption(int slot) {
    static const char* const captions[] = {"Deutschsprachig", "International", "News/FTP/Gopher", "Spezial"};
    return captions[(slot - 1) / kEnginesPerTab];
}

namespace {

// Reads one 13-line block into `e`; false when the block is faulty.
bool ReadBlock(CfgLineReader& in, EngineDefinition& e) {
    auto field = [&] { return CutTo(in.ReadLine(), kEngineFieldCapacity); };
    auto flag = [&] { return in.ReadLine() == "TRUE"; };
    bool ok = true;
    auto count = [&] {
        const auto v = ParseWholeNumber(in.ReadLine());
        if (!v) ok = false;
        return v ? static_cast<int32_t>(Low16(*v)) : 0;
    };

    e.Name = Trim(CutTo(in.ReadLine(), kEngineNameCapacity));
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
    in.ReadLine();  // separator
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

    // A file that exists but cannot be read counts as empty.
    const std::string bytes = ReadFile(path).value_or(std::string());
    CfgLineReader in(bytes);
    for (int k = 1; !in.AtEnd() && k <= kEngineSlots; ++k) {
        if (!ReadBlock(in, table[k])) {
            table[k].Name.clear();
            result.faultyBlock = k;
            result.message = "Die Datei " + bare + " ist ab Definition " + std::to_string(k) +
                             " nicht korrekt!" + kNoticeLineBreak + "Die restlichen Definitionen werden ignoriert!";
            break;
        }
    }
    return result;
}

}  // namespace findlark
