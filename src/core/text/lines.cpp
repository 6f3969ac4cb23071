/*
 * Splits text into lines, reads a definition file line by line through a buffer, and reads and
 * writes whole files. The replacing writers all go through FileReplacement: bytes go to a
 * temporary name, the first failed step stops the later ones, and Commit renames the result over
 * the target. LineFileWriter gathers lines into chunks on top of that, and its Close must be
 * called, or the destructor discards what was written. WriteNamedFile alone opens its target
 * directly.
 */
#include "core/text/lines.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/platform/file.h"
#include "core/text/cp1252.h"

namespace findlark {

StringList SplitLines(std::string_view text) {
    StringList lines;
    ForEachLine(text, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

std::vector<std::string_view> SplitLineViews(std::string_view text) {
    // The first pass only counts, so the second fills the list without reallocating.
    size_t count = 0;
    ForEachLine(text, [&](std::string_view) { ++count; });
    std::vector<std::string_view> lines;
    lines.reserve(count);
    ForEachLine(text, [&](std::string_view line) { lines.push_back(line); });
    return lines;
}

std::string JoinLines(const StringList& lines) {
    size_t size = 0;
    // The 2 is the CR LF: "ab" and an empty line need 4 + 2 = 6 bytes.
    for (const auto& l : lines) size += l.size() + 2;
    std::string out;
    out.reserve(size);
    for (const auto& l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

// Does not consume the byte: the caller moves pos_ on. Once ended_ is set, nothing more is read
// from the file.
int CfgLineReader::Peek() {
    if (ended_ || file_ == nullptr) return -1;
    if (pos_ == size_) {
        pos_ = 0;
        size_ = std::fread(buffer_, 1, sizeof buffer_, file_);
        if (size_ == 0) {
            ended_ = true;
            return -1;
        }
    }
    if (buffer_[pos_] == '\x1A') {
        ended_ = true;
        return -1;
    }
    // Where char is signed, byte 0xFF would without the cast come out as -1 and pass for the end.
    return static_cast<unsigned char>(buffer_[pos_]);
}

CfgLineReader::CfgLineReader(std::FILE* file) : file_(file) {
    if (file_ == nullptr) return;
    const long start = std::ftell(file_);
    // Without a position there is no looking ahead: lfEnds_ and utf8_ stay false, so only CR ends
    // a line.
    if (start < 0) return;
    // Only the bytes before the first Ctrl-Z count: they are the file.
    bool first = true, cr = false;
    for (size_t n; !cr && (n = std::fread(buffer_, 1, sizeof buffer_, file_)) > 0;) {
        if (first) utf8_ = n >= 3 && std::memcmp(buffer_, "\xEF\xBB\xBF", 3) == 0;
        first = false;
        const char* end = static_cast<const char*>(std::memchr(buffer_, '\x1A', n));
        const size_t len = end != nullptr ? static_cast<size_t>(end - buffer_) : n;
        cr = std::memchr(buffer_, '\r', len) != nullptr;
        if (end != nullptr) break;
    }
    lfEnds_ = !cr;
    // Seeking back also clears the end-of-file state the scan may have left, without which later
    // reads could give nothing.
    if (std::fseek(file_, start, SEEK_SET) != 0) {
        ended_ = true;
        return;
    }
    if (utf8_) {
        char bom[3];
        if (std::fread(bom, 1, 3, file_) != 3) ended_ = true;
    }
}

std::string CfgLineReader::ReadLine(size_t keep, bool skipBlanks) {
    // A UTF-8 character takes up to four bytes; it is cut after the conversion.
    const size_t keepBytes = !utf8_ ? keep : keep > std::string::npos / 4 ? keep : keep * 4;
    std::string line;
    cut_ = false;
    bool leading = skipBlanks;
    for (int c; (c = Peek()) >= 0;) {
        ++pos_;
        if (c == '\r') {
            // Peek may refill the buffer here, so a CR LF split across two fills is still one
            // break.
            if (Peek() == '\n') ++pos_;
            break;
        }
        if (c == '\n' && lfEnds_) break;
        if (leading && c == ' ') continue;
        leading = false;
        // Bytes past the limit are still consumed, so the next call starts at the next line.
        if (line.size() < keepBytes)
            line += static_cast<char>(c);
        else
            cut_ = true;
    }
    if (utf8_) {
        line = Utf8ToCp1252(line);
        // With keep 10, up to 40 bytes were gathered; 40 ASCII letters are still 40 characters
        // after conversion, so the limit is applied again.
        if (line.size() > keep) {
            line.resize(keep);
            cut_ = true;
        }
    }
    return line;
}

std::optional<std::string> ReadFile(const std::string& path, FileFailure* failure) {
    File file(path, FileOpen::Read);
    if (!file.IsOpen()) {
        if (failure) *failure = FailureNow(path, FileAccess::Read);
        return std::nullopt;
    }
    // Read straight into room for the whole file: a page is neither copied from a buffer nor
    // to a grown one. A file without a size, or one that grew, is read on to its end.
    std::string data;
    if (const auto size = file.RegularSize(); size && *size > 0)
        data.resize(static_cast<size_t>(*size));
    size_t size = 0;
    char more[65536];
    long long n;
    do {
        n = size < data.size() ? file.Read(data.data() + size, data.size() - size)
                               : file.Read(more, sizeof more);
        // Must come before size grows: only while size equals data.size() did the bytes land in
        // `more`.
        if (n > 0 && size == data.size()) data.append(more, static_cast<size_t>(n));
        if (n > 0) size += static_cast<size_t>(n);
    } while (n > 0);
    if (n < 0) {
        if (failure) *failure = FailureNow(path, FileAccess::Read);
        return std::nullopt;
    }
    // Drops the unfilled tail when the file gave fewer bytes than its size promised.
    data.resize(size);
    return data;
}

// An empty file exists too: a size of 0 is still a value.
bool FileExists(const std::string& path) { return RegularFileSize(path).has_value(); }

FileResult WriteFile(const std::string& path, std::string_view bytes) {
    FileReplacement file(path);
    file.Write(bytes);
    return file.Commit();
}

FileResult WriteNamedFile(const std::string& path, std::string_view bytes) {
    File file(path, FileOpen::Write);
    // Stops at the first failing step, so the reason is that step's. Close counts because a
    // delayed write error may show only there.
    if (!file.IsOpen() || !file.WriteAll(bytes) || !file.Close())
        return FailureNow(path, FileAccess::Write);
    return {};
}

FileReplacement::FileReplacement(std::string path) : path_(std::move(path)) {
    // tmp_ stays empty here, which tells Commit and the destructor that there is nothing to rename
    // or remove.
    if (IsSpecialFile(path_)) {
        file_ = File(path_, FileOpen::Write);
        Check(file_.IsOpen());
        return;
    }
    // Shared by all threads, so two replacements of one path in this process get different names.
    static std::atomic<unsigned> serial{0};
    // A new name of our own: a name that is taken (a link someone put there too) is passed.
    for (int attempt = 0; !file_.IsOpen() && attempt < 100; ++attempt) {
        tmp_ = path_ + ".tmp" + std::to_string(CurrentProcessId()) + "-" + std::to_string(serial++);
        file_ = File(tmp_, FileOpen::CreateNew);
        // Only a taken name is worth another try; any other error ends the loop.
        if (!file_.IsOpen() && !LastFileErrorWasNameTaken()) break;
    }
    Check(file_.IsOpen());
}

FileReplacement::~FileReplacement() {
    // Still open means Commit has not closed it. It is closed before removal, since Windows
    // normally refuses to delete an open file.
    if (file_.IsOpen()) {
        file_.Close();
        if (!tmp_.empty()) RemoveFile(tmp_);
    }
}

void FileReplacement::Check(bool ok) {
    // Later failures are ignored, as they would overwrite the reason of the first.
    if (ok || !ok_) return;
    ok_ = false;
    reason_ = LastFileError();
}

void FileReplacement::Write(std::string_view bytes) {
    if (ok_) Check(file_.WriteAll(bytes));
}

FileResult FileReplacement::Commit(bool sync, std::optional<FileMode> mode) {
    if (!file_.IsOpen()) {
        if (ok_) Check(false);
        return FileFailure{path_, FileAccess::Write, reason_};
    }
    if (ok_ && sync) Check(file_.Sync());
    if (ok_ && mode) Check(file_.SetMode(*mode));
    // Closed even after a failure, so the temporary file can be removed; sync and mode come
    // earlier because they need it open.
    const bool closed = file_.Close();
    if (ok_) Check(closed);
    // Reached only when every earlier step held, so a failed write leaves the old file untouched.
    if (ok_ && !tmp_.empty()) Check(ReplaceFile(tmp_, path_));
    if (ok_) return {};
    if (!tmp_.empty()) RemoveFile(tmp_);
    return FileFailure{path_, FileAccess::Write, reason_};
}

namespace {
constexpr size_t kWriteChunk = 64 * 1024;
}

LineFileWriter::LineFileWriter(const std::string& path) : file_(path) {
    chunk_.reserve(kWriteChunk);
}

void LineFileWriter::Add(std::string_view line) {
    // With 65530 bytes waiting, a line of 5 makes 65537, over 65536, so the chunk is written
    // first.
    if (chunk_.size() + line.size() + 2 > kWriteChunk) {
        file_.Write(chunk_);
        chunk_.clear();
    }
    // A line too big for any chunk goes straight out; the test above has already emptied the
    // chunk, so the order holds.
    if (line.size() + 2 > kWriteChunk) {
        file_.Write(line);
        file_.Write("\r\n");
    } else {
        chunk_.append(line).append("\r\n");
    }
}

FileResult LineFileWriter::Close() {
    // Write errors from Add also surface only here, through Commit.
    file_.Write(chunk_);
    return file_.Commit();
}

FileResult SaveStringList(const std::string& path, const StringList& lines) {
    LineFileWriter out(path);
    for (size_t i = 0; i < lines.size(); ++i) {
        PrefetchLine(lines, i + kLinesAhead);
        out.Add(lines[i]);
    }
    return out.Close();
}

FileResult SaveTextAsLines(const std::string& path, std::string_view text) {
    LineFileWriter out(path);
    ForEachLine(text, [&](std::string_view line) { out.Add(line); });
    return out.Close();
}

FileResult WriteFileAtomic(const std::string& path, std::string_view bytes) {
    // A replaced file keeps its mode; a new one gets what the system gives a new file (on
    // POSIX what the umask leaves of 0666).
    const std::optional<FileMode> old = GetFileMode(path);
    FileReplacement file(path);
    file.Write(bytes);
    // Synced before the rename, so the name does not come to stand for data not yet on the disk.
    return file.Commit(true, old);
}

}  // namespace findlark
