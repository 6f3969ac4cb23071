#include <gtest/gtest.h>

#include <filesystem>

#include "core/text/collation.h"
#include "core/text/cp1252.h"
#include "core/text/lines.h"

namespace findlark {
namespace {

TEST(SplitLines, BreaksAtCrLfCrOrLfAndStopsAtNul) {
    EXPECT_EQ(SplitLines("a\r\nb\rc\nd"), (StringList{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitLines("a\r\n"), (StringList{"a"}));
    EXPECT_EQ(SplitLines("a\r\n\r\n"), (StringList{"a", ""}));
    EXPECT_EQ(SplitLines("\n\r"), (StringList{"", ""}));
    EXPECT_EQ(SplitLines("a\n\rb"), (StringList{"a", "", "b"}));
    EXPECT_EQ(SplitLines(std::string("a\nb\0c\nd", 7)), (StringList{"a", "b"}));
    EXPECT_EQ(SplitLines(""), StringList{});
    EXPECT_EQ(JoinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
}

TEST(CfgLineReader, EndsLinesAtCrOnlyAndStopsAtCtrlZ) {
    CfgLineReader in("one\r\ntwo\rthree\nstill three\r\n\r\nlast\x1A" "ignored\r\n");
    std::vector<std::string> got;
    while (!in.AtEnd()) got.push_back(in.ReadLine());
    EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "three\nstill three", "", "last"}));
    EXPECT_EQ(in.ReadLine(), "");  // past the end: empty lines
}

TEST(CfgLineReader, AFileEndingInCrHasNoExtraLine) {
    CfgLineReader in("a\r");
    EXPECT_EQ(in.ReadLine(), "a");
    EXPECT_TRUE(in.AtEnd());
}

TEST(Files, AtomicWriteReplacesTheFileAndLeavesNoTemporary) {
    const auto dir = std::filesystem::temp_directory_path() / "findlark_files_test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "F.DAT").string();
    ASSERT_TRUE(WriteFile(path, "old"));
    ASSERT_TRUE(WriteFileAtomic(path, std::string("new\0bytes", 9)));
    EXPECT_EQ(ReadFile(path), std::string("new\0bytes", 9));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    EXPECT_FALSE(WriteFileAtomic((dir / "missing" / "F.DAT").string(), "x"));
    EXPECT_FALSE(ReadFile((dir / "none").string()).has_value());
    EXPECT_FALSE(FileExists(dir.string()));
    std::filesystem::remove_all(dir);
}

TEST(Collation, IgnoresCaseButNotAccentsUnderTheGermanLocale) {
    const Collator de("de_DE.UTF-8");
    EXPECT_EQ(de.Compare("haus", "HAUS"), 0);
    EXPECT_LT(de.Compare("Apfel", "birne"), 0);
    EXPECT_LT(de.Compare("\xC4pfel", "Birne"), 0);  // Ä sorts with A, not after Z
    EXPECT_NE(de.Compare("Bar", "B\xE4r"), 0);
    EXPECT_EQ(de.SortKey("M\xDCLLER") == de.SortKey("m\xFCller"), de.Compare("M\xDCLLER", "m\xFCller") == 0);
    for (auto [a, b] : {std::pair{"haus", "HAUS"}, {"Apfel", "birne"}, {"Bar", "B\xE4r"}, {"z", "\x80"}}) {
        const int expected = de.Compare(a, b);
        const int got = de.CompareUtf16(Cp1252ToUtf16(a), Cp1252ToUtf16(b));
        EXPECT_EQ((got > 0) - (got < 0), (expected > 0) - (expected < 0)) << a << " " << b;
    }
    for (const std::string text : {"", "a", "M\xDCLLER und \xC4rger", "<P><A HREF=\"http://x/\">T<BR></A>"}) {
        const std::string key = de.SortKey(text);
        for (const size_t n : {size_t{0}, size_t{1}, size_t{8}, size_t{200}}) {
            std::string prefix(n, '\0');
            prefix.resize(de.SortKeyPrefix(Cp1252ToUtf16(text), reinterpret_cast<uint8_t*>(prefix.data()), n));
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
    EXPECT_FALSE(list.Add("ALPHA"));
    EXPECT_TRUE(list.Add("\xE4rger"));
    EXPECT_EQ(list.Lines(), (StringList{"Alpha", "\xE4rger", "beta"}));
    EXPECT_EQ(list.IndexOf("BETA"), 2);
    EXPECT_EQ(list.IndexOf("gamma"), -1);
    list.Delete(0);
    EXPECT_EQ(list.Lines(), (StringList{"\xE4rger", "beta"}));

    const auto bulk = SortedStringList::FromLines({"b", "A", "B", "a", "c", "a"}, de);
    EXPECT_EQ(bulk.Lines(), (StringList{"A", "b", "c"}));
}

}  // namespace
}  // namespace findlark
