/*
 * Runs the archive functions on real files in a temporary data directory and compares bytes and
 * file names with what they should leave behind. The tests build RESULT.DAT directly from encoded
 * records, so its starting state does not depend on the code that adds searches. A call then
 * appends a record, starts the archive afresh, deletes pages or reads records back. Comparing the
 * whole directory listing makes a file deleted by mistake show up just like one that was left
 * over. The page id tests at the top need no directory.
 */
#include "core/archive/result_archive.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "core/archive/archive_support.h"
#include "core/text/lines.h"
#include "support/temp_dir.h"

namespace findlark {
namespace {

using test::ArchiveTest;
using test::Search;
namespace fs = std::filesystem;

TEST(PageFileId, TenUniformLettersThatDifferEvenWhenMadeBackToBack) {
    std::array<int, 26> counts{};
    std::set<std::string> ids;
    constexpr int kIds = 5000;
    for (int i = 0; i < kIds; ++i) {
        const std::string id = MakePageFileId();
        ASSERT_TRUE(IsPageFileId(id)) << id;
        ids.insert(id);
        // The index relies on the check above: letters A to Z give 0 to 25, and any other
        // character would write outside counts.
        for (char c : id) ++counts[static_cast<size_t>(c - 'A')];
    }
    EXPECT_EQ(ids.size(), static_cast<size_t>(kIds));
    // 50000 letters: about 1923 each, standard deviation about 43.
    for (int n : counts) {
        // Both bounds lie a little over five standard deviations from the mean, 223 below and 227
        // above, so chance alone hardly ever fails this.
        EXPECT_GT(n, 1700);
        EXPECT_LT(n, 2150);
    }
    EXPECT_EQ(MakePageFileId(3).size(), 3u);
}

TEST(PageFileId, OnlyTheFormTheSystemWritesIsAccepted) {
    // Several refused ids have exactly ten characters, such as "../RESULT.", so the length alone
    // cannot turn them away. The explicit length 10 keeps the NUL inside its string, which would
    // otherwise end at ABCDE. The split literal ends the hex escape before the B, which is a hex
    // digit too.
    const std::pair<std::string, bool> cases[] = {
        {"ABCDEFGHIJ", true},
        {"ZZZZZZZZZZ", true},
        {"ABCDEFGHI", false},
        {"ABCDEFGHIJK", false},
        {"abcdefghij", false},
        {"", false},
        {"../RESULT.", false},
        {"ABCDEFGHI/", false},
        {std::string("ABCDE\0GHIJ", 10), false},
        {"\xC4"
         "BCDEFGHIJ",
         false},
        {"ABCDE FGHI", false},
        {"..\\..\\ABCD", false},
    };
    for (const auto& [id, ok] : cases) EXPECT_EQ(IsPageFileId(id), ok) << id;
}

TEST_F(ArchiveTest, ANewArchiveHoldsOneRecord) {
    const SearchRecord r = Search('A', {1, 40});
    ASSERT_TRUE(ArchiveSearch(data_, r, true));
    EXPECT_EQ(ReadFile(ResultDat()), Bytes(r));
    // Removed so that the second call also starts without an archive, this time with the flag
    // false.
    fs::remove(ResultDat());
    ASSERT_TRUE(ArchiveSearch(data_, r, false));
    EXPECT_EQ(ReadFile(ResultDat()), Bytes(r));
    EXPECT_EQ(Files(), std::set<std::string>{"RESULT.DAT"});
}

TEST_F(ArchiveTest, AppendGoesAfterTheLastWholeRecordOverStrayBytes) {
    const SearchRecord a = Search('A', {1}), b = Search('B', {2}), c = Search('C', {3});
    ASSERT_TRUE(WriteFile(ResultDat(), Bytes(a) + Bytes(b) + std::string(100, '\x7F')));
    // Two records of 2600 bytes and 100 stray ones. The append must start at 5200, not 5300, which
    // gives 7800 bytes.
    ASSERT_EQ(fs::file_size(ResultDat()), 5300u);
    ASSERT_TRUE(ArchiveSearch(data_, c, true));
    EXPECT_EQ(fs::file_size(ResultDat()), 7800u);
    EXPECT_EQ(ReadFile(ResultDat()), Bytes(a) + Bytes(b) + Bytes(c));
}

TEST_F(ArchiveTest, WithoutStoreResultTheOldPagesGoAndOnlyTheNewSearchStays) {
    // Slot 72 is the last engine slot. Its page id ends in C and U, from 72 / 26 = 2 and 72 % 26 =
    // 20.
    const SearchRecord old[] = {Search('A', {1, 2, 40}), Search('B', {3}), Search('C', {72})};
    std::string archive;
    std::set<std::string> named;
    for (const auto& r : old) {
        archive += Bytes(r);
        for (int k = 1; k <= kSearchEntries; ++k) {
            if (r.EntryNames[k].empty()) continue;
            Touch(Path(r.EntryPageIds[k] + ".html"));
            named.insert(r.EntryPageIds[k] + ".html");
        }
    }
    ASSERT_EQ(named.size(), 8u);  // five engine pages and three meta pages
    ASSERT_TRUE(WriteFile(ResultDat(), archive));

    // Pages no used entry names, raw pages, and pages of the current search stay.
    const SearchRecord current = Search('D', {5});
    Touch(Path(current.EntryPageIds[5] + ".html"));
    Touch(Path(current.EntryPageIds[kMetaEntry] + ".html"));
    Touch(Path("QQQQQQQQQQ.html"));
    Touch(Path("Engine1.TMP"));
    // Taken before the call, so the expected listing is this one less the named pages. Both a page
    // left over and a page wrongly deleted then fail the comparison.
    const auto before = Files();

    ASSERT_TRUE(ArchiveSearch(data_, current, false));
    EXPECT_EQ(ReadFile(ResultDat()), Bytes(current));
    std::set<std::string> expected;
    for (const auto& f : before) {
        if (!named.count(f)) expected.insert(f);
    }
    EXPECT_EQ(Files(), expected);
}

TEST_F(ArchiveTest, EntriesWithoutANameOrWithAForeignIdDeleteNothing) {
    // A doctored archive: ids that point elsewhere, or unused entries with an id.
    const fs::path outside = root_ / "OUTSIDE.html";
    ASSERT_TRUE(WriteFile(outside.string(), "keep"));
    SearchRecord r;
    r.EntryNames[1] = "Evil";
    // Ten characters long, so it passes on length. With ".html" added it would lead from the data
    // directory to the file outside.
    r.EntryPageIds[1] = "../OUTSIDE";
    r.EntryNames[2] = "Evil";
    r.EntryPageIds[2] = "ABCDEFGHI";  // nine letters
    r.EntryNames[3] = "Evil";
    r.EntryPageIds[3] = "abcdefghij";
    r.EntryPageIds[4] = "UNUSEDPAGE";  // no name: not used
    // The one entry whose page must go. Without it the test would also pass if nothing were
    // deleted at all.
    r.EntryNames[5] = "Fine";
    r.EntryPageIds[5] = "FINEFINEFI";
    for (const char* f :
         {"ABCDEFGHI.html", "abcdefghij.html", "UNUSEDPAGE.html", "FINEFINEFI.html"})
        Touch(Path(f));
    ASSERT_TRUE(WriteFile(ResultDat(), Bytes(r) + "torn tail"));

    DeleteArchivedPages(data_);
    EXPECT_EQ(Files(), (std::set<std::string>{"RESULT.DAT", "ABCDEFGHI.html", "abcdefghij.html",
                                              "UNUSEDPAGE.html"}));
    EXPECT_TRUE(fs::exists(outside));
}

TEST_F(ArchiveTest, ReadingSkipsATornLastRecordAndCrossesItsBuffer) {
    std::string archive;
    for (int i = 0; i < 130; ++i) {
        SearchRecord r;
        r.QueryText = "q" + std::to_string(i);
        archive += Bytes(r);
    }
    // 2599 is one byte short of a record, the longest tail that must still be ignored.
    for (size_t tail : {size_t{0}, size_t{1}, size_t{2599}}) {
        ASSERT_TRUE(WriteFile(ResultDat(), archive + std::string(tail, 'x')));
        const auto records = ReadArchive(ResultDat());
        ASSERT_EQ(records.size(), 130u) << tail;
        for (int i = 0; i < 130; ++i) ASSERT_EQ(records[i].QueryText, "q" + std::to_string(i));
    }
    for (size_t size : {size_t{0}, size_t{2599}}) {
        ASSERT_TRUE(WriteFile(ResultDat(), archive.substr(0, size)));
        EXPECT_TRUE(ReadArchive(ResultDat()).empty()) << size;
    }
    EXPECT_TRUE(ReadArchive(Path("none.dat")).empty());
    EXPECT_TRUE(ReadArchive(data_).empty());  // a directory
}

TEST_F(ArchiveTest, ErrorsAreReturnedNotThrown) {
    fs::create_directory(ResultDat());
    EXPECT_FALSE(ArchiveSearch(data_, Search('A', {1}), true));
    EXPECT_FALSE(ArchiveSearch(data_ + "missing/", Search('A', {1}), true));
    EXPECT_FALSE(ArchiveSearch(data_ + "missing/", Search('A', {1}), false));
    // There is no result to check: an exception leaving this call would fail the test.
    DeleteArchivedPages(data_ + "missing/");
}

}  // namespace
}  // namespace findlark
