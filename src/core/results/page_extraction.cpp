/*
 * Turns the raw answer page stored for an engine into that engine's result page. ExtractResultPage
 * reads and decodes the raw file, cuts the text into line views, and has EmitResultPage pass the
 * frame and the selected lines one at a time to a file writer. BuildResultPage runs the same
 * template with a list as its target, so both share one definition of the page. The views own
 * nothing: the decoded text or the list of tag lines has to outlive the emitting. The raw file is
 * removed only once the result page has been closed without failure.
 */
#include "core/results/page_extraction.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "core/archive/result_archive.h"
#include "core/net/uri_reference.h"
#include "core/platform/file.h"
#include "core/publisher.h"
#include "core/results/html_stuff.h"
#include "core/results/text_scan.h"
#include "core/text/page_head.h"
#include "core/text/text.h"

namespace findlark {
namespace {

// The cast matters where char is signed: a Windows-1252 letter such as 0xFC would be negative
// there, count as below 32 and be replaced.
bool NotInFileName(char c) {
    return static_cast<unsigned char>(c) < 32 ||
           std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
}

// An empty marker is found in no line, so an empty start marker never starts the copying and an
// empty end marker never stops it.
bool Holds(std::string_view line, std::string_view marker) {
    return !marker.empty() && Contains(line, marker);
}

// A plain cast would turn -1 into 4294967295, a cut that takes every line.
uint32_t NonNegative(int32_t v) { return v < 0 ? 0 : static_cast<uint32_t>(v); }

// The one engine whose markup puts many tags on a line.
constexpr std::string_view kTagPerLineEngine = "Netguide";

}  // namespace

std::string RawPageFileName(std::string_view engineName) {
    std::string name(engineName);
    std::replace_if(name.begin(), name.end(), NotInFileName, '_');
    return name + ".TMP";
}

// ExtractErrorPage looks for "Fehler" as its start marker, so the first line has to keep that
// word. The octal escape ends after three digits; a hexadecimal one would take the following "b"
// as another digit.
StringList TransferErrorLines(std::string_view errorText) {
    return {"<P><H2>Fehler bei Daten\374betragung:</H2>",
            "<P><H2>" + std::string(errorText) + "</H2>"};
}

void SplitTagsPerLine(StringList& lines) { lines = SplitIntoTags(lines); }

void RemoveImages(std::string& line) {
    for (int pass = 0; pass < 3; ++pass) {
        // A line without any ">" stays as it is, even when an image tag begins in it.
        if (line.find('>') == std::string::npos) break;
        const size_t p = FindUpper(line, "<IMG");
        if (p == std::string::npos) break;
        const size_t end = line.find('>', p);
        // With "a<img x>b", p is 1 and end is 7, so seven characters go and "ab" is left. When no
        // ">" follows the tag, the rest of the line goes with it.
        line.erase(p, end == std::string::npos ? std::string::npos : end - p + 1);
    }
}

void RemoveImages(StringList& lines) {
    for (auto& line : lines) RemoveImages(line);
}

StringList RawPageLines(std::string_view bytes, std::string_view engineName) {
    StringList lines = SplitLines(bytes);
    if (engineName == kTagPerLineEngine) SplitTagsPerLine(lines);
    return lines;
}

namespace {

// Keeps, at the front of `lines`, the lines the page is made of: with `strip`, those from each
// start-marker line to the next end-marker line less the cuts; otherwise all of them.
// `fromTop`: copying starts at the first line when there is no start marker.
void SelectPageLines(std::vector<std::string_view>& lines, bool strip, std::string_view startMarker,
                     std::string_view endMarker, uint32_t topCut, uint32_t bottomCut,
                     bool fromTop) {
    // Without `strip` the cuts are skipped too, not just the markers.
    if (!strip) return;
    size_t kept = 0;
    bool copy = fromTop && startMarker.empty();
    for (const std::string_view line : lines) {
        // The start marker is tested before the line is copied and the end marker takes effect
        // after it, so both marker lines are kept. A line holding both is kept alone.
        if (Holds(line, startMarker)) copy = true;
        const bool ends = Holds(line, endMarker);
        // `kept` never runs ahead of the line being read, so writing in place overwrites only
        // entries already visited.
        if (copy) lines[kept++] = line;
        if (ends) copy = false;
    }
    // The top cut is served first and the bottom cut gets what remains: with 5 kept lines and cuts
    // of 4 and 3, top is 4 and bottom 1, which leaves none.
    const size_t top = std::min<size_t>(topCut, kept);
    const size_t bottom = std::min<size_t>(bottomCut, kept - top);
    // The tail goes first, while `kept` still counts from the front; this also drops the stale
    // entries behind the kept lines.
    lines.erase(lines.begin() + static_cast<long>(kept - bottom), lines.end());
    lines.erase(lines.begin(), lines.begin() + static_cast<long>(top));
}

// The lines as one text: a view of the page where they stand together in it, else joined.
std::string_view LinesText(const std::vector<std::string_view>& lines, std::string& joined) {
    if (lines.empty()) return {};
    // Addresses are compared as integers because the lines may belong to separate strings, where
    // ordering or subtracting pointers is not defined.
    const auto at = [](const char* p) { return reinterpret_cast<uintptr_t>(p); };
    uintptr_t end = at(lines.front().data() + lines.front().size());
    bool together = true;
    for (size_t i = 1; i < lines.size() && together; ++i) {
        // A gap of up to two bytes admits "\n" and "\r\n"; a wider or negative gap means the lines
        // do not follow one another, and they are joined instead.
        together = at(lines[i].data()) >= end && at(lines[i].data()) - end <= 2;  // a line break
        end = at(lines[i].data() + lines[i].size());
    }
    if (together) return {lines.front().data(), end - at(lines.front().data())};
    for (const std::string_view line : lines) joined.append(line).append("\n");
    return joined;
}

// Hands every line of the result page to `emit`: the frame naming the engine, the selected
// lines (or a hit line for each result the selectors find in them), "</HTML>", each without
// its image tags.
template <class Emit>
void EmitResultPage(std::vector<std::string_view> rawLines, bool strip, std::string_view engineName,
                    std::string_view baseHref, std::string_view startMarker,
                    std::string_view endMarker, uint32_t topCut, uint32_t bottomCut,
                    const PageSelection& selection, Emit&& emit) {
    std::string scratch;
    // `scratch` is reused, so a view passed to `emit` may hold only until the next line; a target
    // that keeps lines must copy them.
    auto put = [&](std::string_view line) {
        if (line.find('>') != std::string_view::npos && ContainsUpper(line, "<IMG")) {
            scratch.assign(line);
            RemoveImages(scratch);
            line = scratch;
        }
        emit(line);
    };
    put("<HTML>");
    for (const std::string_view line : kPageHead) put(line);
    for (const char* line : {"<TABLE BORDER=0 CELLPADDING=3 CELLSPACING=0 WIDTH=100%>", "<TR>",
                             "<TD ALIGN=center BGCOLOR=#ffffcc>"})
        put(line);
    put("<FONT FACE=arial,helvetica>" + PageLabelText() + ": Suchergebnisse von  <B>" +
        std::string(engineName) + "</B></FONT>");
    for (const char* line : {"</TD>", "</TR>", "</TABLE>", "</CENTER>", "<P>"}) put(line);
    if (!baseHref.empty()) put("<base href=\"" + std::string(baseHref) + "\">");
    SelectPageLines(rawLines, strip, startMarker, endMarker, topCut, bottomCut,
                    selection.Selectors != nullptr);
    if (selection.Selectors) {
        std::string joined;
        SelectorOutcome outcome =
            SelectResults(LinesText(rawLines, joined), selection.Address, *selection.Selectors);
        // The hit lines are made before the outcome is moved to the caller.
        for (const std::string& hit : HitLines(outcome)) put(hit);
        if (selection.Outcome) *selection.Outcome = std::move(outcome);
    } else {
        for (const std::string_view line : rawLines) put(line);
    }
    put("</HTML>");
}

}  // namespace

// The 9 is the three table lines, the label and the five closing lines of EmitResultPage; a change
// to the frame there has to be matched here.
size_t ResultPageFrameLines(std::string_view baseHref) {
    return 1 + kPageHead.size() + 9 + (baseHref.empty() ? 0 : 1);
}

StringList BuildResultPage(const StringList& rawLines, bool strip, std::string_view engineName,
                           std::string_view baseHref, std::string_view startMarker,
                           std::string_view endMarker, uint32_t topCut, uint32_t bottomCut,
                           const PageSelection& selection) {
    StringList page;
    EmitResultPage(std::vector<std::string_view>(rawLines.begin(), rawLines.end()), strip,
                   engineName, baseHref, startMarker, endMarker, topCut, bottomCut, selection,
                   [&](std::string_view line) { page.emplace_back(line); });
    return page;
}

ExtractStatus ExtractResultPage(std::string_view dataDirectory, bool strip,
                                std::string_view engineName, std::string_view baseHref,
                                std::string_view pageFileId, std::string_view startMarker,
                                std::string_view endMarker, uint32_t topCut, uint32_t bottomCut,
                                const AnswerFacts& facts, FileFailure* failure, bool keepEmpty,
                                const PageSelection& selection) {
    const std::string rawPath = RawPagePath(dataDirectory, engineName);
    // The page is cut as views into its text: a page of many megabytes exists once, with
    // 16 bytes a line on top. Only the engine that gets a line per tag needs lines of its own.
    auto bytes = ReadFile(rawPath, failure);
    if (!bytes) return ExtractStatus::RawPageUnreadable;
    // `text` and `tagLines` are declared outside the branches because the views in `raw` point
    // into one of them until the page is emitted.
    const std::string text = DecodePage(std::move(*bytes), facts);
    StringList tagLines;
    std::vector<std::string_view> raw;
    if (engineName == kTagPerLineEngine) {
        tagLines = RawPageLines(text, engineName);
        raw.assign(tagLines.begin(), tagLines.end());
    } else {
        raw = SplitLineViews(text);
    }
    if (raw.empty() && !keepEmpty) return ExtractStatus::EmptyRawPage;

    // The writer is made only after the checks above, so their early returns come before any work
    // on the result page.
    LineFileWriter page(PageFilePath(dataDirectory, pageFileId));
    EmitResultPage(std::move(raw), strip, engineName, baseHref, startMarker, endMarker, topCut,
                   bottomCut, selection, [&](std::string_view line) { page.Add(line); });
    // Nothing is checked while lines are added; Close is where a failed write shows.
    if (FileResult closed = page.Close(); !closed) {
        if (failure) *failure = closed.Failure();
        return ExtractStatus::ResultPageUnwritable;
    }
    RemoveFile(rawPath);
    return ExtractStatus::Written;
}

AnswerFacts AnswerFactsOf(const EngineDefinition& engine, std::string_view contentType) {
    return {contentType, IsHttpsEngine(engine), engine.Options.Charset};
}

// The returned selection points into `engine` and `base`, so both must outlive it; that is why the
// caller supplies the string. Without selectors `base` is left untouched.
PageSelection PageSelectionOf(const EngineDefinition& engine, std::string_view pageAddress,
                              std::string& base, SelectorOutcome* outcome) {
    const ResultSelectors& s = engine.Options.Selectors;
    if (!s.Any()) return {};
    base = engine.BaseHref.empty() ? std::string(pageAddress)
                                   : ResolveReference(pageAddress, engine.BaseHref);
    return {&s, base, outcome};
}

ExtractStatus ExtractResultPage(std::string_view dataDirectory, bool strip,
                                const EngineDefinition& engine, std::string_view pageFileId,
                                std::string_view contentType, FileFailure* failure, bool keepEmpty,
                                std::string_view pageAddress) {
    // Lives here so that the selection's address stays valid throughout the call. The page's own
    // base tag gets the engine's base link unresolved; only the selectors use the resolved one.
    std::string base;
    return ExtractResultPage(dataDirectory, strip, engine.Name, engine.BaseHref, pageFileId,
                             engine.StartMarker, engine.EndMarker, NonNegative(engine.TopCut),
                             NonNegative(engine.BottomCut), AnswerFactsOf(engine, contentType),
                             failure, keepEmpty, PageSelectionOf(engine, pageAddress, base));
}

// With the empty end marker the copying runs to the last line, and zero cuts keep all of it. The
// engine's charset and selectors are not passed on, since these lines are not its markup.
ExtractStatus ExtractErrorPage(std::string_view dataDirectory, bool strip,
                               const EngineDefinition& engine, std::string_view pageFileId,
                               FileFailure* failure) {
    return ExtractResultPage(dataDirectory, strip, engine.Name, engine.BaseHref, pageFileId,
                             "Fehler", "", 0, 0, {}, failure);
}

}  // namespace findlark
