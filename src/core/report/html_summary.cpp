/*
 * Builds the HTML overview of archived searches in a memory string and puts it on disk in pieces.
 * `HTMLSummary::WriteSummaryHead` has to run first, because it creates the file that
 * `RebuildSummary` only appends to. The rebuild passes each archive record to one `SummaryWriter`,
 * which adds the search line, an optional table of engine links and an optional meta box to
 * `Page`. That writer lives for the whole rebuild, so its cell count and the last formatted date
 * carry over from one record to the next.
 */
#include "core/report/html_summary.h"

#include "core/archive/result_archive.h"
#include "core/engines/engine_table.h"
#include "core/platform/file.h"
#include "core/publisher.h"
#include "core/text/lines.h"
#include "core/text/page_head.h"
#include "core/text/text.h"

namespace findlark {

namespace {

constexpr char kBreak[] = "\r\n";
constexpr size_t kSearchLineBuffer = 255;
constexpr char kFontLine[] = "<FONT FACE=arial,helvetica SIZE=-1>";

// Appends to an existing file only; the page's head creates it.
FileResult AppendToFile(const std::string& path, std::string_view bytes) {
    File file(path, FileOpen::Append);
    // The first step that fails ends the chain. Closing counts as a step, so an error that shows
    // up only there is reported too.
    if (!file.IsOpen() || !file.WriteAll(bytes) || !file.Close())
        return FailureNow(path, FileAccess::Write);
    return {};
}

}  // namespace

void SummaryWriter::WriteSummaryHead(std::string_view appTitle) {
    // A `std::string` is needed for the `+` with literals below; a string_view does not offer it
    // here.
    const std::string title(appTitle);
    Page += "<HTML>";
    Page += kBreak;
    for (const std::string_view line : kPageHead) {
        Page += line;
        Page += kBreak;
    }
    const std::string pieces[] = {
        "<BODY TEXT=\"#000000\" BGCOLOR=\"#E6ECEC\" LINK=\"#330033\" VLINK=\"#000000\" "
        "ALINK=\"#FF0000\">",
        "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=3 WIDTH=\"100%\" BGCOLOR=\"#CCCCCC\" >",
        "<TR>",
        "<TD ALIGN=center BGCOLOR=\"#CCFFFF\">",
        kFontLine,
        "<BR>",
        "<H4>",
        title + "<BR>",
        "</H4><CENTER>",
        "</FONT>",
        "</TD>",
        "</TR>",
        "</TABLE><BR>",
        "<FONT FACE=\"Arial, Helvetica\" SIZE=-1>",
        "<TABLE BORDER=1 CELLPADDING=3 CELLSPACING=0 WIDTH=100%>",
        "<TR>",
        "<TD ALIGN=center BGCOLOR=\"#66FFFF\">",
        kFontLine,
        "<H3>",
        "Ergebnisse der " + title,
        std::string("</H3><A HREF=\"") + PublisherHomePage + "\">" + PublisherNotice +
            "</A><BR><BR><CENTER>",
        "<P>",
        "</FONT>",
        "</TD>",
        "</TR>",
        "</TABLE>",
        "<P>",
        "<BR><BR>",
    };
    // Each array element gets its own line break, so text that must stay on one line has to be
    // joined within one element.
    for (const auto& piece : pieces) {
        Page += piece;
        Page += kBreak;
    }
}

// Adjacent pieces are written as one literal each, "\r\n" where a piece has a break: the page
// of a long archive is millions of pieces.
void SummaryWriter::WriteSearchLine(const SearchRecordView& record) {
    Page += kFontLine;
    Page += kBreak;
    // The label part is built in a buffer of 255 characters; long search words push the
    // date label out of it, the date itself always follows.
    const size_t label = Page.size();
    // This label takes 27 of the 255 characters and the date label below takes 50, so up to 178
    // characters of escaped words fit uncut.
    Page += "<BR><BR><B>Suchw\xF6rter:</B> ";
    const size_t words = Page.size();
    // The words are the user's text, not markup.
    Page += EscapeHtml(record.QueryText());
    const size_t wordsEnd = Page.size();
    Page += "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<B>Datum:</B> ";
    if (Page.size() - label > kSearchLineBuffer) {
        Page.resize(label + kSearchLineBuffer);
        // A reference the cut split would show as text; it goes whole.
        if (const size_t amp = Page.rfind('&'); Page.size() < wordsEnd &&
                                                amp != std::string::npos && amp >= words &&
                                                Page.find(';', amp) == std::string::npos)
            Page.resize(amp);
    }
    DateTimeParts when;
    const bool isDate = DecodeDateTime(record.StartedAt(), when);
    // The cached day starts as zeros, so the first real date is always formatted. A start time
    // that does not decode leaves the cache alone and prints only the " / ".
    if (isDate &&
        (when.year != lastDay_.year || when.month != lastDay_.month || when.day != lastDay_.day)) {
        lastDay_ = when;
        lastDate_ = format_->ShortDate(when);
    }
    if (isDate) Page += lastDate_;
    Page += " / ";
    if (isDate) Page += format_->LongTime(when);
    Page += "\r\n</FONT>\r\n";
}

void SummaryWriter::BeginSingleTable() {
    Page += kFontLine;
    Page +=
        "\r\n"
        "<P>Einzelergebnisse:</B>\r\n"
        "<TABLE BORDER CELLSPACING=0 CELLPADDING=0 COLS=5 WIDTH=\"97%\" BGCOLOR=\"#CCCCCC\" >\r\n"
        "<TR>\r\n";
}

void SummaryWriter::WriteSingleCell(std::string_view name, std::string_view id) {
    // A row is changed before cells 0, 5, 10 and so on, so the count must be a multiple of 5 when
    // a table begins.
    if (SummaryCellCount % 5 == 0) Page += "</TR><TR>";
    Page +=
        "<TD><FONT FACE=\"Arial,Helvetica\" FONT SIZE=-1>"
        "<A HREF=\"";
    Page += id;
    Page += ".html\">\r\n";
    Page += EscapeHtml(name);
    Page +=
        "\r\n"
        "</A>\r\n"
        "</FONT></TD>";
    ++SummaryCellCount;
}

void SummaryWriter::EndSingleTable() {
    // Fills up the last row: after 7 cells, three blanks bring the count to 10. Blanks are
    // therefore part of `SummaryCellCount`.
    while (SummaryCellCount % 5 != 0) {
        Page += "<TD>&nbsp;&nbsp;&nbsp;</TD>";
        ++SummaryCellCount;
    }
    Page += "</TABLE>";
}

void SummaryWriter::WriteMetaBox(std::string_view name, std::string_view id, size_t count) {
    Page += kFontLine;
    Page +=
        "\r\n"
        "<P><BR>Meta-Ergebnis:\r\n"
        "<TABLE BORDER CELLSPACING=0 CELLPADDING=0 COLS=1 WIDTH=\"30%\" BGCOLOR=\"#CCCCCC\">"
        "<TR><TD><FONT FACE=\"Arial,Helvetica\" FONT SIZE=-1>"
        "<A HREF=\"";
    Page += id;
    Page += ".html\">\r\n<B>";
    Page += EscapeHtml(name);
    Page += " (";
    Page += std::to_string(count);
    Page +=
        ")</B>\r\n"
        "</A>\r\n"
        "</FONT></TD>"
        "</TABLE>"
        "<BR><HR>";
}

void SummaryWriter::WriteSummaryEnd() {
    Page += "</CENTER></FONT></HTML>";
    Page += kBreak;
}

void SummaryWriter::WriteSearch(const SearchRecordView& record, bool singleResults) {
    WriteSearchLine(record);
    bool tableOpen = false;
    // The table is opened at the first slot that has a name, so a search without any listed engine
    // gets no empty table.
    for (int k = singleResults ? 1 : kMetaEngineSlots + 1; k <= kEngineSlots; ++k) {
        const std::string_view name = record.EntryName(k);
        if (name.empty()) continue;
        if (!tableOpen) {
            BeginSingleTable();
            tableOpen = true;
        }
        WriteSingleCell(name, record.EntryPageId(k));
    }
    if (tableOpen) EndSingleTable();
    if (!record.EntryPageId(kMetaEntry).empty())
        WriteMetaBox(record.EntryName(kMetaEntry), record.EntryPageId(kMetaEntry),
                     record.MetaHitCount());
}

HTMLSummary::HTMLSummary(std::string dataDirectory, std::string appTitle,
                         const DateTimeFormat& format)
    : dataDirectory_(std::move(dataDirectory)), appTitle_(std::move(appTitle)), format_(&format) {}

FileResult HTMLSummary::WriteSummaryHead() {
    SummaryWriter w(*format_);
    w.WriteSummaryHead(appTitle_);
    return WriteFile(Path(), w.Page);
}

// Repeating this without a new head would append all records and the page end a second time.
FileResult HTMLSummary::RebuildSummary(bool singleResults) {
    // One open per chunk instead of one per element; the bytes are the same.
    constexpr size_t kFlushSize = 1 << 20;
    const std::string path = Path();
    SummaryWriter w(*format_);
    w.SummaryCellCount = 0;
    // The size is checked only after a whole record, so a chunk can pass 1 MiB; the extra 64 KiB
    // takes up that overrun without a reallocation in the usual case.
    w.Page.reserve(kFlushSize + 64 * 1024);
    FileResult result;  // the first failure
    auto append = [&] {
        FileResult appended = AppendToFile(path, w.Page);
        // A result tests true on success, so once one append has failed its error is kept, while
        // later chunks are still tried.
        if (result) result = std::move(appended);
    };
    ArchiveReader archive(ResultFilePath(dataDirectory_));
    while (const unsigned char* record = archive.NextBytes()) {
        w.WriteSearch(SearchRecordView(record), singleResults);
        if (w.Page.size() >= kFlushSize) {
            append();
            w.Page.clear();
        }
    }
    // Runs for an empty archive too, which gives a page of just head and end.
    w.WriteSummaryEnd();
    append();
    cellCount_ = w.SummaryCellCount;
    return result;
}

}  // namespace findlark
