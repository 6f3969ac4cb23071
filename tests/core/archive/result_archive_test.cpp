/*
 * Checks the search archive against real files in a temporary directory: the form of page ids,
 * appending to RESULT.DAT, replacing it, and deleting the pages it names. Tests build records with
 * Search, turn them into file bytes with Bytes, and compare the archive and the directory listing
 * after a call. The third argument of ArchiveSearch picks the path: true appends a record, false
 * leaves the new record alone in the archive and removes the pages of the old ones. Write failures
 * are produced in a forked child, whose changes to the files stay visible to the parent.
 */
#include "core/archive/result_archive.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "core/text/lines.h"
#include "support/temp_dir.h"

namespace findlark {
namespace {

namespace fs = std::filesystem;

// The data directory lies one level below the temporary root, so a test can put a file outside it
// and see whether a page id can reach that file.
class ArchiveTest : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directory(dir_); }

    // Joins by plain concatenation, which is why data_ must end in a slash.
    std::string Path(const std::string& name) const { return data_ + name; }
    std::string ResultDat() const { return Path("RESULT.DAT"); }
    void Touch(const std::string& path) const { ASSERT_TRUE(WriteFile(path, "page")); }
    // Returns a sorted set because directory iteration has no fixed order. Comparing the whole
    // listing also exposes a temporary file left behind.
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.insert(e.path().filename().string());
        return names;
    }
    // The length is passed explicitly because an encoded record contains zero bytes.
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

    // Members are initialised in declaration order: root_ needs tmp_, dir_ needs root_ and data_
    // needs dir_.
    test::TempDir tmp_{"archive"};
    const fs::path root_ = tmp_.Path();
    const fs::path dir_ = root_ / "data";  // the data directory, inside root_
    const std::string data_ = dir_.string() + "/";
};

// A search that asked the given slots; each page id is derived from the search's letter.
SearchRecord Search(char letter, std::initializer_list<int> slots) {
    SearchRecord r;
    r.QueryText = std::string("search ") + letter;
    r.StartedAt = 36000.5;
    for (int k : slots) {
        // Slot 40 of search A gets the id AAAAAAAABO, since 40 / 26 = 1 gives B and 40 % 26 = 14
        // gives O.
        r.EntryNames[k] = "Engine" + std::to_string(k);
        r.EntryPageIds[k] = std::string(8, letter) + static_cast<char>('A' + k / 26) +
                            static_cast<char>('A' + k % 26);
    }
    r.EntryNames[kMetaEntry] = kMetaEntryName;
    // Ten equal letters must not also arise from a slot. Letter B with slot 27 would, as 27 / 26
    // and 27 % 26 are both 1, so tests have to avoid such pairs.
    r.EntryPageIds[kMetaEntry] = std::string(10, letter);
    r.MetaHitCount = 5;
    return r;
}

