#pragma once
// Line files and string lists. A string list is the working structure of all page
// processing: read with CR LF, CR or LF as line break, written with CR LF.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/file.h"
#include "core/text/file_failure.h"

namespace findlark {

using StringList = std::vector<std::string>;

// Calls `line` with each line of `text`, split at CR LF, CR or LF; a NUL ends the text; a
// break at the very end adds no empty line.
template <class F>
void ForEachLine(std::string_view text, F&& line) {
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);
    size_t start = 0;
    // The next CR and the next LF, each searched for again only once passed: every byte is
    // looked at at most once per kind, whichever breaks the text uses, and memchr is fast.
    size_t cr = text.find('\r'), lf = text.find('\n');
    auto next = [&](size_t& at, char c) {
        if (at != std::string_view::npos && at < start) at = text.find(c, start);
        return at == std::string_view::npos ? text.size() : at;
    };
    while (start < text.size()) {
        const size_t end = std::min(next(cr, '\r'), next(lf, '\n'));
        line(text.substr(start, end - start));
        start = end + 1;
        if (start < text.size() && text[end] == '\r' && text[start] == '\n') ++start;
    }
}

StringList SplitLines(std::string_view text);
// The same lines as views into `text`, in a list of exactly their number: a big page costs
// 16 bytes a line on top of its text.
std::vector<std::string_view> SplitLineViews(std::string_view text);
// Every line followed by CR LF.
std::string JoinLines(const StringList& lines);

// The line reader of the engine definition file: a line ends at CR, optionally followed by
// LF; an LF without CR before it is text; the first Ctrl-Z (26) ends the file. A file that
// holds no CR at all (written on Linux) ends its lines at LF instead, and a file that starts
// with the UTF-8 byte order mark is read as UTF-8 and converted to Windows-1252.
// The file is read as the lines are asked for, so a huge file costs only what is kept.
class CfgLineReader {
  public:
    // Reads `file` (not owned) from where it stands; a null file reads as empty. A seekable
    // file is looked through for a CR first and then read from the start again.
    explicit CfgLineReader(std::FILE* file);
    bool AtEnd() { return Peek() < 0; }
    // The next line, of which at most `keep` characters are kept (the rest is read past); an
    // empty line at the end of the file. With `skipBlanks`, leading spaces are read past
    // before anything is kept.
    std::string ReadLine(size_t keep = std::string::npos, bool skipBlanks = false);
    // The last line was longer than what ReadLine kept of it.
    bool LastLineCut() const { return cut_; }

  private:
    // The next byte, or -1 at the end of the file or at its first Ctrl-Z.
    int Peek();

    std::FILE* file_;
    char buffer_[64 * 1024];
    size_t pos_ = 0;
    size_t size_ = 0;
    bool ended_ = false;
    bool lfEnds_ = false;
    bool utf8_ = false;
    bool cut_ = false;
};

// Whole-file I/O. ReadFile gives nothing when the file cannot be opened or read, and then
// tells why through `failure` when given one.
std::optional<std::string> ReadFile(const std::string& path, FileFailure* failure = nullptr);
bool FileExists(const std::string& path);
// A file of the data folder, written anew and renamed into place (FileReplacement).
FileResult WriteFile(const std::string& path, std::string_view bytes);
// A file the user named, written where the name leads, through a link too
// (--json /dev/stdout); never one of the data folder.
FileResult WriteNamedFile(const std::string& path, std::string_view bytes);
// Writes a temporary file in the same folder and renames it over `path`, so a crash or a
// full disk leaves either the old file or the new one, never a torn one.
FileResult WriteFileAtomic(const std::string& path, std::string_view bytes);

inline StringList LoadStringList(const std::string& path) {
    return SplitLines(ReadFile(path).value_or(std::string()));
}
// Writes a line file as the lines come, every line followed by CR LF, in chunks: the lines
// are never joined in memory.
// A file written under a temporary name next to `path`, which takes `path`'s place at
// Commit: whatever lies there, a symbolic link too, is replaced and never followed, and a
// crash leaves the old file or the new one. A file not committed is removed. A device or
// pipe at `path` (/dev/stdout, say) is written in place instead.
class FileReplacement {
  public:
    explicit FileReplacement(std::string path);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    void Write(std::string_view bytes);
    // Closes the file (synced to the disk first when asked, and given `mode` when there is
    // one) and puts it in place; the first step that failed, if any.
    FileResult Commit(bool sync = false, std::optional<FileMode> mode = std::nullopt);

  private:
    void Check(bool ok);  // keeps the reason of the first step that failed

    std::string path_;
    std::string tmp_;
    File file_;
    bool ok_ = true;
    std::string reason_;
};

class LineFileWriter {
  public:
    explicit LineFileWriter(const std::string& path);
    LineFileWriter(const LineFileWriter&) = delete;
    LineFileWriter& operator=(const LineFileWriter&) = delete;
    void Add(std::string_view line);
    // Writes what is left and puts the file in place; the first step that failed, if any.
    FileResult Close();

  private:
    FileReplacement file_;
    std::string chunk_;
};

// A walk over lines in another order than the one they lie in memory in waits on memory for
// nearly every line once the lines outgrow the caches. Asking for line i + kLinesAhead while
// line i is worked on hides most of that wait.
inline constexpr size_t kLinesAhead = 8;
inline void Prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}
// Asks the processor to fetch the memory block of line `i` (when there is one) that holds its
// byte `at`. Its length is not looked at: that would wait for the line's entry.
inline void PrefetchLine(const StringList& lines, size_t i, size_t at = 0) {
    if (i < lines.size()) Prefetch(lines[i].data() + at);
}

FileResult SaveStringList(const std::string& path, const StringList& lines);
// Saves `text` as the lines SplitLines makes of it, without making them.
FileResult SaveTextAsLines(const std::string& path, std::string_view text);

}  // namespace findlark
