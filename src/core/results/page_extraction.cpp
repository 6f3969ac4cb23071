#include "core/results/page_extraction.h"

#include <algorithm>
#include <cstdio>

#include "core/archive/result_archive.h"
#include "core/publisher.h"
#include "core/results/html_stuff.h"
#include "core/results/text_scan.h"
#include "core/text/text.h"

namespace findlark {
namespace {

bool NotInFileName(char c) {
    return static_cast<unsigned char>(c) < 32 ||
           std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
}

bool Holds(std::string_view line, std::string_view marker) {
    return !marker.empty() && Contains(line, marker);
}

uint32_t NonNegative(int32_t v) { return v < 0 ? 0 : static_cast<uint32_t>(v); }

}  // namespace

std::string RawPageFileName(std::string_view engineName) {
    std::string name(engineName);
    std::replace_if(name.begin(), name.end(), NotInFileName, '_');
    return name + ".TMP";
}

StringList TransferErrorLines(std::string_view errorText) {
    return {"<P><H2>Fehler bei Daten\374betragung:</H2>",
            "<P><H2>" + std::string(errorText) + "</H2>"};
}

void SplitTagsPerLine(StringList& lines) { lines = SplitIntoTags(lines); }

void RemoveImages(StringList& lines) {
    for (auto& line : lines) {
        for (int pass = 0; pass < 3; ++pass) {
            if (line.find('>') == std::string::npos) break;
            const size_t p = FindUpper(line, "<IMG");
            if (p == std::string::npos) break;
            const size_t end = line.find('>', p);
            line.erase(p, end == std::string::npos ? std::string::npos : end - p + 1);
        }
    }
}

StringList RawPageLines(std::string_view bytes, std::string_view engineName) {
    StringList lines = SplitLines(bytes);
    if (engineName == "Netguide") SplitTagsPerLine(lines);
    return lines;
}

StringList BuildResultPage(StringList rawLines, bool strip, std::string_view engineName,
                           std::string_view baseHref, std::string_view startMarker,
                           std::string_view endMarker, uint32_t topCut, uint32_t bottomCut) {
    StringList page = {
        "<HTML>",
        "<TABLE BORDER=0 CELLPADDING=3 CELLSPACING=0 WIDTH=100%>",
        "<TR>",
        "<TD ALIGN=center BGCOLOR=#ffffcc>",
        "<FONT FACE=arial,helvetica>" + PageLabelText() + ": Suchergebnisse von  <B>" +
            std::string(engineName) + "</B></FONT>",
        "</TD>",
        "</TR>",
        "</TABLE>",
        "</CENTER>",
        "<P>",
    };
    if (!baseHref.empty()) page.push_back("<base href=\"" + std::string(baseHref) + "\">");
    const size_t head = page.size();
    page.reserve(head + (strip ? 0 : rawLines.size()) + 1);

    bool copy = !strip;
    for (auto& line : rawLines) {
        if (Holds(line, startMarker)) copy = true;
        const bool ends = strip && Holds(line, endMarker);
        if (copy) page.push_back(std::move(line));
        if (ends) copy = false;
    }
    if (strip) {
        const size_t kept = page.size() - head;
        const size_t top = std::min<size_t>(topCut, kept);
        page.erase(page.begin() + static_cast<long>(head),
                   page.begin() + static_cast<long>(head + top));
        const size_t bottom = std::min<size_t>(bottomCut, kept - top);
        page.resize(page.size() - bottom);
    }
    page.push_back("</HTML>");
    RemoveImages(page);
    return page;
}

ExtractStatus ExtractResultPage(std::string_view dataDirectory, bool strip,
                                std::string_view engineName, std::string_view baseHref,
                                std::string_view pageFileId, std::string_view startMarker,
                                std::string_view endMarker, uint32_t topCut, uint32_t bottomCut) {
    const std::string rawPath = RawPagePath(dataDirectory, engineName);
    StringList raw;
    {
        // The text goes as soon as it is split: a page of many megabytes exists once.
        const auto bytes = ReadFile(rawPath);
        if (!bytes) return ExtractStatus::RawPageUnreadable;
        raw = RawPageLines(*bytes, engineName);
    }
    if (raw.empty()) return ExtractStatus::EmptyRawPage;

    const StringList page = BuildResultPage(std::move(raw), strip, engineName, baseHref,
                                            startMarker, endMarker, topCut, bottomCut);
    if (!SaveStringList(PageFilePath(dataDirectory, pageFileId), page))
        return ExtractStatus::ResultPageUnwritable;
    std::remove(rawPath.c_str());
    return ExtractStatus::Written;
}

ExtractStatus ExtractResultPage(std::string_view dataDirectory, bool strip,
                                const EngineDefinition& engine, std::string_view pageFileId) {
    return ExtractResultPage(dataDirectory, strip, engine.Name, engine.BaseHref, pageFileId,
                             engine.StartMarker, engine.EndMarker, NonNegative(engine.TopCut),
                             NonNegative(engine.BottomCut));
}

ExtractStatus ExtractErrorPage(std::string_view dataDirectory, bool strip,
                               const EngineDefinition& engine, std::string_view pageFileId) {
    return ExtractResultPage(dataDirectory, strip, engine.Name, engine.BaseHref, pageFileId,
                             "Fehler", "", 0, 0);
}

}  // namespace findlark
