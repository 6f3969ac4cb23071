#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "core/platform/wide_win.h"
#include "core/text/atomic_writers.h"
#include "support/temp_dir.h"

namespace findlark {
namespace {

using test::AtomicWriter;

// What Windows keeps of a file's mode: a new file is neither read-only nor hidden, and a
// replaced one keeps both flags, as a replaced file keeps its mode on POSIX.
class AtomicWriteAttributes : public testing::TestWithParam<AtomicWriter> {
  protected:
    DWORD Attributes() const { return GetFileAttributesW(ToWide(path_).c_str()); }
    void Set(DWORD attributes) const {
        ASSERT_TRUE(SetFileAttributesW(ToWide(path_).c_str(), attributes));
    }

    const test::TempDir tmp_{"mode"};
    const std::string path_ = tmp_ / GetParam().fileName;
};

TEST_P(AtomicWriteAttributes, ANewFileIsPlainAReplacedOneKeepsItsFlags) {
    ASSERT_TRUE(GetParam().write(tmp_.Data(), path_));
    EXPECT_EQ(Attributes() & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);

    Set(FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(GetParam().write(tmp_.Data(), path_));
    EXPECT_NE(Attributes() & FILE_ATTRIBUTE_HIDDEN, 0u);

    Set(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    if (GetParam().replaces) {
        ASSERT_TRUE(GetParam().write(tmp_.Data(), path_));
        EXPECT_EQ(Attributes() & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
                  static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    }
    Set(FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp_.Path()), {}), 1);
}

INSTANTIATE_TEST_SUITE_P(Writers, AtomicWriteAttributes, testing::ValuesIn(test::kAtomicWriters),
                         test::AtomicWriterName);

}  // namespace
}  // namespace findlark
