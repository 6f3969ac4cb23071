/*
 * Checks on POSIX which mode a written file ends up with and how a failed write is reported. The
 * parameterised suite runs each entry of kAtomicWriters in a temporary folder, creating the file
 * under several umasks and then writing over it with several modes set. The other test drives
 * writers into failures and compares the path, the access and the German reason in the result. The
 * umask belongs to the whole process, so the fixture puts the old one back after each test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "core/text/atomic_writers.h"
#include "core/text/lines.h"
#include "support/temp_dir.h"

namespace findlark {
namespace {

using test::AtomicWriter;

// A new file gets 0666 less the umask, a replaced one keeps the mode it had.
class AtomicWriteMode : public testing::TestWithParam<AtomicWriter> {
  protected:
    // umask returns the mask it replaces, which is kept for TearDown. TearDown also runs after a
    // failed ASSERT, so later tests do not inherit a changed mask.
    void SetUp() override { oldMask_ = ::umask(022); }
    void TearDown() override { ::umask(oldMask_); }
    // Writes once and returns the permission bits; the mask 07777 strips the file type from
    // st_mode. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    mode_t ModeAfterWrite() {
        EXPECT_TRUE(GetParam().write(tmp_.Data(), path_));
        struct stat st {};
        EXPECT_EQ(::stat(path_.c_str(), &st), 0);
        return st.st_mode & 07777;
    }

    // Must stay above path_: members are initialised in the order of their declaration, and path_
    // is built from tmp_.
    const test::TempDir tmp_{"mode"};
    const std::string path_ = tmp_ / GetParam().fileName;
    mode_t oldMask_ = 022;
};

TEST_P(AtomicWriteMode, NewFileFollowsTheUmaskReplacedFileKeepsItsMode) {
    for (const mode_t mask : {mode_t{077}, mode_t{022}, mode_t{002}}) {
        // Makes each round create the file; otherwise the later rounds would find one and keep its
        // mode.
        std::filesystem::remove(path_);
        ::umask(mask);
        // The masks 077, 022 and 002 give 0600, 0644 and 0664.
        EXPECT_EQ(ModeAfterWrite(), 0666 & ~mask) << std::oct << "umask " << mask;
    }
    ::umask(022);
    // None of these is 0644, the mode of a new file under the umask 022. With 0664 the umask would
    // also clear the group's write bit, so that round shows that the mask is not applied to a kept
    // mode.
    for (const mode_t kept : {mode_t{0600}, mode_t{0640}, mode_t{0664}}) {
        ASSERT_EQ(::chmod(path_.c_str(), kept), 0);
        EXPECT_EQ(ModeAfterWrite(), kept) << std::oct << "mode " << kept;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp_.Path()), {}), 1);
}

INSTANTIATE_TEST_SUITE_P(Writers, AtomicWriteMode, testing::ValuesIn(test::kAtomicWriters),
                         test::AtomicWriterName);

// Each writer tells which file failed and the system's reason, in German (the German locale
// is part of the set-up): a full device, a folder that is not there, a folder in the file's
// place.
TEST(Files, EveryWriterTellsThePathAndTheReasonOfItsFailure) {
    const test::TempDir tmp("fail");
    const std::string missing = tmp / "nicht/da.txt";
    tmp.Make("Alpha.TMP/x");
    const std::string folder = tmp / "Alpha.TMP";
    // Expected in Windows-1252, with ä and ü as one byte each.
    const std::string full = "Auf dem Ger\xE4t ist kein Speicherplatz mehr verf\xFCgbar";
    const std::string none = "Datei oder Verzeichnis nicht gefunden";
    struct Case {
        const char* what;
        std::string path;
        std::string reason;
        std::function<FileResult(const std::string&)> write;
    };
    // /dev/full can be opened, but writing to it fails for lack of space. A few buffered bytes may
    // meet that error only when they are flushed, so the writer has to check that step too.
    const std::vector<Case> cases = {
        {"WriteFile full", "/dev/full", full,
         [](const std::string& p) { return WriteFile(p, "bytes"); }},
        {"SaveStringList full", "/dev/full", full,
         [](const std::string& p) {
             return SaveStringList(p, {"a", "b"});
         }},
        {"SaveTextAsLines folder", folder, "Ist ein Verzeichnis",
         [](const std::string& p) { return SaveTextAsLines(p, "a\nb"); }},
        {"WriteFileAtomic missing", missing, none,
         [](const std::string& p) { return WriteFileAtomic(p, "bytes"); }},
        {"LineFileWriter missing", missing, none,
         [](const std::string& p) {
             // The path cannot be opened, yet the caller learns of it from Close, after Add has
             // been called as usual.
             LineFileWriter w(p);
             w.Add("line");
             return w.Close();
         }},
    };
    for (const Case& c : cases) {
        const FileResult result = c.write(c.path);
        // Ends the test if the write succeeded, since the checks below read the Failure of the
        // result.
        ASSERT_FALSE(result) << c.what;
        EXPECT_TRUE(result.Failed()) << c.what;
        EXPECT_EQ(result.Failure().path, c.path) << c.what;
        EXPECT_EQ(result.Failure().access, FileAccess::Write) << c.what;
        EXPECT_EQ(result.Failure().reason, c.reason) << c.what;
        EXPECT_EQ(result.Failure().Message(),
                  "Die Datei " + c.path + " konnte nicht geschrieben werden: " + c.reason)
            << c.what;
    }
    FileFailure read;
    EXPECT_FALSE(ReadFile(missing, &read));
    EXPECT_EQ(read.access, FileAccess::Read);
    EXPECT_EQ(read.Message(), "Die Datei " + missing + " konnte nicht gelesen werden: " + none);
    EXPECT_EQ(read.PathAndReason(), missing + ": " + none);
    // The counterpart to the failures: a result without one must convert to true.
    EXPECT_TRUE(WriteFile(tmp / "ok.txt", "x"));
}

}  // namespace
}  // namespace findlark
