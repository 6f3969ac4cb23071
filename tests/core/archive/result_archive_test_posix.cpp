// The archive's write errors, made real by a file size limit in a child process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "core/archive/archive_support.h"

namespace findlark {
namespace {

using test::ArchiveTest;
using test::Search;
namespace fs = std::filesystem;

// Runs `body` in a child process; its result is the child's.
bool InChild(const std::function<bool()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body() ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Makes every write beyond `limit` bytes of a file fail, as a full disk would.
void LimitFileSize(rlim_t limit) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit rl{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &rl);
}

TEST_F(ArchiveTest, AFailedAppendLeavesTheEarlierRecordsWhole) {
    const SearchRecord a = Search('A', {1}), b = Search('B', {2}), c = Search('C', {3});
    ASSERT_TRUE(WriteFile(ResultDat(), Bytes(a) + Bytes(b)));
    EXPECT_TRUE(InChild([&] {
        LimitFileSize(2 * kSearchRecordSize + 1000);
        return !ArchiveSearch(data_, c, true);
    }));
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
    ASSERT_EQ(before.size(), 6u);
    EXPECT_TRUE(InChild([&] {
        LimitFileSize(1000);
        return !ArchiveSearch(data_, Search('C', {4}), false);
    }));
    EXPECT_EQ(ReadFile(ResultDat()), Bytes(a) + Bytes(b));
    EXPECT_EQ(Files(), before);  // no temporary left, no page lost
}

}  // namespace
}  // namespace findlark
