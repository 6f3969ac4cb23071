#pragma once
// Line files and string lists. A string list is the working structure of all page
// processing: read with CR LF, CR or LF as line break, written with CR LF.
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
class CfgLineReader {
public:
    explicit CfgLineReader(std::string_view bytes);
    bool AtEnd() const { return pos_ >= text_.size(); }
    // An empty line at the end of the file.
    std::string ReadLine();

private:
    std::string_view text_;
    size_t pos_ = 0;
};

// Whole-file I/O. ReadFile gives nothing when the file cannot be opened or read.
std::optional<std::string> ReadFile(const std::string& path);
bool FileExists(const std::string& path);
bool WriteFile(const std::string& path, std::string_view bytes);
// Writes a temporary file in the same folder and renames it over `path`, so a crash or a
// full disk leaves either the old file or the new one, never a torn one.
bool WriteFileAtomic(const std::string& path, std::string_view bytes);

inline StringList LoadStringList(const std::string& path) {
    return SplitLines(ReadFile(path).value_or(std::string()));
}
inline bool SaveStringList(const std::string& path, const StringList& lines) {
    return WriteFile(path, JoinLines(lines));
}

}  // namespace findlark
