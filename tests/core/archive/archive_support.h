#pragma once
// A data directory with an archive, and searches to put into it, for the archive's tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>

#include "core/archive/result_archive.h"
#include "core/text/lines.h"
#include "support/temp_dir.h"

namespace findlark::test {

namespace fs = std::filesystem;

class ArchiveTest : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directory(dir_); }

    std::string Path(const std::string& name) const { return data_ + name; }
    std::string ResultDat() const { return Path("RESULT.DAT"); }
    void Touch(const std::string& path) const { ASSERT_TRUE(WriteFile(path, "page")); }
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.insert(e.path().filename().string());
        return names;
    }
    static std::string Bytes(const SearchRecord& r) {
        const auto b = EncodeSearchRecord(r);
        return std::string(reinterpret_cast<const char*>(b.data()), b.size());
    }

    // Pages and the archive of one search each.
    void TouchPagesOf(const SearchRecord& r) const {
        for (int k = 1; k <= kSearchEntries; ++k) {
            if (!r.EntryNames[k].empty()) Touch(Path(r.EntryPageIds[k] + ".html"));
        }
    }

    test::TempDir tmp_{"archive"};
    const fs::path root_ = tmp_.Path();
    const fs::path dir_ = root_ / "data";  // the data directory, inside root_
    const std::string data_ = dir_.string() + "/";
};

// A search that asked the given slots; each page id is derived from the search's letter.
inline SearchRecord Search(char letter, std::initializer_list<int> slots) {
    SearchRecord r;
    r.QueryText = std::string("search ") + letter;
    r.StartedAt = 36000.5;
    for (int k : slots) {
        r.EntryNames[k] = "Engine" + std::to_string(k);
        r.EntryPageIds[k] = std::string(8, letter) + static_cast<char>('A' + k / 26) +
                            static_cast<char>('A' + k % 26);
    }
    r.EntryNames[kMetaEntry] = kMetaEntryName;
    r.EntryPageIds[kMetaEntry] = std::string(10, letter);
    r.MetaHitCount = 5;
    return r;
}

}  // namespace findlark::test
