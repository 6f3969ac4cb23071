/*
 * Loads the engine table from a text file of 13-line blocks, block k going into slot k.
 * LoadEngineDefinitions resets the table, then calls ReadBlock until the file ends, the slots are
 * full or a block is faulty. ReadBlock consumes the lines strictly in file order and reports the
 * first fault it met. Problems come back in EngineLoadResult as text for the caller to show.
 */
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
    // Slots 1 to 18 give index 0, 19 gives 1 and 72 gives 3.
    return captions[(slot - 1) / kEnginesPerTab];
}

bool IsHttpsEngine(const EngineDefinition& engine) {
    return UpperAscii(std::string_view(engine.RequestUrl).substr(0, 6)) == "HTTPS:";
}

namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Reads one 13-line block into `e`; why the block is faulty, or nothing.
std::string ReadBlock(CfgLineReader& in, EngineDefinition& e) {
    // Of every line only what its field can hold is kept.
    auto field = [&] { return in.ReadLine(kEngineFieldCapacity); };
    // Exactly "TRUE" sets a flag; any other line counts as false and is not a fault.
    auto flag = [&] { return in.ReadLine(kEngineFieldCapacity) == "TRUE"; };
    std::string reason;
    auto fault = [&](std::string why) {
        // Reading goes on after a fault, so later ones must not replace the first reason.
        if (reason.empty()) reason = std::move(why);
    };
    auto count = [&](const char* line) {
        // Asked before reading, so that the message can tell the end of the file from an empty
        // line.
        const bool atEnd = in.AtEnd();
        // Read whole, but the blanks in front cost nothing to keep.
        const std::string text = in.ReadLine(kEngineFieldCapacity, true);
        // A cut line is refused, since its remaining digits could pass for a different number.
        const auto v = in.LastLineCut() ? std::nullopt : ParseWholeNumber(text);
        if (!v)
            fault(std::string("Zeile ") + line + ": keine ganze Zahl (" +
                  (atEnd          ? "Dateiende"
                   : text.empty() ? "leere Zeile"
                                  : Quoted(text)) +
                  ")");
        return v ? static_cast<int32_t>(Low16(*v)) : 0;
    };
    auto options = [&](const std::string& text, const char* line, bool* more) {
        const std::string why = ReadEngineOptions(text, e.Options, more);
        if (!why.empty()) fault(std::string("Zeile ") + line + ": " + why);
    };

    // The order of these reads is the file format: moving one shifts every field after it.
    e.Name = Trim(in.ReadLine(kEngineNameCapacity));
    e.UsePost = flag();
    e.AppendQuery = flag();
    e.RequestUrl = field();
    e.UrlSuffix = field();
    e.StartMarker = field();
    e.EndMarker = field();
    e.TopCut = count("8 (TopCut)");
    e.BottomCut = count("9 (BottomCut)");
    e.BaseHref = field();
    e.PostPrefix = field();
    e.Reserved = field();
    bool more = false;
    if (e.Reserved.starts_with(kEngineOptionsPrefix))
        options(e.Reserved.substr(kEngineOptionsPrefix.size()), "12", &more);
    if (more)
        options(field(), "13", nullptr);
    else
        in.ReadLine(0);  // separator
    return reason;
}

}  // namespace

EngineLoadResult LoadEngineDefinitions(EngineTable& table, const std::string& path) {
    // Also drops the Selected ticks, and leaves all slots empty when the file is missing.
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
    // Slot 0 stays empty, and blocks after the 72nd are not read.
    for (int k = 1; !in.AtEnd() && k <= kEngineSlots; ++k) {
        if (std::string reason = ReadBlock(in, table[k]); !reason.empty()) {
            // An empty name marks the slot as unused, though its other fields keep what was read.
            // Earlier slots stay valid and later ones keep their defaults.
            table[k].Name.clear();
            result.faultyBlock = k;
            result.reason = std::move(reason);
            result.message = "Die Datei " + bare + " ist ab Definition " + std::to_string(k) +
                             " nicht korrekt!" + kNoticeLineBreak +
                             "Die restlichen Definitionen werden ignoriert!";
            break;
        }
    }
    return result;
}

}  // namespace findlark
