// The archive reader and the overview rebuild on any RESULT.DAT: every whole record is read,
// a torn tail is passed over, a record read back from its own bytes is the same, and the
// overview page is written from whatever the archive holds.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/archive/result_archive.h"
#include "core/report/html_summary.h"
#include "core/text/lines.h"
#include "scratch_dir.h"

using namespace findlark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the rebuild's mode, the rest is the archive.
    const bool singleResults = (data[0] & 1) != 0;
    const std::string_view archive(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string& dir = fuzz::Scratch().Path();
    fuzz::Scratch().Put(kResultFileName, archive);

    const std::vector<SearchRecord> records = ReadArchive(ResultFilePath(dir));
    if (records.size() != archive.size() / kSearchRecordSize) std::abort();
    for (const SearchRecord& record : records) {
        const SearchRecordBytes bytes = EncodeSearchRecord(record);
        const SearchRecord again = DecodeSearchRecord(bytes.data());
        if (EncodeSearchRecord(again) != bytes) std::abort();
    }

    static const DateTimeFormat format("C");
    HTMLSummary summary(dir, "Findlark", format);
    if (!summary.WriteSummaryHead() || !summary.RebuildSummary(singleResults)) std::abort();
    if (summary.SummaryCellCount() % 5 != 0) std::abort();
    if (!ReadFile(summary.Path())) std::abort();
    return 0;
}
