#pragma once
// A fresh data directory per test, removed afterwards; safe under ctest -j.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/text/lines.h"

namespace findlark {

class TempDataDir {
  public:
    TempDataDir() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "findlark_results_XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data()) ? tmpl + "/" : std::string();
    }
    ~TempDataDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDataDir(const TempDataDir&) = delete;
    TempDataDir& operator=(const TempDataDir&) = delete;

    // Ends with the separator, as the data directory always does.
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + name; }
    std::string Read(const std::string& name) const {
        return ReadFile(File(name)).value_or("<missing>");
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

  private:
    std::string path_;
};

}  // namespace findlark
