// Files through the wide API, so a path with umlauts works whatever the ANSI code page.
#include <windows.h>

#include <utility>

#include "core/platform/file.h"
#include "core/platform/wide_win.h"

// windows.h names its own ReplaceFile so.
#undef ReplaceFile

namespace findlark {

namespace {

// What a replaced file keeps of its attributes.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
// One ReadFile or WriteFile moves at most this much.
constexpr size_t kMaxCall = 1u << 30;

HANDLE Handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

// Maps each way of opening to an access and a disposition; the starting values are those of Write,
// which empties an existing file. Append and Read need the file to exist, Update makes it when
// missing and keeps its contents, and CreateNew fails when the name is taken.
File::File(const std::string& path, FileOpen how) {
    DWORD access = GENERIC_WRITE;
    DWORD disposition = CREATE_ALWAYS;
    switch (how) {
        case FileOpen::Read:
            access = GENERIC_READ;
            disposition = OPEN_EXISTING;
            break;
        case FileOpen::Write:
            break;
        case FileOpen::Update:
            access = GENERIC_READ | GENERIC_WRITE;
            disposition = OPEN_ALWAYS;
            break;
        case FileOpen::Append:
            // FILE_APPEND_DATA without FILE_WRITE_DATA makes the system put each write at the
            // current end of the file, whatever the file position is.
            access = FILE_APPEND_DATA | SYNCHRONIZE;
            disposition = OPEN_EXISTING;
            break;
        case FileOpen::CreateNew:
            disposition = CREATE_NEW;
            break;
    }
    // Shared like a POSIX file: others may read, write, rename or delete it meanwhile.
    const HANDLE h = CreateFileW(ToWide(path).c_str(), access,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null; it is turned into kNone,
    // the value that Close and the moves also leave behind.
    handle_ = h == INVALID_HANDLE_VALUE ? kNone : reinterpret_cast<intptr_t>(h);
}

File::~File() {
    if (IsOpen()) CloseHandle(Handle(handle_));
}

File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, kNone)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // The handle held so far has no other owner and would leak if it were overwritten. The
        // self-assignment test above keeps this from closing the handle that is to be kept.
        if (IsOpen()) CloseHandle(Handle(handle_));
        handle_ = std::exchange(other.handle_, kNone);
    }
    return *this;
}

std::optional<uint64_t> File::RegularSize() const {
    LARGE_INTEGER size;
    // A pipe or a console has no size to ask for, so the type is checked first and anything but a
    // disk file gives nullopt.
    if (GetFileType(Handle(handle_)) != FILE_TYPE_DISK || !GetFileSizeEx(Handle(handle_), &size))
        return std::nullopt;
    return static_cast<uint64_t>(size.QuadPart);
}

long long File::Read(char* into, size_t size) {
    DWORD n = 0;
    // The count is a DWORD, so the size is capped before the cast: a request for 4 GiB would
    // otherwise become 0 and look like the end of the data. A caller asking for more than 1 GiB
    // gets at most that much and has to call again.
    if (!ReadFile(Handle(handle_), into, static_cast<DWORD>(std::min(size, kMaxCall)), &n,
                  nullptr)) {
        // On a pipe this error means that the writer has closed its end, which is the normal end
        // of the data and not a failure.
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    }
    return n;
}

bool File::WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD n = 0;
        if (!WriteFile(Handle(handle_), bytes.data(),
                       static_cast<DWORD>(std::min(bytes.size(), kMaxCall)), &n, nullptr))
            return false;
        // Moves on by what was really written; 3 GiB go out in at least three rounds because of
        // kMaxCall. A failure in a later round leaves the earlier ones in the file.
        bytes.remove_prefix(n);
    }
    return true;
}

bool File::WriteAllAt(std::string_view bytes, uint64_t offset) {
    while (!bytes.empty()) {
        OVERLAPPED at{};
        // The 64-bit offset is split into two halves: 0x100000010 gives Offset 0x10 and OffsetHigh
        // 1. The handle was opened without FILE_FLAG_OVERLAPPED, so the call still waits for the
        // write; unlike pwrite, it also moves the file position.
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD n = 0;
        if (!WriteFile(Handle(handle_), bytes.data(),
                       static_cast<DWORD>(std::min(bytes.size(), kMaxCall)), &n, &at))
            return false;
        bytes.remove_prefix(n);
        offset += n;
    }
    return true;
}

bool File::Sync() { return FlushFileBuffers(Handle(handle_)) != 0; }

