#pragma once
// Temporary folders, fake browser scripts and a wait for their output, shared by the
// launcher's tests.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "core/text/lines.h"

namespace findlark::test {

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    explicit TempDir(const std::string& tag = "launch") {
        std::random_device rd;
        for (;;) {
            path_ =
                std::filesystem::temp_directory_path() /
                ("findlark-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
            if (std::filesystem::create_directory(path_)) break;
        }
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string str() const { return path_.string(); }
    // A path inside, its folders created.
    std::string Make(const std::string& relative) const {
        const auto p = path_ / relative;
        std::filesystem::create_directories(p.parent_path());
        return p.string();
    }
    std::string Write(const std::string& relative, const std::string& text) const {
        const std::string p = Make(relative);
        WriteFile(p, text);
        return p;
    }

  private:
    std::filesystem::path path_;
};

// An executable script that writes its arguments, one per line, to `outFile`; written to a
// temporary name first so a reader never sees half of it.
inline std::string WriteFakeBrowser(const TempDir& dir, const std::string& relative,
                                    const std::string& outFile) {
    const std::string path = dir.Write(relative,
                                       "#!/bin/sh\n"
                                       "printf '%s\\n' \"$@\" > '" +
                                           outFile +
                                           ".part'\n"
                                           "mv '" +
                                           outFile + ".part' '" + outFile + "'\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

// The file's text once it exists, or nothing after a generous wait.
inline std::optional<std::string> WaitForFile(const std::string& path) {
    for (int i = 0; i < 1000; ++i) {
        if (auto text = ReadFile(path)) return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

}  // namespace findlark::test
