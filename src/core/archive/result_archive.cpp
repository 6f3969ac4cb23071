/*
 * Keeps the archive of searches and the generated pages its records name. A finished search is
 * either appended behind the last whole record or replaces the archive, after which the pages of
 * the old records are removed. Reading goes through ArchiveReader, which hands out whole records
 * from a block buffer. Page ids are made by one generator shared by all threads, and their fixed
 * form is checked again before an id from the archive is turned into a path to delete.
 */
#include "core/archive/result_archive.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <random>
#include <set>

#include "core/platform/file.h"
#include "core/text/lines.h"
#include "core/text/text.h"

namespace findlark {

namespace {

std::mt19937_64 SeededGenerator() {
    std::vector<std::uint32_t> seeds;
    try {
        std::random_device device;
        for (int i = 0; i < 4; ++i) seeds.push_back(device());
    } catch (...) {
        // No entropy source: the clocks and the address below still differ per process.
    }
    // The count is split into two halves because the seeds have 32 bits each. Together with the
    // process id they are added even if the random device worked.
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    seeds.push_back(static_cast<std::uint32_t>(now));
    seeds.push_back(static_cast<std::uint32_t>(static_cast<uint64_t>(now) >> 32));
    seeds.push_back(static_cast<std::uint32_t>(CurrentProcessId()));
    std::seed_seq seq(seeds.begin(), seeds.end());
    return std::mt19937_64(seq);
}

FileResult AppendRecord(const std::string& path, const SearchRecordBytes& bytes) {
    File file(path, FileOpen::Update);
    if (!file.IsOpen()) return FailureNow(path, FileAccess::Write);
    const std::optional<uint64_t> size = file.RegularSize();
    if (!size) return FileFailure{path, FileAccess::Write, "keine gew\xF6hnliche Datei"};
    // Rounds down to a record boundary. If a record had 100 bytes, a file of 250 would be written
    // at 200, over the torn 50 bytes, and later records stay aligned.
    const uint64_t at = *size - *size % kSearchRecordSize;
    const std::string_view record(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Close counts as well, since a write error may surface only there. The chain stops at the
    // first step that fails.
    if (!file.WriteAllAt(record, at) || !file.Sync() || !file.Close())
        return FailureNow(path, FileAccess::Write);
    return {};
}

// Removes a page only if its entry is used, its id has the generated form and `keep` does not hold
// it. The result of RemoveFile is ignored, so one stubborn file does not stop the rest.
void DeletePages(const std::string& dataDirectory, const std::vector<SearchRecord>& records,
                 const std::set<std::string>& keep) {
    for (const auto& r : records) {
        for (int k = 1; k <= kSearchEntries; ++k) {
            const std::string& id = r.EntryPageIds[k];
            if (r.EntryNames[k].empty() || !IsPageFileId(id) || keep.count(id)) continue;
            RemoveFile(PageFilePath(dataDirectory, id));
        }
    }
}

}  // namespace

std::string MakePageFileId(size_t count) {
    static std::mutex mutex;
    static std::mt19937_64 generator = SeededGenerator();
    std::uniform_int_distribution<int> letter(0, 25);
    std::string id(count, 'A');
    // Drawing changes the generator's state, so the lock covers the whole id. The first call's
    // initialisation needs no lock, as C++ makes that of local statics thread-safe.
    const std::lock_guard lock(mutex);
    for (char& c : id) c = static_cast<char>('A' + letter(generator));
    return id;
}

// With letters only, an id can hold no dot or path separator, which keeps the paths built from it
// inside the data directory.
bool IsPageFileId(std::string_view id) {
    if (id.size() != kPageFileIdLength) return false;
    for (const char c : id) {
        if (c < 'A' || c > 'Z') return false;
    }
    return true;
}

std::string ResultFilePath(const std::string& dataDirectory) {
    return dataDirectory + kResultFileName;
}

std::string PageFilePath(std::string_view dataDirectory, std::string_view id) {
    return DataFilePath(dataDirectory, std::string(id) + ".html");
}

// A file that cannot be opened leaves file_ null, and the first read then reports the end.
ArchiveReader::ArchiveReader(const std::string& path)
    : file_(OpenFileStream(path, "rb")), buffer_(kSearchRecordSize * 64) {}

ArchiveReader::~ArchiveReader() {
    if (file_) std::fclose(file_);
}

bool ArchiveReader::Next(SearchRecord& record) {
    const unsigned char* bytes = NextBytes();
    if (bytes) record = DecodeSearchRecord(bytes);
    return bytes != nullptr;
}

// The unread bytes lie between pos_ and end_; the buffer is refilled only when they no longer make
// a whole record. With 70 records the first fill brings 64 and the second 6. That short fill
// closes the file, and the call after the last record finds neither bytes nor file and returns
// null.
const unsigned char* ArchiveReader::NextBytes() {
    if (end_ - pos_ < kSearchRecordSize) {
        if (!file_) return nullptr;
        // Keep the unread rest, fill up behind it.
        const size_t rest = end_ - pos_;
        std::copy(buffer_.begin() + static_cast<long>(pos_),
                  buffer_.begin() + static_cast<long>(end_), buffer_.begin());
        pos_ = 0;
        end_ = rest;
        // fread may deliver less than asked for, so only a count of zero, at the end or on an
        // error, stops the filling.
        while (end_ < buffer_.size()) {
            const size_t n = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
            if (n == 0) break;
            end_ += n;
        }
        if (end_ < buffer_.size()) {
            std::fclose(file_);
            file_ = nullptr;
        }
        if (end_ < kSearchRecordSize) return nullptr;  // nothing, or a torn last record
    }
    pos_ += kSearchRecordSize;
    return buffer_.data() + pos_ - kSearchRecordSize;
}

std::vector<SearchRecord> ReadArchive(const std::string& path) {
    std::vector<SearchRecord> records;
    ArchiveReader reader(path);
    // Reused after being moved from, which is fine because Next assigns a whole new record before
    // it returns true.
    SearchRecord r;
    while (reader.Next(r)) records.push_back(std::move(r));
    return records;
}

FileResult ArchiveSearch(const std::string& dataDirectory, const SearchRecord& record,
                         bool storeResult) {
    const std::string path = ResultFilePath(dataDirectory);
    const SearchRecordBytes bytes = EncodeSearchRecord(record);
    if (storeResult) return AppendRecord(path, bytes);

    // The old archive's pages go only once the fresh archive is in place, so a failed write
    // loses nothing; a page the new record names is never deleted.
    const std::vector<SearchRecord> old = ReadArchive(path);
    FileResult written = WriteFileAtomic(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!written) return written;
    // The ids are cut to the stored capacity so that they compare equal to ids read back from an
    // archive. Unused entries protect nothing.
    std::set<std::string> keep;
    for (int k = 1; k <= kSearchEntries; ++k) {
        if (!record.EntryNames[k].empty())
            keep.insert(CutTo(record.EntryPageIds[k], kEntryPageIdCapacity));
    }
    DeletePages(dataDirectory, old, keep);
    return {};
}

void DeleteArchivedPages(const std::string& dataDirectory) {
    DeletePages(dataDirectory, ReadArchive(ResultFilePath(dataDirectory)), {});
}

}  // namespace findlark
