/*
 * Checks the helpers for lines, files and sorting. SplitLines is held against fixed examples,
 * against a plain byte walk over random mixes, and over long texts against SplitLineViews and
 * SaveTextAsLines. CfgLineReader has rules of its own, since a lone LF does not end a line there
 * and Ctrl-Z ends the file, so expectations cannot be carried over from SplitLines. The sorting
 * tests take Windows-1252 bytes and demand that Compare, the sort keys and the UTF-16 comparison
 * agree.
 */
#include "core/text/lines.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>

#include "core/archive/result_archive.h"
#include "core/settings/settings_file.h"
#include "core/text/collation.h"
#include "core/text/cp1252.h"
#include "support/temp_dir.h"

namespace findlark {
namespace {

// CR LF is one break but LF CR is two, which is why "\n\r" gives two empty lines. A break ends a
// line and does not open a new one, so "a\r\n" is one line. JoinLines puts CR LF after the last
// line too.
TEST(SplitLines, BreaksAtCrLfCrOrLfAndStopsAtNul) {
    EXPECT_EQ(SplitLines("a\r\nb\rc\nd"), (StringList{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitLines("a\r\n"), (StringList{"a"}));
    EXPECT_EQ(SplitLines("a\r\n\r\n"), (StringList{"a", ""}));
    EXPECT_EQ(SplitLines("\n\r"), (StringList{"", ""}));
    EXPECT_EQ(SplitLines("a\n\rb"), (StringList{"a", "", "b"}));
    // The 7 keeps the NUL and what follows it in the string; the split must drop "c" and "d"
    // although a break stands between them.
    EXPECT_EQ(SplitLines(std::string("a\nb\0c\nd", 7)), (StringList{"a", "b"}));
    EXPECT_EQ(SplitLines(""), StringList{});
    EXPECT_EQ(JoinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
}

TEST(SplitLines, AgreesWithAByteWalkOnEveryShortMix) {
    // The fixed seed gives the same texts in each run, so the round printed by a failure leads
    // back to the same text.
    std::mt19937 rng(4);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (int n = rng() % 12; n > 0; --n) text += "a\r\n"[rng() % 3];
        StringList expected;
        std::string line;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == 'a') {
                line += 'a';
                continue;
            }
            expected.push_back(line);
            line.clear();
            // Steps over the LF of a CR LF pair, which would otherwise add an empty line in the
            // next round.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        }
        // What follows the last break is a line only if it has characters: "a\r" gives one line,
        // "a\ra" gives two.
        if (!line.empty()) expected.push_back(line);
        ASSERT_EQ(SplitLines(text), expected) << round;
    }
}

// Long texts in each kind of break: every line comes back whole, and a text of many short
// CR-ended lines (where the split once rescanned the whole rest per line) splits like the
// same text with LF.
struct SplitCase {
    const char* name;
    std::string text;
    size_t lines;
    std::string last;
    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
};

class SplitLinesLong : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitLinesLong, EveryLineWhole) {
    const SplitCase& c = GetParam();
    const StringList got = SplitLines(c.text);
    ASSERT_EQ(got.size(), c.lines);
    EXPECT_EQ(got.back(), c.last);
    // Builds the same text with LF as its only break. A CR before an LF is dropped because the LF
    // is copied in the next round; any other CR becomes an LF.
    std::string lf;
    for (size_t i = 0; i < c.text.size(); ++i) {
        if (c.text[i] != '\r') {
            lf += c.text[i];
        } else if (i + 1 == c.text.size() || c.text[i + 1] != '\n') {
            lf += '\n';
        }
    }
    EXPECT_EQ(got, SplitLines(lf));
    const auto views = SplitLineViews(c.text);
    // With both end iterators given, std::equal also fails when the number of lines differs.
    EXPECT_TRUE(std::equal(views.begin(), views.end(), got.begin(), got.end()));
    // A text saved as lines is the file the split lines would make, big chunks and all.
    const test::TempDir dir("lines");
    const std::string path = dir.File("lines.txt");
    ASSERT_TRUE(SaveTextAsLines(path, c.text));
    EXPECT_EQ(ReadFile(path), JoinLines(got));
}

std::string Repeat(std::string_view piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out.append(piece);
    return out;
}

// The counts follow from the breaks, plus one for a tail without a break. A "Mixed" piece holds
// five breaks (CR, LF, CR LF, LF, CR), so 30000 pieces and the final "z" make 150001 lines.
INSTANTIATE_TEST_SUITE_P(
    Breaks, SplitLinesLong,
    testing::Values(SplitCase{"CrOnly", Repeat("x\r", 200000), 200000, "x"},
                    SplitCase{"EmptyCrLines", Repeat("\r", 100000), 100000, ""},
                    SplitCase{"CrThenText", Repeat("<LI>Treffer\r", 50000) + "Ende", 50001, "Ende"},
                    SplitCase{"LfOnly", Repeat("x\n", 200000), 200000, "x"},
                    SplitCase{"CrLf", Repeat("x\r\n", 200000), 200000, "x"},
                    SplitCase{"Mixed", Repeat("a\rb\nc\r\n\n\r", 30000) + "z", 150001, "z"},
                    SplitCase{"NoBreak", std::string(300000, 'y'), 1, std::string(300000, 'y')}),
    [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// The engine file reader over the given bytes, read from a temporary file.
class CfgBytes {
  public:
    // The file from tmpfile goes away when it is closed, which the unique_ptr does. Without the
    // rewind, reading would start behind the bytes just written.
    explicit CfgBytes(const std::string& bytes) : file_(std::tmpfile(), std::fclose) {
        std::fwrite(bytes.data(), 1, bytes.size(), file_.get());
        std::rewind(file_.get());
    }
    // Ownership stays here, so the object must outlive the reader that uses the pointer.
    std::FILE* get() { return file_.get(); }

  private:
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
};

TEST(CfgLineReader, EndsLinesAtCrOnlyAndStopsAtCtrlZ) {
    // CR LF is one line end, while the lone LF stays inside "three\nstill three". The Ctrl-Z
    // (0x1A) ends "last" without a CR, and the bytes behind it are not read.
    CfgBytes bytes(
        "one\r\ntwo\rthree\nstill three\r\n\r\nlast\x1A"
        "ignored\r\n");
    CfgLineReader in(bytes.get());
    std::vector<std::string> got;
    while (!in.AtEnd()) got.push_back(in.ReadLine());
    EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "three\nstill three", "", "last"}));
    EXPECT_EQ(in.ReadLine(), "");  // past the end: empty lines
}

TEST(CfgLineReader, AFileEndingInCrHasNoExtraLine) {
    CfgBytes bytes("a\r");
    CfgLineReader in(bytes.get());
    EXPECT_EQ(in.ReadLine(), "a");
    // The end must show as soon as the last line is read; otherwise a loop on AtEnd, like the one
    // above, would add an empty line.
    EXPECT_TRUE(in.AtEnd());
}

TEST(CfgLineReader, KeepsOnlyWhatIsAskedForOfALongLine) {
    // Longer than the reader's buffer, so the line is read past across refills.
    CfgBytes bytes("abc" + std::string(200000, 'x') + "\r\nnext\r" + std::string(100000, 'y') +
                   "\x1Az\rafter");
    CfgLineReader in(bytes.get());
    // The argument limits what is returned, not what is consumed: the 200000 further bytes are
    // passed over, and the next call starts at "next".
    EXPECT_EQ(in.ReadLine(3), "abc");
    EXPECT_EQ(in.ReadLine(255), "next");
    EXPECT_EQ(in.ReadLine(0), "");  // a Ctrl-Z in the skipped part still ends the file
    EXPECT_TRUE(in.AtEnd());
    CfgLineReader none(nullptr);
    EXPECT_TRUE(none.AtEnd());
}

TEST(Files, AtomicWriteReplacesTheFileAndLeavesNoTemporary) {
    const test::TempDir tmp("files");
    const std::filesystem::path& dir = tmp.Path();
    const std::string path = (dir / "F.DAT").string();
    ASSERT_TRUE(WriteFile(path, "old"));
    // The length of 9 counts the NUL, which must reach the file like any other byte.
    ASSERT_TRUE(WriteFileAtomic(path, std::string("new\0bytes", 9)));
    EXPECT_EQ(ReadFile(path), std::string("new\0bytes", 9));
    // The one entry is F.DAT itself; a temporary left behind would make two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    EXPECT_FALSE(WriteFileAtomic((dir / "missing" / "F.DAT").string(), "x"));
    EXPECT_FALSE(ReadFile((dir / "none").string()).has_value());
    EXPECT_FALSE(FileExists(dir.string()));
}

TEST(Collation, IgnoresCaseButNotAccentsUnderTheGermanLocale) {
    const Collator de("de_DE.UTF-8");
    EXPECT_EQ(de.Compare("haus", "HAUS"), 0);
    EXPECT_LT(de.Compare("Apfel", "birne"), 0);
    EXPECT_LT(de.Compare("\xC4pfel", "Birne"), 0);  // Ä sorts with A, not after Z
    EXPECT_NE(de.Compare("Bar", "B\xE4r"), 0);
    // Demands no fixed outcome, only that equal keys and a Compare result of 0 go together.
    EXPECT_EQ(de.SortKey("M\xDCLLER") == de.SortKey("m\xFCller"),
              de.Compare("M\xDCLLER", "m\xFCller") == 0);
    for (auto [a, b] :
         {std::pair{"haus", "HAUS"}, {"Apfel", "birne"}, {"Bar", "B\xE4r"}, {"z", "\x80"}}) {
        const int expected = de.Compare(a, b);
        const int got = de.CompareUtf16(Cp1252ToUtf16(a), Cp1252ToUtf16(b));
        // Reduces both results to -1, 0 or 1, because their signs must match but their sizes need
        // not.
        EXPECT_EQ((got > 0) - (got < 0), (expected > 0) - (expected < 0)) << a << " " << b;
    }
    for (const std::string text :
         {"", "a", "M\xDCLLER und \xC4rger", "<P><A HREF=\"http://x/\">T<BR></A>"}) {
        const std::string key = de.SortKey(text);
        for (const size_t n : {size_t{0}, size_t{1}, size_t{8}, size_t{200}}) {
            std::string prefix(n, '\0');
            // SortKeyPrefix returns how many bytes it wrote, at most n. The resize cuts off the
            // unused zeros when the whole key is shorter than n, as substr does on the other side.
            prefix.resize(de.SortKeyPrefix(Cp1252ToUtf16(text),
                                           reinterpret_cast<uint8_t*>(prefix.data()), n));
            EXPECT_EQ(prefix, key.substr(0, n)) << text << " " << n;
        }
    }
}

TEST(Collation, LocaleNamesFromTheEnvironment) {
    // "C" and "POSIX" and nothing give the root collation, which also ignores case.
    for (const char* name : {"", "C", "POSIX", "C.UTF-8", "de_DE@euro", "xx_YY"}) {
        const Collator c(name);
        EXPECT_EQ(c.Compare("abc", "ABC"), 0) << name;
        EXPECT_LT(c.Compare("abc", "abd"), 0) << name;
    }
}

TEST(SortedStringList, KeepsOrderAndTheFirstOfEqualLines) {
    const Collator de("de_DE");
    SortedStringList list(de);
    EXPECT_TRUE(list.Add("beta"));
    EXPECT_TRUE(list.Add("Alpha"));
    // Equal under the collation to "Alpha", so nothing is added and the first spelling stays.
    // IndexOf compares the same way and finds "beta" as "BETA".
    EXPECT_FALSE(list.Add("ALPHA"));
    EXPECT_TRUE(list.Add("\xE4rger"));
    EXPECT_EQ(list.Lines(), (StringList{"Alpha", "\xE4rger", "beta"}));
    EXPECT_EQ(list.IndexOf("BETA"), 2);
    EXPECT_EQ(list.IndexOf("gamma"), -1);
    list.Delete(0);
    EXPECT_EQ(list.Lines(), (StringList{"\xE4rger", "beta"}));

    // "B" and both "a" repeat earlier lines. The spellings that came first, "b" and "A", must
    // survive the sorting.
    const auto bulk = SortedStringList::FromLines({"b", "A", "B", "a", "c", "a"}, de);
    EXPECT_EQ(bulk.Lines(), (StringList{"A", "b", "c"}));
}

}  // namespace
}  // namespace findlark