bool File::SetMode(FileMode mode) {
    // The present values are read first because the call below sets times and attributes together;
    // only the kept attribute bits are then exchanged for those in the mode.
    FILE_BASIC_INFO info{};
    if (!GetFileInformationByHandleEx(Handle(handle_), FileBasicInfo, &info, sizeof info))
        return false;
    info.FileAttributes = (info.FileAttributes & ~kKeptAttributes) | (mode & kKeptAttributes);
    // Zero attributes mean "leave unchanged" to the system. A file that had only the read-only
    // flag and is to lose it would come to 0 here and keep the flag, so NORMAL stands for "none".
    if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(Handle(handle_), FileBasicInfo, &info, sizeof info) != 0;
}

bool File::Close() {
    if (!IsOpen()) return false;
    // The handle is given up even when CloseHandle fails, so neither the destructor nor a second
    // Close touches it again.
    return CloseHandle(Handle(std::exchange(handle_, kNone))) != 0;
}

std::optional<uint64_t> RegularFileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(ToWide(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    // The size comes in two halves: high 1 and low 5 give 4294967301. The high half must be
    // widened before the shift, or its bits would be lost.
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::optional<FileMode> GetFileMode(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(ToWide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return static_cast<FileMode>(attributes & kKeptAttributes);
}

bool IsSpecialFile(const std::string& path) {
    // The devices of the Win32 name space ("\\.\..." and the reserved names such as NUL).
    if (path.rfind("\\\\.\\", 0) == 0) return true;
    // Access 0 asks only for the right to query, so a file that may not be read can still be
    // looked at. FILE_FLAG_BACKUP_SEMANTICS is what lets a folder be opened too.
    const HANDLE h = CreateFileW(ToWide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

// There is no execute permission looked at here: any existing path that is not a folder counts.
bool IsExecutableFile(const std::string& path) { return RegularFileSize(path).has_value(); }

std::string AbsolutePath(const std::string& path) {
    const std::wstring wide = ToWide(path);
    // With no buffer the call returns the size including the closing zero, with one the length
    // without it: "C:\a" gives 5, then 4. So n >= size means that the path outgrew the buffer in
    // between, and the given path is returned.
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    const DWORD n = size ? GetFullPathNameW(wide.c_str(), size, full.data(), nullptr) : 0;
    if (n == 0 || n >= size) return path;
    full.resize(n);
    return FromWide(full);
}

std::vector<std::string> FileNamesIn(const std::string& dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE h = FindFirstFileW(ToWide(dir + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileW has already delivered the first entry, so it is handled before the next one
    // is fetched.
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(FromWide(name));
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return names;
}

bool ReplaceFile(const std::string& from, const std::string& to) {
    const std::wstring source = ToWide(from), target = ToWide(to);
    constexpr DWORD kFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (MoveFileExW(source.c_str(), target.c_str(), kFlags)) return true;
    // Windows will not replace a read-only file, where POSIX replaces any file of a folder it
    // may write: the flag is taken off for the replace (the new file carries it again, see
    // WriteFileAtomic) and put back when the replace fails all the same.
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (error != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & FILE_ATTRIBUTE_READONLY) == 0 ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        !SetFileAttributesW(target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
        SetLastError(error);
        return false;
    }
    if (MoveFileExW(source.c_str(), target.c_str(), kFlags)) return true;
    const DWORD again = GetLastError();
    SetFileAttributesW(target.c_str(), attributes);
    SetLastError(again);
    return false;
}

bool RemoveFile(const std::string& path) { return DeleteFileW(ToWide(path).c_str()) != 0; }

std::FILE* OpenFileStream(const std::string& path, const char* mode) {
    std::wstring wideMode;
    for (const char* c = mode; *c; ++c) wideMode += static_cast<wchar_t>(*c);
    // Without the b the C library would turn line ends into CR LF and back; "r" becomes "rb" and
    // "r+" becomes "r+b", so the bytes match those on POSIX.
    if (wideMode.find(L'b') == std::wstring::npos) wideMode += L'b';
    return _wfopen(ToWide(path).c_str(), wideMode.c_str());
}

std::string LastFileError() { return SystemErrorText(GetLastError()); }

bool LastFileErrorWasNameTaken() {
    const DWORD error = GetLastError();
    // Meaningful only after a failed call: CreateFileW also sets ERROR_ALREADY_EXISTS when it
    // successfully opens an existing file for Write or Update.
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

int CurrentProcessId() { return static_cast<int>(GetCurrentProcessId()); }

std::string CurrentDirectory() {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::wstring dir(size, L'\0');
    const DWORD n = size ? GetCurrentDirectoryW(size, dir.data()) : 0;
    if (n == 0 || n >= size) return ".";
    dir.resize(n);
    return FromWide(dir);
}

}  // namespace findlark
