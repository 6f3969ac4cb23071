#pragma once
// Line files and string lists. A string list is the working structure of all page
// processing: read with CR LF, CR or LF as line break, written with CR LF.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace findlark {

using StringList = std::vector<std::string>;

// Splits at CR LF, CR or LF; a NUL ends the text; a break at the very end adds no empty line.
StringList SplitLines(std::string_view text);
// Every line followed by CR LF.
std::string JoinLines(const StringList& lines);

// The line reader of the engine definition file: a line ends at CR, optionally followed by
// LF; an LF without CR before it is text; the first Ctrl-Z (26) ends the file.
// The file is read as the lines are asked for, so a huge file costs only what is kept.
class CfgLineReader {
  public:
    // Reads `file` (not owned) from where it stands; a null file reads as empty.
    explicit CfgLineReader(std::FILE* file) : file_(file) {}
    bool AtEnd() { return Peek() < 0; }
    // The next line, of which at most `keep` bytes are kept (the rest is read past); an
    // empty line at the end of the file.
    std::string ReadLine(size_t keep = std::string::npos);

  private:
    // The next byte, or -1 at the end of the file or at its first Ctrl-Z.
    int Peek();

    std::FILE* file_;
    char buffer_[64 * 1024];
    size_t pos_ = 0;
    size_t size_ = 0;
    bool ended_ = false;
};

// Whole-file I/O. ReadFile gives nothing when the file cannot be opened or read.
std::optional<std::string> ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// The size of a regular file; nothing for anything else.
std::optional<uint64_t> RegularFileSize(const std::string& path);
bool WriteFile(const std::string& path, std::string_view bytes);
// Writes a temporary file in the same folder and renames it over `path`, so a crash or a
// full disk leaves either the old file or the new one, never a torn one.
bool WriteFileAtomic(const std::string& path, std::string_view bytes);

inline StringList LoadStringList(const std::string& path) {
    return SplitLines(ReadFile(path).value_or(std::string()));
}
// Every line followed by CR LF, written as it goes: the lines are never joined in memory.
bool SaveStringList(const std::string& path, const StringList& lines);

}  // namespace findlark
