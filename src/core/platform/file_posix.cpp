/*
 * Implements files on raw POSIX descriptors, with path helpers that query, list, rename and
 * remove. A File gets its descriptor in the constructor, passes it on by move and gives it up in
 * Close or the destructor, so one object at a time owns it. A failure shows in the returned value
 * while its reason stays in errno. LastFileError and LastFileErrorWasNameTaken read that errno, so
 * they must be asked before another call can change it.
 */
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/platform/file.h"
#include "core/text/cp1252.h"

namespace findlark {

namespace {

int Flags(FileOpen how) {
    switch (how) {
        case FileOpen::Read:
            return O_RDONLY;
        case FileOpen::Write:
            return O_WRONLY | O_CREAT | O_TRUNC;
        // A symbolic link in the place of a file updated in place is never followed: the open
        // fails.
        case FileOpen::Update:
            return O_RDWR | O_CREAT | O_NOFOLLOW;
        case FileOpen::Append:
            // Without O_CREAT, appending to a missing file fails instead of making one.
            return O_WRONLY | O_APPEND | O_NOFOLLOW;
        case FileOpen::CreateNew:
            // O_EXCL joins the check and the creation in one step: of two processes trying the
            // same name, one gets EEXIST.
            return O_WRONLY | O_CREAT | O_EXCL;
    }
    return O_RDONLY;
}

int Fd(intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

// The umask cuts down 0666 (022 leaves 0644), and the mode counts only when the open creates the
// file.
File::File(const std::string& path, FileOpen how)
    : handle_(::open(path.c_str(), Flags(how) | O_CLOEXEC, 0666)) {}

File::~File() {
    if (IsOpen()) ::close(Fd(handle_));
}

File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, kNone)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // Without this close the descriptor held so far would leak.
        if (IsOpen()) ::close(Fd(handle_));
        handle_ = std::exchange(other.handle_, kNone);
    }
    return *this;
}

std::optional<uint64_t> File::RegularSize() const {
    struct stat st;
    if (::fstat(Fd(handle_), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

// May return fewer bytes than asked for; 0 is the end of the data, a negative value an error.
long long File::Read(char* into, size_t size) {
    for (;;) {
        const ssize_t n = ::read(Fd(handle_), into, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

bool File::WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(Fd(handle_), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take only a part: if 4 of 10 bytes went out, the next round sends the other
        // 6. After a failure, the earlier parts stay written.
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool File::WriteAllAt(std::string_view bytes, uint64_t offset) {
    while (!bytes.empty()) {
        // pwrite leaves the descriptor's own position alone, so a later Read or WriteAll on it is
        // not shifted.
        const ssize_t n =
            ::pwrite(Fd(handle_), bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

bool File::Sync() { return ::fsync(Fd(handle_)) == 0; }

bool File::SetMode(FileMode mode) { return ::fchmod(Fd(handle_), mode & 07777) == 0; }

bool File::Close() {
    if (!IsOpen()) return false;
    // The handle is cleared first, so the destructor cannot close the same number again after it
    // has gone to another file.
    return ::close(Fd(std::exchange(handle_, kNone))) == 0;
}

std::optional<uint64_t> RegularFileSize(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

std::optional<FileMode> GetFileMode(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    // Drops the file type bits: 0100644 becomes 0644, the form SetMode takes.
    return static_cast<FileMode>(st.st_mode & 07777);
}

// lstat does not follow a link, so a link to a device is not special here.
bool IsSpecialFile(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ||
                                               S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

bool IsExecutableFile(const std::string& path) {
    // The size only proves a regular file; X_OK alone also holds for a searchable folder.
    return RegularFileSize(path).has_value() && ::access(path.c_str(), X_OK) == 0;
}

std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.string();
}

std::vector<std::string> FileNamesIn(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    // A folder that cannot be opened gives the same empty list as an empty one.
    if (!d) return names;
    while (const dirent* entry = ::readdir(d)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(d);
    return names;
}

bool ReplaceFile(const std::string& from, const std::string& to) {
    // Within one file system the name changes over in one step; across two the rename fails.
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::FILE* OpenFileStream(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

std::string LastFileError() {
    // Taken first: looking up the locale below may set errno itself.
    const int error = errno;
    // The program speaks German: the C library's German words where that locale is there, in
    // UTF-8 so that the umlauts come through; otherwise its own.
    static const locale_t german = [] {
        const locale_t l = ::newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
        return l ? l : ::newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    }();
    if (german) return Utf8ToCp1252(::strerror_l(error, german));
    return Utf8ToCp1252(std::generic_category().message(error));
}

bool LastFileErrorWasNameTaken() { return errno == EEXIST; }

int CurrentProcessId() { return static_cast<int>(::getpid()); }

std::string CurrentDirectory() {
    char cwd[PATH_MAX];
    return ::getcwd(cwd, sizeof cwd) ? cwd : ".";
}

}  // namespace findlark
