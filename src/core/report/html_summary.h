#pragma once
// Suchergebnis.htm, the overview of every archived search: its search line, the table of the
// engines' own result pages and the link to the meta result.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/archive/search_record.h"
#include "core/platform/date_format.h"
#include "core/text/file_failure.h"

namespace findlark {

inline constexpr char kSummaryFileName[] = "Suchergebnis.htm";

// The writers of the page. Each appends its pieces to `Page`; a piece with a line break is
// followed by CR LF, any other is continued by the next piece, also by the next writer's.
class SummaryWriter {
  public:
    explicit SummaryWriter(const DateTimeFormat& format = UserDateTimeFormat())
        : format_(&format) {}

    void WriteSummaryHead(std::string_view appTitle);
    void WriteSearchLine(const SearchRecordView& record);
    void BeginSingleTable();
    void WriteSingleCell(std::string_view name, std::string_view id);
    void EndSingleTable();
    void WriteMetaBox(std::string_view name, std::string_view id, size_t count);
    void WriteSummaryEnd();
    // One archived search as the rebuild lists it: its line, its table when it lists any
    // engine page (engines 1 to 36 only with singleResults), its meta box when it has a meta id.
    void WriteSearch(const SearchRecordView& record, bool singleResults);

    // Cells written; every table ends on a multiple of 5, so each starts a new row.
    uint32_t SummaryCellCount = 0;
    std::string Page;

  private:
    const DateTimeFormat* format_;
    // Searches of one day follow each other in the archive; their date is formatted once.
    DateTimeParts lastDay_{0, 0, 0};
    std::string lastDate_;
};

// The page of one data directory (which ends with the path separator). The main window holds
// one for the program's lifetime.
class HTMLSummary {
  public:
    HTMLSummary(std::string dataDirectory, std::string appTitle,
                const DateTimeFormat& format = UserDateTimeFormat());

    std::string Path() const { return dataDirectory_ + kSummaryFileName; }

    // Creates (or empties) the page and writes its head.
    FileResult WriteSummaryHead();
    // Appends every whole record of the data directory's RESULT.DAT, oldest first, and the
    // end of the page. The page must exist: without its head nothing is written.
    FileResult RebuildSummary(bool singleResults);

    uint32_t SummaryCellCount() const { return cellCount_; }

  private:
    std::string dataDirectory_;
    std::string appTitle_;
    const DateTimeFormat* format_;
    uint32_t cellCount_ = 0;
};

}  // namespace findlark
