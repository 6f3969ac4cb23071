#pragma once
// A private folder for targets whose entry point reads files: made once per process in
// memory-backed storage where there is some, removed when the process ends.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/text/lines.h"

namespace findlark::fuzz {

class ScratchDir {
  public:
    ScratchDir() {
        const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : P_tmpdir;
        std::string pattern = std::string(base) + "/findlark-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) ::abort();
        path_ = pattern + "/";
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // Ends with the path separator, as a data directory does.
    const std::string& Path() const { return path_; }

    std::string Put(std::string_view name, std::string_view bytes) const {
        const std::string file = path_ + std::string(name);
        if (!WriteFile(file, bytes)) ::abort();
        return file;
    }

  private:
    std::string path_;
};

// One folder for the whole run; a static object so that it is removed at a normal exit.
inline const ScratchDir& Scratch() {
    static const ScratchDir dir;
    return dir;
}

}  // namespace findlark::fuzz
