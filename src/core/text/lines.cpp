/*
 * Splits and joins lines, and moves files between memory and disk. SplitLines, SplitLineViews and
 * SaveTextAsLines all rest on ForEachLine, so they agree on where a line ends. The writers pass
 * their bytes through WriteAll and report a failed write by returning false. LineFileWriter
 * gathers lines in a chunk, so Close must be called for the last of them to reach the file.
 */
#include "core/text/lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace findlark {

StringList SplitLines(std::string_view text) {
    StringList lines;
    ForEachLine(text, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

// Walks the text twice, first only to count, so the list is allocated once. The text must outlive
// the returned views.
std::vector<std::string_view> SplitLineViews(std::string_view text) {
    size_t count = 0;
    ForEachLine(text, [&](std::string_view) { ++count; });
    std::vector<std::string_view> lines;
    lines.reserve(count);
    ForEachLine(text, [&](std::string_view line) { lines.push_back(line); });
    return lines;
}

std::string JoinLines(const StringList& lines) {
    size_t size = 0;
    for (const auto& l : lines) size += l.size() + 2;
    std::string out;
    out.reserve(size);
    for (const auto& l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

// Leaves the byte in place; ReadLine consumes it by advancing pos_. The buffer is refilled only
// once it is used up, and ended_ makes the end final.
int CfgLineReader::Peek() {
    if (ended_ || file_ == nullptr) return -1;
    if (pos_ == size_) {
        pos_ = 0;
        size_ = std::fread(buffer_, 1, sizeof buffer_, file_);
        // fread also returns 0 on an error, so a failed read looks like the end of the file.
        if (size_ == 0) {
            ended_ = true;
            return -1;
        }
    }
    if (buffer_[pos_] == '\x1A') {
        ended_ = true;
        return -1;
    }
    // Without the cast, a byte of 0xFF could come out as -1 and be taken for the end.
    return static_cast<unsigned char>(buffer_[pos_]);
}

std::string CfgLineReader::ReadLine(size_t keep) {
    std::string line;
    for (int c; (c = Peek()) >= 0;) {
        ++pos_;
        if (c == '\r') {
            // Peek may refill the buffer here, so a CR that closes one block still pairs with an
            // LF that opens the next.
            if (Peek() == '\n') ++pos_;
            break;
        }
        // Bytes beyond `keep` are dropped but still consumed, so the next call starts at the next
        // line.
        if (line.size() < keep) line += static_cast<char>(c);
    }
    return line;
}

std::optional<std::string> ReadFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // Read straight into room for the whole file: a page is neither copied from a buffer nor
    // to a grown one. A file without a size, or one that grew, is read on to its end.
    std::string data;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        data.resize(static_cast<size_t>(st.st_size));
    size_t size = 0;
    char more[65536];
    ssize_t n;
    do {
        // Once the expected size is filled, reads go to `more`. A 10-byte file takes one read of
        // 10 bytes and a second that returns 0 and ends the loop.
        n = size < data.size() ? ::read(fd, data.data() + size, data.size() - size)
                               : ::read(fd, more, sizeof more);
        // Must run before `size` is advanced: the two sizes being equal is what tells that the
        // bytes landed in `more`.
        if (n > 0 && size == data.size()) data.append(more, static_cast<size_t>(n));
        if (n > 0) size += static_cast<size_t>(n);
    } while (n > 0 || (n < 0 && errno == EINTR));
    ::close(fd);
    if (n < 0) return std::nullopt;
    // Cuts off the unfilled tail when the file turned out shorter than fstat said.
    data.resize(size);
    return data;
}

bool FileExists(const std::string& path) { return RegularFileSize(path).has_value(); }

std::optional<uint64_t> RegularFileSize(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

namespace {

// write may accept only part of the bytes, so the rest is offered again until none is left; a call
// interrupted by a signal is repeated.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

bool WriteFile(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool ok = WriteAll(fd, bytes);
    // close stands first so that the descriptor is released even when writing failed.
    return ::close(fd) == 0 && ok;
}

namespace {
constexpr size_t kWriteChunk = 64 * 1024;
}

LineFileWriter::LineFileWriter(const std::string& path)
    : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)), ok_(fd_ >= 0) {
    if (ok_) chunk_.reserve(kWriteChunk);
}

LineFileWriter::~LineFileWriter() {
    if (fd_ >= 0) ::close(fd_);
}

void LineFileWriter::Add(std::string_view line) {
    if (!ok_) return;
    // Writes the chunk out before a line that would overflow it, which also keeps the lines in
    // order.
    if (chunk_.size() + line.size() + 2 > kWriteChunk) {
        ok_ = WriteAll(fd_, chunk_);
        chunk_.clear();
    }
    // A line too long for an empty chunk goes straight to the file. The test above was then true
    // as well, so nothing older is still waiting.
    if (line.size() + 2 > kWriteChunk) {
        ok_ = ok_ && WriteAll(fd_, line) && WriteAll(fd_, "\r\n");
    } else {
        chunk_.append(line).append("\r\n");
    }
}

bool LineFileWriter::Close() {
    if (fd_ < 0) return false;
    ok_ = ok_ && WriteAll(fd_, chunk_);
    const bool closed = ::close(fd_) == 0;
    // Keeps the destructor from closing the descriptor again; a second Close returns false.
    fd_ = -1;
    return closed && ok_;
}

bool SaveStringList(const std::string& path, const StringList& lines) {
    LineFileWriter out(path);
    for (const auto& line : lines) out.Add(line);
    return out.Close();
}

bool SaveTextAsLines(const std::string& path, std::string_view text) {
    LineFileWriter out(path);
    ForEachLine(text, [&](std::string_view line) { out.Add(line); });
    return out.Close();
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes) {
    // A replaced file keeps its mode; a new one gets what the umask leaves of 0666, as the
    // kernel applies it to a file created with that mode.
    struct stat old;
    const bool replacing = ::stat(path.c_str(), &old) == 0;
    static std::atomic<unsigned> serial{0};
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        // The process id separates running programs and the serial separates calls within one.
        // O_EXCL refuses a name already taken, and the next serial is tried.
        tmp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    // The bytes are synced before the rename, so the final name does not point at content still on
    // its way to disk.
    bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    if (replacing) ok = ::fchmod(fd, old.st_mode & 07777) == 0 && ok;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
    // On any failure `path` has not been replaced; only the temporary file has to go.
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

}  // namespace findlark
