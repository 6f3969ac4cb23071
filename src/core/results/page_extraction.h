#pragma once
// Cuts one engine's answer page down to its list of hits and writes it, in a small frame
// naming the engine, as the engine's result page.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/engines/engine_table.h"
#include "core/results/selector_extraction.h"
#include "core/text/charset.h"
#include "core/text/lines.h"
#include "core/text/text.h"

namespace findlark {

// The raw page's file name: the engine name followed by ".TMP", with every character that
// could leave the data directory or is not allowed in a file name replaced by "_".
std::string RawPageFileName(std::string_view engineName);

inline std::string RawPagePath(std::string_view dataDirectory, std::string_view engineName) {
    return DataFilePath(dataDirectory, RawPageFileName(engineName));
}

// The two lines the driver stores as the raw page of a skipped failed transfer.
StringList TransferErrorLines(std::string_view errorText);

enum class ExtractStatus {
    Written,               // result page written, raw page deleted
    EmptyRawPage,          // nothing written, raw page left in place
    RawPageUnreadable,     // nothing written, raw page left in place
    ResultPageUnwritable,  // raw page left in place
};

// A block with result selectors takes one hit line per result from the page its markers and
// cuts leave (with no start marker, from its top), parsed as HTML.
struct PageSelection {
    const ResultSelectors* Selectors = nullptr;  // none: the lines are kept as they are
    std::string_view Address;                    // the page's, for its relative links
    SelectorOutcome* Outcome = nullptr;          // where to tell what the selectors found
};

// Reads the raw page of `engineName`, in Windows-1252 as `facts` and its bytes say, keeps the lines
// from each start-marker line to the next end-marker line (with `strip` off: every line), cuts
// `topCut` lines at the top and `bottomCut` at the bottom, frames them and writes the result page
// `pageFileId`.html. `failure`, when given, tells why a file could not be read or written.
// With `keepEmpty` an empty raw page too gives a result page: the frame without hits.
ExtractStatus ExtractResultPage(std::string_view dataDirectory, bool strip,
                                std::string_view engineName, std::string_view baseHref,
                                std::string_view pageFileId, std::string_view startMarker,
                                std::string_view endMarker, uint32_t topCut, uint32_t bottomCut,
                                const AnswerFacts& facts = {}, FileFailure* failure = nullptr,
                                bool keepEmpty = false, const PageSelection& selection = {});

// The driver's call after an answer: the engine's own markers, cuts, charset and selectors;
// `contentType` is the answer's Content-Type header, `pageAddress` where the page came from.
ExtractStatus ExtractResultPage(std::string_view dataDirectory, bool strip,
                                const EngineDefinition& engine, std::string_view pageFileId,
                                std::string_view contentType = {}, FileFailure* failure = nullptr,
                                bool keepEmpty = false, std::string_view pageAddress = {});
// The selection of an engine's block for a page from `pageAddress`: its selectors, if it has
// any, and the base its relative links resolve against (its base link when it has one).
PageSelection PageSelectionOf(const EngineDefinition& engine, std::string_view pageAddress,
                              std::string& base, SelectorOutcome* outcome = nullptr);
// What the block and the answer tell of the charset of the engine's page.
AnswerFacts AnswerFactsOf(const EngineDefinition& engine, std::string_view contentType);
// The driver's call after a skipped failure: everything from the line with "Fehler" on.
ExtractStatus ExtractErrorPage(std::string_view dataDirectory, bool strip,
                               const EngineDefinition& engine, std::string_view pageFileId,
                               FileFailure* failure = nullptr);

// The lines of a raw page as the extraction takes them: split at any line break, and for the
// one engine whose markup puts many tags on a line, one tag a line.
StringList RawPageLines(std::string_view bytes, std::string_view engineName);

// The page as lines, without touching files: what ExtractResultPage writes for these raw lines.
StringList BuildResultPage(const StringList& rawLines, bool strip, std::string_view engineName,
                           std::string_view baseHref, std::string_view startMarker,
                           std::string_view endMarker, uint32_t topCut, uint32_t bottomCut,
                           const PageSelection& selection = {});

// The lines of a result page before its kept lines: "<HTML>", the head, the label table, and
// the base link when there is one.
size_t ResultPageFrameLines(std::string_view baseHref);

// One engine's markup puts many tags on a line; this gives every tag a line of its own.
void SplitTagsPerLine(StringList& lines);

// Removes up to three image tags per line, "<IMG" in any case through the next ">".
void RemoveImages(std::string& line);
void RemoveImages(StringList& lines);

}  // namespace findlark
