#pragma once
// A fresh folder of its own below the system's temporary folder, removed with everything in
// it. The name is made unique by mkdtemp, so builds that test at the same time never meet.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace findlark::test {

class TempDir {
  public:
    explicit TempDir(const std::string& tag = "test") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("findlark-" + tag + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string str() const { return path_.string(); }
    // With the trailing separator, as a data directory always is.
    std::string Data() const { return path_.string() + "/"; }
    std::string File(const std::string& relative) const { return (path_ / relative).string(); }
    std::string operator/(const std::string& relative) const { return File(relative); }

    // A path inside, its folders created.
    std::string Make(const std::string& relative) const {
        const auto p = path_ / relative;
        std::filesystem::create_directories(p.parent_path());
        return p.string();
    }
    std::string Write(const std::string& relative, const std::string& bytes) const {
        const std::string p = Make(relative);
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // The bytes of a file inside, or "<missing>".
    std::string Read(const std::string& relative) const {
        std::ifstream in(File(relative), std::ios::binary);
        if (!in) return "<missing>";
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& relative) const {
        return std::filesystem::exists(path_ / relative);
    }

  private:
    std::filesystem::path path_;
};

}  // namespace findlark::test
