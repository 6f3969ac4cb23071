#pragma once
// A fresh folder of its own below the system's temporary folder, removed with everything in
// it. The name is random and the folder made only where none was, so builds that test at the
// same time never meet.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

namespace findlark::test {

class TempDir {
  public:
    explicit TempDir(const std::string& tag = "test") {
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = "findlark-" + tag + "-";
            for (int i = 0; i < 10; ++i) name += kLetters[random() % 36];
            const auto path = std::filesystem::temp_directory_path() / name;
            std::error_code ec;
            if (std::filesystem::create_directory(path, ec)) {
                path_ = path;
                return;
            }
        }
        throw std::runtime_error("no temporary folder could be made");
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
