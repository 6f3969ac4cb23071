/*
 * Opens, writes, replaces and removes real files below a temporary directory and looks at what is
 * then on disk. A file written through File is closed before its content is read back, so the
 * checks see stored bytes and not a state held by an open handle. The last test reads the error
 * state, which follows the most recent failure and so is copied before the next one.
 */
#include "core/platform/file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace findlark {
namespace {

// Collects the file in pieces of up to 7 bytes, so a 9-byte file takes two reads and the joining
// is tested too. Zero or a negative count ends the loop.
std::string ReadAll(const std::string& path) {
    File file(path, FileOpen::Read);
    std::string out;
    char buffer[7];
    for (long long n; (n = file.Read(buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(n));
    return out;
}

// What each way of opening does to a file that is there and to one that is not.
struct OpenCase {
    FileOpen how;
    const char* name;
    bool opensExisting;
    bool createsMissing;
    const char* afterWritingXy;  // the existing file "abc" after "xy" is written at its place
};

TEST(PlatformFile, EachOpenModeTreatsExistingAndMissingFilesAsDocumented) {
    const OpenCase cases[] = {
        {FileOpen::Read, "Read", true, false, "abc"},
        {FileOpen::Write, "Write", true, true, "xy"},
        {FileOpen::Update, "Update", true, true, "xyc"},
        {FileOpen::Append, "Append", true, false, "abcxy"},
        {FileOpen::CreateNew, "CreateNew", false, true, "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir tmp("platform-file");
        const std::string existing = tmp.Write("E.DAT", "abc");
        {
            File file(existing, c.how);
            EXPECT_EQ(file.IsOpen(), c.opensExisting);
            // Read is left out of the writing, and CreateNew has no open file here, so both rows
            // expect "abc" unchanged.
            if (file.IsOpen() && c.how != FileOpen::Read) {
                // Update writes at offset 0 over the old bytes without shortening the file: "xy"
                // over "abc" gives "xyc".
                EXPECT_TRUE(c.how == FileOpen::Update ? file.WriteAllAt("xy", 0)
                                                      : file.WriteAll("xy"));
                EXPECT_TRUE(file.Sync());
                EXPECT_TRUE(file.Close());
            }
        }
        EXPECT_EQ(ReadAll(existing), c.afterWritingXy);
        // The unnamed File is destroyed at the end of this statement, so it no longer holds M.DAT
        // open when the file's existence is checked.
        EXPECT_EQ(File(tmp / "M.DAT", c.how).IsOpen(), c.createsMissing);
        EXPECT_EQ(tmp.Exists("M.DAT"), c.createsMissing);
    }
}

TEST(PlatformFile, BytesGoThroughUnchangedAndSizesAreOfRegularFilesOnly) {
    const test::TempDir tmp("platform-file");
    // CR LF and Ctrl-Z stay what they are: every file is opened in binary.
    const std::string bytes(
        "a\r\nb\nc\x1A"
        "d\0e",
        9);
    const std::string path = tmp / "B.DAT";
    {
        File file(path, FileOpen::Write);
        ASSERT_TRUE(file.WriteAll(bytes));
        EXPECT_EQ(file.RegularSize(), bytes.size());
    }
    EXPECT_EQ(ReadAll(path), bytes);
    EXPECT_EQ(RegularFileSize(path), bytes.size());
    EXPECT_EQ(RegularFileSize(tmp.str()), std::nullopt);
    EXPECT_EQ(RegularFileSize(tmp / "none"), std::nullopt);
    std::FILE* stream = OpenFileStream(path, "rb");
    ASSERT_NE(stream, nullptr);
    char read[16];
    EXPECT_EQ(std::fread(read, 1, sizeof read, stream), bytes.size());
    std::fclose(stream);
}

TEST(PlatformFile, ReplaceTakesThePlaceOfTheOldFileAndRemoveDeletes) {
    const test::TempDir tmp("platform-file");
    const std::string from = tmp.Write("new", "NEW");
    const std::string to = tmp.Write("old", "OLD");
    EXPECT_TRUE(ReplaceFile(from, to));
    EXPECT_EQ(tmp.Read("old"), "NEW");
    EXPECT_FALSE(tmp.Exists("new"));
    // The source is gone by now, so this replacement fails, and the successful removal after it
    // shows that the target outlived the failure.
    EXPECT_FALSE(ReplaceFile(from, to));
    EXPECT_TRUE(RemoveFile(to));
    EXPECT_FALSE(RemoveFile(to));
    EXPECT_FALSE(tmp.Exists("old"));
}

TEST(PlatformFile, AFailureLeavesTheSystemsReason) {
    const test::TempDir tmp("platform-file");
    EXPECT_FALSE(File(tmp / "none/F.DAT", FileOpen::Write).IsOpen());
    const std::string missing = LastFileError();
    EXPECT_FALSE(missing.empty());
    EXPECT_FALSE(LastFileErrorWasNameTaken());

    const std::string taken = tmp.Write("T.DAT", "x");
    EXPECT_FALSE(File(taken, FileOpen::CreateNew).IsOpen());
    EXPECT_TRUE(LastFileErrorWasNameTaken());
    EXPECT_NE(LastFileError(), missing);
}

}  // namespace
}  // namespace findlark
