#include <gtest/gtest.h>

#include <filesystem>

#include "core/platform/file.h"
#include "support/temp_dir.h"

namespace findlark {
namespace {

// A link in the place of a file is replaced by the new file; what it pointed to is untouched.
TEST(PlatformFilePosix, ReplaceDoesNotFollowASymbolicLink) {
    const test::TempDir tmp("platform-file");
    const std::string target = tmp.Write("target", "TARGET");
    std::filesystem::create_symlink(target, tmp / "link");
    EXPECT_FALSE(File(tmp / "link", FileOpen::CreateNew).IsOpen());
    EXPECT_TRUE(LastFileErrorWasNameTaken());
    EXPECT_TRUE(ReplaceFile(tmp.Write("new", "NEW"), tmp / "link"));
    EXPECT_FALSE(std::filesystem::is_symlink(tmp / "link"));
    EXPECT_EQ(tmp.Read("link"), "NEW");
    EXPECT_EQ(tmp.Read("target"), "TARGET");
}

}  // namespace
}  // namespace findlark