// Runs `body` in a child process; its result is the child's.
bool InChild(const std::function<bool()>& body) {
    const pid_t pid = ::fork();
    // _exit skips destructors and exit handlers, so the child does not remove the temporary
    // directory the parent still uses.
    if (pid == 0) ::_exit(body() ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal counts as a failure, not only one with a nonzero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Makes every write beyond `limit` bytes of a file fail, as a full disk would.
void LimitFileSize(rlim_t limit) {
    ::signal(SIGXFSZ, SIG_IGN);
    // The hard limit drops together with the soft one, and an unprivileged process cannot raise it
    // again, so this belongs inside InChild. With SIGXFSZ ignored, an oversized write returns an
    // error instead of killing the process.
    const rlimit rl{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &rl);
}

TEST(PageFileId, TenUniformLettersThatDifferEvenWhenMadeBackToBack) {
    std::array<int, 26> counts{};
    std::set<std::string> ids;
    constexpr int kIds = 5000;
    for (int i = 0; i < kIds; ++i) {
        const std::string id = MakePageFileId();
        // Must be an ASSERT: the check guards the array index below, which is in range only for
        // the letters A to Z.
        ASSERT_TRUE(IsPageFileId(id)) << id;
        ids.insert(id);
        for (char c : id) ++counts[static_cast<size_t>(c - 'A')];
    }
    EXPECT_EQ(ids.size(), static_cast<size_t>(kIds));
    // 50000 letters: about 1923 each, standard deviation about 43.
    for (int n : counts) {
        // The bounds lie a little over five standard deviations from 1923, so a uniform generator
        // practically never fails here.
        EXPECT_GT(n, 1700);
        EXPECT_LT(n, 2150);
    }
    EXPECT_EQ(MakePageFileId(3).size(), 3u);
}

TEST(PageFileId, OnlyTheFormTheSystemWritesIsAccepted) {
    // Several refused ids have exactly ten characters, such as "../RESULT.", so a length check
    // alone would let them through. The id with an embedded NUL needs its explicit length, and
    // "\xC4" stands apart because the hex escape would otherwise swallow the letters after it.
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
    fs::remove(ResultDat());
    ASSERT_TRUE(ArchiveSearch(data_, r, false));
    EXPECT_EQ(ReadFile(ResultDat()), Bytes(r));
    EXPECT_EQ(Files(), std::set<std::string>{"RESULT.DAT"});
}

TEST_F(ArchiveTest, AppendGoesAfterTheLastWholeRecordOverStrayBytes) {
    const SearchRecord a = Search('A', {1}), b = Search('B', {2}), c = Search('C', {3});
    ASSERT_TRUE(WriteFile(ResultDat(), Bytes(a) + Bytes(b) + std::string(100, '\x7F')));
    // Two records of 2600 bytes and 100 stray ones.
    ASSERT_EQ(fs::file_size(ResultDat()), 5300u);
    ASSERT_TRUE(ArchiveSearch(data_, c, true));
    // The third record starts at 5200 and covers the stray bytes. Appending at the old end would
    // give 7900.
    EXPECT_EQ(fs::file_size(ResultDat()), 7800u);
    EXPECT_EQ(ReadFile(ResultDat()), Bytes(a) + Bytes(b) + Bytes(c));
}

TEST_F(ArchiveTest, WithoutStoreResultTheOldPagesGoAndOnlyTheNewSearchStays) {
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
    const auto before = Files();

    ASSERT_TRUE(ArchiveSearch(data_, current, false));
    EXPECT_EQ(ReadFile(ResultDat()), Bytes(current));
    // Of the 13 files in `before`, RESULT.DAT among them, the eight named pages must go and five
    // stay.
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
    // Ten characters long, so the length fits. Joined to the data directory it would reach the
    // file outside.
    r.EntryPageIds[1] = "../OUTSIDE";
    r.EntryNames[2] = "Evil";
    r.EntryPageIds[2] = "ABCDEFGHI";  // nine letters
    r.EntryNames[3] = "Evil";
    r.EntryPageIds[3] = "abcdefghij";
    // The id has a valid form, so only the empty name protects this page.
    r.EntryPageIds[4] = "UNUSEDPAGE";  // no name: not used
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
    // 130 records take 338000 bytes. The query texts differ so that a skipped or repeated record
    // shows up.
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

TEST_F(ArchiveTest, AFailedAppendLeavesTheEarlierRecordsWhole) {
    const SearchRecord a = Search('A', {1}), b = Search('B', {2}), c = Search('C', {3});
    ASSERT_TRUE(WriteFile(ResultDat(), Bytes(a) + Bytes(b)));
    EXPECT_TRUE(InChild([&] {
        // The limit is 6200 bytes. The third record starts at 5200, so 1000 of its bytes fit
        // before writing fails.
        LimitFileSize(2 * kSearchRecordSize + 1000);
        return !ArchiveSearch(data_, c, true);
    }));
    // The torn part stays on disk. Readers drop it because 6200 bytes hold only two whole records.
    EXPECT_EQ(fs::file_size(ResultDat()), 2 * kSearchRecordSize + 1000);
    const auto records = ReadArchive(ResultDat());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].QueryText, b.QueryText);
    // The next append overwrites the torn record.
    ASSERT_TRUE(ArchiveSearch(data_, c, true));
    EXPECT_EQ(ReadFile(ResultDat()), Bytes(a) + Bytes(b) + Bytes(c));
}

TEST_F(ArchiveTest, AFailedFreshArchiveKeepsTheOldOneAndItsPages) {
    const SearchRecord a = Search('A', {1, 2}), b = Search('B', {3});
    ASSERT_TRUE(WriteFile(ResultDat(), Bytes(a) + Bytes(b)));
    TouchPagesOf(a);
    TouchPagesOf(b);
    const auto before = Files();
    // Three pages for A, two for B, and RESULT.DAT.
    ASSERT_EQ(before.size(), 6u);
    EXPECT_TRUE(InChild([&] {
        // Less than one record, so even a fresh archive cannot be completed. The old file must
        // therefore survive until the new one is fully written.
        LimitFileSize(1000);
        return !ArchiveSearch(data_, Search('C', {4}), false);
    }));
    EXPECT_EQ(ReadFile(ResultDat()), Bytes(a) + Bytes(b));
    EXPECT_EQ(Files(), before);  // no temporary left, no page lost
}

TEST_F(ArchiveTest, ErrorsAreReturnedNotThrown) {
    // A directory in place of the archive makes opening it for writing fail.
    fs::create_directory(ResultDat());
    EXPECT_FALSE(ArchiveSearch(data_, Search('A', {1}), true));
    EXPECT_FALSE(ArchiveSearch(data_ + "missing/", Search('A', {1}), true));
    EXPECT_FALSE(ArchiveSearch(data_ + "missing/", Search('A', {1}), false));
    // Passes as long as no exception escapes.
    DeleteArchivedPages(data_ + "missing/");
}

}  // namespace
}  // namespace findlark
