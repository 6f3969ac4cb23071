#pragma once
// Files as the platform opens them: always binary, named by the core's Windows-1252 paths.
// A failed call leaves its reason for LastFileError on the same thread.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace findlark {

// The separator of the folders of a path (the data directory always ends with it) and of the
// entries of the program search path.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
inline constexpr char kSearchPathSeparator = ';';
#else
inline constexpr char kPathSeparator = '/';
inline constexpr char kSearchPathSeparator = ':';
#endif

// Whether a program name says where it lies, rather than leaving it to the search path.
inline bool HasDirectoryPart(std::string_view path) {
#ifdef _WIN32
    return path.find_first_of("\\/:") != std::string_view::npos;
#else
    return path.find('/') != std::string_view::npos;
#endif
}

// Updating and appending fail on a symbolic link (POSIX) rather than follow it and write
// where it points; the files of the data folder that are written whole are written anew and
// renamed (FileReplacement), which replaces such a link.
enum class FileOpen {
    Read,       // an existing file
    Write,      // created, or emptied when it exists; through a link (a file a user named)
    Update,     // read and written where asked, created when missing, never emptied
    Append,     // an existing file, every write at its end
    CreateNew,  // fails when the name is taken (also by a symbolic link)
};

// The permission bits of a file (POSIX) or its read-only attribute (Windows): what a file
// replaced by a new one keeps.
using FileMode = uint32_t;

class File {
  public:
    File() = default;
    File(const std::string& path, FileOpen how);
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool IsOpen() const { return handle_ != kNone; }
    // The size of a regular file; nothing for anything else.
    std::optional<uint64_t> RegularSize() const;
    // Bytes read, 0 at the end, -1 on an error; an interrupted read is taken up again.
    long long Read(char* into, size_t size);
    bool WriteAll(std::string_view bytes);
    bool WriteAllAt(std::string_view bytes, uint64_t offset);
    // To the disk before it returns: the file survives a crash as written.
    bool Sync();
    bool SetMode(FileMode mode);
    // False when the close, or a write the system delayed, failed.
    bool Close();

  private:
    static constexpr intptr_t kNone = -1;
    intptr_t handle_ = kNone;  // a descriptor, or a Windows HANDLE
};

std::optional<uint64_t> RegularFileSize(const std::string& path);
// A device, a pipe or a socket (not a regular file, folder or symbolic link): written in
// place, since a file put in its place would not be what the writer meant.
bool IsSpecialFile(const std::string& path);
// A regular file this process may run (on Windows: any regular file).
bool IsExecutableFile(const std::string& path);
// `path` made absolute against the working directory; as it is when that fails.
std::string AbsolutePath(const std::string& path);
// The names of the entries of a folder, without "." and ".."; none when it cannot be read.
std::vector<std::string> FileNamesIn(const std::string& dir);
std::optional<FileMode> GetFileMode(const std::string& path);
// Puts `from` in the place of `to` in one step; a file or link at `to` is replaced, never
// followed.
bool ReplaceFile(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& path);
// A C stream on the file, in binary; `mode` as for fopen ("rb", "wb").
std::FILE* OpenFileStream(const std::string& path, const char* mode);
// The system's words for why the last file call of this thread failed.
std::string LastFileError();
// Whether the last file call of this thread failed because the name was taken.
bool LastFileErrorWasNameTaken();
int CurrentProcessId();
// The working directory, without a trailing separator; "." when it cannot be had.
std::string CurrentDirectory();

}  // namespace findlark
