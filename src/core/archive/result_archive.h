#pragma once
// RESULT.DAT, the archive of searches: SearchRecords oldest first, no header. Also the ids
// that name every generated page.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/archive/search_record.h"
#include "core/text/file_failure.h"

namespace findlark {

inline constexpr char kResultFileName[] = "RESULT.DAT";
inline constexpr size_t kPageFileIdLength = 10;

// `count` letters A to Z, each drawn uniformly. The generator is seeded once per process, so
// ids made in quick succession still differ. Safe to call from any thread.
std::string MakePageFileId(size_t count = kPageFileIdLength);
// True for the form the system writes: exactly 10 letters A to Z.
bool IsPageFileId(std::string_view id);

// dataDirectory ends with the path separator.
std::string ResultFilePath(const std::string& dataDirectory);
std::string PageFilePath(std::string_view dataDirectory, std::string_view id);

// Reads the whole records of an archive in file order. A trailing partial record (a torn
// append) is skipped; a missing or unreadable file has no records.
class ArchiveReader {
  public:
    explicit ArchiveReader(const std::string& path);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    bool Next(SearchRecord& record);
    // The next whole record as stored, valid until the next call; null at the end.
    const unsigned char* NextBytes();

  private:
    std::FILE* file_ = nullptr;
    std::vector<unsigned char> buffer_;
    size_t pos_ = 0;
    size_t end_ = 0;
};

std::vector<SearchRecord> ReadArchive(const std::string& path);

// Stores the finished record of the current search. With storeResult the record is appended
// after the last whole record (stray bytes there are overwritten) and synced; a failed append
// leaves the earlier records whole. Without it the archive is replaced by a fresh one that
// holds only this record (written to a temporary file, then renamed), and then the pages the
// old archive named are deleted. Fails when the record could not be stored; the caller goes
// on regardless.
FileResult ArchiveSearch(const std::string& dataDirectory, const SearchRecord& record,
                         bool storeResult);

// Deletes the result pages named by the used entries of every whole record of the archive.
// Only ids of the form IsPageFileId accepts are deleted, so an edited archive can never name
// a file outside the data directory. Missing or undeletable files are passed over.
void DeleteArchivedPages(const std::string& dataDirectory);

}  // namespace findlark
