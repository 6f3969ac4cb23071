/*
 * Feeds engine definition files, built as strings, to the loader and checks the table, the
 * messages and the reasons it gives. Block builds one well-formed definition, which the tests
 * join, cut or alter at one place. The fixture's Load writes the bytes to ENGINES.CFG and reads
 * them into a table shared by the loads of one test, so results must be checked before the next
 * load replaces them. Slots are numbered from 1 in the order of the blocks. The message texts are
 * compared word for word, since the user sees them.
 */
#include "core/engines/engine_table.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/text/lines.h"
#include "support/temp_dir.h"

namespace findlark {
namespace {

// One well-formed block of 13 lines, each ended by CR LF.
std::string Block(const std::string& name, const std::string& top = "3",
                  const std::string& bottom = "2", const std::string& post = "FALSE") {
    return name + "\r\n" + post +
           "\r\nTRUE\r\nhttp://example.test/find?q=\r\n&lang=de\r\n<!-- start -->\r\n"
           "<!-- end -->\r\n" +
           top + "\r\n" + bottom + "\r\nhttp://example.test/\r\npre=\r\nspare\r\n-----\r\n";
}

// Gives each test its own directory and table. Load may be called repeatedly within a test.
class EngineFile : public testing::Test {
  protected:
    EngineLoadResult Load(const std::string& bytes) {
        const std::string path = (dir_ / "ENGINES.CFG").string();
        EXPECT_TRUE(WriteFile(path, bytes));
        table_[5].Name = "stale";  // every load starts from a cleared table
        return LoadEngineDefinitions(table_, path);
    }
    // Counts the slots with a name, from 1 on; slot 0 holds no engine and is left out.
    int NamedSlots() const {
        int n = 0;
        for (int k = 1; k <= kEngineSlots; ++k) n += !table_[k].Name.empty();
        return n;
    }

    test::TempDir tmp_{"engines"};
    // Refers to the path kept by tmp_, so tmp_ must stay declared above it.
    const std::filesystem::path& dir_ = tmp_.Path();
    EngineTable table_;
};

// The message expected when block k is the first bad one.
std::string Faulty(int k) {
    return "Die Datei ENGINES.CFG ist ab Definition " + std::to_string(k) +
           " nicht korrekt!\nDie restlichen Definitionen werden ignoriert!";
}

TEST_F(EngineFile, ReadsEveryFieldOfABlock) {
    // The two blocks differ in their post flag, which shows that it is read for each block and not
    // carried over.
    const auto r = Load(Block("Alpha", "3", "2", "TRUE") + Block("Beta"));
    EXPECT_EQ(r.message, "");
    const EngineDefinition& e = table_[1];
    EXPECT_EQ(e.Name, "Alpha");
    EXPECT_TRUE(e.UsePost);
    EXPECT_TRUE(e.AppendQuery);
    EXPECT_FALSE(e.Selected);
    EXPECT_EQ(e.RequestUrl, "http://example.test/find?q=");
    EXPECT_EQ(e.UrlSuffix, "&lang=de");
    EXPECT_EQ(e.StartMarker, "<!-- start -->");
    EXPECT_EQ(e.EndMarker, "<!-- end -->");
    EXPECT_EQ(e.TopCut, 3);
    EXPECT_EQ(e.BottomCut, 2);
    EXPECT_EQ(e.BaseHref, "http://example.test/");
    EXPECT_EQ(e.PostPrefix, "pre=");
    EXPECT_EQ(e.Reserved, "spare");
    EXPECT_FALSE(table_[2].UsePost);
    EXPECT_EQ(NamedSlots(), 2);
    EXPECT_TRUE(table_[0].Name.empty());
}

TEST_F(EngineFile, EmptyFileAndExactEndGiveNoMessage) {
    // A file may end right behind a block, and an empty file is the case with no blocks.
    EXPECT_EQ(Load("").message, "");
    EXPECT_EQ(NamedSlots(), 0);
    EXPECT_EQ(Load(Block("A") + Block("B") + Block("C")).message, "");
    EXPECT_EQ(NamedSlots(), 3);
}

TEST_F(EngineFile, MissingFileSaysSoWordForWord) {
    // Called directly, because Load would create the file first.
    const auto r = LoadEngineDefinitions(table_, (dir_ / "ENGINES.CFG").string());
    EXPECT_TRUE(r.missing);
    EXPECT_EQ(r.message,
              "Die Konfigurationsdatei ENGINES.CFG nicht gefunden!\n"
              "Bitte installieren Sie diese Datei und starten Sie das Programm erneut");
}

TEST_F(EngineFile, ReadsAtMost72Blocks) {
    std::string bytes;
    // Eight blocks more than the table has slots. They are dropped without a message.
    for (int k = 1; k <= 80; ++k) bytes += Block("E" + std::to_string(k));
    EXPECT_EQ(Load(bytes).message, "");
    EXPECT_EQ(NamedSlots(), 72);
    EXPECT_EQ(table_[72].Name, "E72");
}

TEST_F(EngineFile, BlankLineAfterTheLastBlockIsAFaultyNextBlock) {
    const auto r = Load(Block("A") + Block("B") + "\r\n");
    EXPECT_EQ(r.faultyBlock, 3);
    EXPECT_EQ(r.message, Faulty(3));
    EXPECT_EQ(NamedSlots(), 2);
}

TEST_F(EngineFile, FaultyBlockKeepsTheEnginesBeforeIt) {
    const auto r = Load(Block("A") + Block("B", "3 ") + Block("C"));
    EXPECT_EQ(r.message, Faulty(2));
    EXPECT_FALSE(r.missing);
    EXPECT_EQ(table_[1].Name, "A");
    EXPECT_EQ(table_[2].Name, "");
    EXPECT_EQ(table_[3].Name, "");
}

TEST_F(EngineFile, BlockCutShortByTheEnd) {
    // Ending after line 9 is accepted, with empty values after it.
    EXPECT_EQ(Load(Block("A") + "B\r\nFALSE\r\nFALSE\r\nu\r\ns\r\nm\r\ne\r\n1\r\n2").message, "");
    EXPECT_EQ(table_[2].Name, "B");
    EXPECT_EQ(table_[2].BottomCut, 2);
    EXPECT_EQ(table_[2].BaseHref, "");
    // Ending before line 8 is not.
    EXPECT_EQ(Load(Block("A") + "B\r\nFALSE\r\nFALSE\r\nu\r\n").message, Faulty(2));
}

TEST_F(EngineFile, CountLinesKeepTheLow16Bits) {
    // Values are taken modulo 65536: 70000 - 65536 = 4464, and -1 becomes 65535. A "$" starts a
    // hexadecimal number, so $10 is 16. Blanks are allowed in front of a number but not behind it.
    const std::pair<const char*, int32_t> ok[] = {{"3", 3},    {"  3", 3},      {"-1", 65535},
                                                  {"$10", 16}, {"70000", 4464}, {"+0", 0}};
    for (const auto& [text, value] : ok) {
        ASSERT_EQ(Load(Block("A", text, text)).message, "") << text;
        EXPECT_EQ(table_[1].TopCut, value) << text;
        EXPECT_EQ(table_[1].BottomCut, value) << text;
    }
    for (const char* bad : {"3 ", "", "x", "$"}) {
        EXPECT_EQ(Load(Block("A", "1", bad)).message, Faulty(1)) << bad;
    }
}

TEST_F(EngineFile, FlagsAreExactlyTrue) {
    // Case and blanks count. Anything but the exact word reads as false.
    for (const char* text : {"true", "TRUE ", " TRUE", "", "True"}) {
        Load(Block("A", "0", "0", text));
        EXPECT_FALSE(table_[1].UsePost) << text;
    }
}

TEST_F(EngineFile, NameIsCutToTwentyThenTrimmed) {
    // Three blanks and the letters A to Q make up the 20 characters kept, and trimming leaves 17.
    // Trimming first would have kept the letters up to T.
    Load(Block("   ABCDEFGHIJKLMNOPQRSTUVWXYZab"));
    EXPECT_EQ(table_[1].Name, "ABCDEFGHIJKLMNOPQ");
    // A tab and a control character are trimmed just like blanks.
    Load(Block("\t Name \x01"));
    EXPECT_EQ(table_[1].Name, "Name");
}

TEST_F(EngineFile, LongFieldsAreCutAndOtherFieldsKeepTheirSpaces) {
    std::string bytes = Block("A");
    const std::string longUrl(300, 'u');
    // 27 is the length of the address being replaced, and 8 that of the suffix below, so the line
    // ends around them stay in place.
    bytes.replace(bytes.find("http://example.test/find?q="), 27, longUrl);
    bytes.replace(bytes.find("&lang=de"), 8, "  spaced  ");
    EXPECT_EQ(Load(bytes).message, "");
    EXPECT_EQ(table_[1].RequestUrl, std::string(255, 'u'));
    EXPECT_EQ(table_[1].UrlSuffix, "  spaced  ");
}

TEST_F(EngineFile, LineBreaksAndCtrlZ) {
    // In a file that has CRs, LF alone ends no line: the block with LF ends is one name line.
    std::string lf = Block("A");
    // Ends because each pass removes one CR LF, and the LF put in its place does not match again.
    for (size_t p; (p = lf.find("\r\n")) != std::string::npos;) lf.replace(p, 2, "\n");
    EXPECT_EQ(Load(Block("Z") + lf).message, Faulty(2));
    // A file without any CR ends its lines at LF.
    EXPECT_EQ(Load(lf + lf).message, "");
    EXPECT_EQ(NamedSlots(), 2);
    EXPECT_EQ(table_[2].UrlSuffix, "&lang=de");
    EXPECT_EQ(table_[2].BottomCut, 2);
    EXPECT_EQ(table_[2].Reserved, "spare");
    // CR alone ends a line like CR LF does.
    std::string cr = Block("A");
    for (size_t p; (p = cr.find("\r\n")) != std::string::npos;) cr.replace(p, 2, "\r");
    // Both kinds of line end may be mixed in one file.
    EXPECT_EQ(Load(cr + Block("B")).message, "");
    EXPECT_EQ(NamedSlots(), 2);
    // Ctrl-Z ends the file wherever it stands.
    EXPECT_EQ(Load(Block("A") + "\x1A" + "garbage").message, "");
    EXPECT_EQ(NamedSlots(), 1);
}

TEST_F(EngineFile, AByteOrderMarkMakesTheFileUtf8) {
    // In the code page the a-umlaut is the single byte E4 and the euro sign is 80, so the name
    // comes out with fewer bytes than the file holds.
    std::string bytes =
        "\xEF\xBB\xBF" + Block("Wikipedia (de)") + Block("K\xC3\xA4se \xE2\x82\xAC");
    // The last "pre=" belongs to the second block. The check mark takes three bytes but becomes
    // one "?", leaving room for 254 of the 255 characters. Cutting before the conversion would
    // have kept only 252.
    bytes.replace(bytes.rfind("pre="), 4, "\xE2\x9C\x93" + std::string(300, 'x'));
    EXPECT_EQ(Load(bytes).message, "");
    EXPECT_EQ(table_[1].Name, "Wikipedia (de)");
    EXPECT_EQ(table_[2].Name, "K\xE4se \x80");
    // Cut to the field's characters after the conversion; what the code page lacks is "?".
    EXPECT_EQ(table_[2].PostPrefix, "?" + std::string(254, 'x'));
    // Without the mark the same bytes are Windows-1252 as they stand.
    EXPECT_EQ(Load(Block("K\xC3\xA4se")).message, "");
    EXPECT_EQ(table_[1].Name, "K\xC3\xA4se");
}

TEST_F(EngineFile, CountLinesAreReadWhole) {
    // Cutting this line to 255 characters, as text fields are, would leave nothing but blanks and
    // make the block faulty.
    EXPECT_EQ(Load(Block("A", std::string(300, ' ') + "1", "2")).message, "");
    EXPECT_EQ(table_[1].TopCut, 1);
    // A number of 300 digits is refused, not reduced to 16 bits as 70000 is.
    EXPECT_EQ(Load(Block("A", "1", std::string(300, '1'))).message, Faulty(1));
}

TEST_F(EngineFile, AFaultyBlockSaysWhichLineAndWhy) {
    // The reason tells an empty line from the end of the file. With both counts wrong, as in the
    // last case, the first one is named.
    const std::pair<std::string, std::string> cases[] = {
        {Block("A", "3 "), "Zeile 8 (TopCut): keine ganze Zahl (\"3 \")"},
        {Block("A", "1", ""), "Zeile 9 (BottomCut): keine ganze Zahl (leere Zeile)"},
        {Block("A") + "\r\n", "Zeile 8 (TopCut): keine ganze Zahl (Dateiende)"},
        {Block("A", "x", "y"), "Zeile 8 (TopCut): keine ganze Zahl (\"x\")"},
    };
    for (const auto& [bytes, reason] : cases) {
        const auto r = Load(bytes);
        EXPECT_NE(r.faultyBlock, 0) << reason;
        EXPECT_EQ(r.reason, reason);
    }
    EXPECT_EQ(Load(Block("A")).reason, "");
}

// A block whose lines 12 and 13 are given.
std::string BlockWithOptions(const std::string& line12, const std::string& line13 = "-----") {
    std::string b = Block("A");
    b.replace(b.find("spare\r\n-----"), 12, line12 + "\r\n" + line13);
    return b;
}

TEST_F(EngineFile, Line12OptionsAreReadBehindTheirPrefix) {
    // Blanks around ";" and "=" do not matter to the options, while Reserved keeps the line as
    // written. Block B shows that options do not carry over to the next engine.
    EXPECT_EQ(Load(BlockWithOptions("fl: q=form ; cs = utf-8") + Block("B")).message, "");
    EXPECT_EQ(table_[1].Options.Query, QueryEncoding::Form);
    EXPECT_EQ(table_[1].Options.Charset, "utf-8");
    EXPECT_EQ(table_[1].Reserved, "fl: q=form ; cs = utf-8");
    EXPECT_EQ(table_[2].Options.Query, QueryEncoding::ByScheme);

    // A ";" inside quotes does not separate; a "+" asks for line 13.
    EXPECT_EQ(Load(BlockWithOptions("fl:q=plain;r=//li[@class='a;b'] | //p[@x=\"1;2\"];+",
                                    "t=.//h3 ; s=.//p;l=.//a/@href") +
                   Block("B"))
                  .message,
              "");
    // Refers to the table's own entry, so it must be read before the loop below loads again.
    const EngineOptions& o = table_[1].Options;
    EXPECT_EQ(o.Query, QueryEncoding::Plain);
    EXPECT_EQ(o.Selectors.Results, "//li[@class='a;b'] | //p[@x=\"1;2\"]");
    EXPECT_EQ(o.Selectors.Link, ".//a/@href");
    EXPECT_EQ(o.Selectors.Title, ".//h3");
    EXPECT_EQ(o.Selectors.Snippet, ".//p");
    EXPECT_EQ(table_[2].Name, "B");

    // Without the prefix at column 1 (lower case) the line is not read, whatever it holds.
    for (const char* line : {"spare", " fl: q=form", "FL: q=form", "fl q=form", "x=1;;"}) {
        EXPECT_EQ(Load(BlockWithOptions(line, "fl: nonsense")).message, "") << line;
        EXPECT_EQ(table_[1].Options.Query, QueryEncoding::ByScheme) << line;
        EXPECT_EQ(table_[1].Reserved, line);
    }
    // Without "+", line 13 is a separator as ever.
    EXPECT_EQ(Load(BlockWithOptions("fl: cs=koi8-r;", "x")).message, "");
    // The empty piece behind the closing ";" is no fault.
    EXPECT_EQ(table_[1].Options.Charset, "koi8-r");
}

TEST_F(EngineFile, BadLine12OptionsMakeTheBlockFaulty) {
    const std::pair<std::pair<const char*, const char*>, std::string> cases[] = {
        {{"fl: x=1", "-"}, "Zeile 12: unbekannte Option \"x\""},
        {{"fl: q=utf8", "-"}, "Zeile 12: q= erwartet form oder plain, nicht \"utf8\""},
        {{"fl: cs", "-"}, "Zeile 12: Option ohne \"=\": \"cs\""},
        {{"fl: + ; q=form", "-"}, "Zeile 12: Option ohne \"=\": \"+\""},
        {{"fl: q=form; +", "r=//a; zz=1"}, "Zeile 13: unbekannte Option \"zz\""},
        {{"fl: q=form; +", "+"}, "Zeile 13: Option ohne \"=\": \"+\""},
    };
    for (const auto& [lines, reason] : cases) {
        const auto r = Load(BlockWithOptions(lines.first, lines.second) + Block("B"));
        EXPECT_EQ(r.message, Faulty(1)) << reason;
        EXPECT_EQ(r.reason, reason);
        // Block A had a valid name, but a faulty block leaves nothing in the table.
        EXPECT_EQ(NamedSlots(), 0);
    }
}

TEST_F(EngineFile, EmptyNameWithValidNumbersIsAnEmptySlot) {
    // A blank name keeps its place, so C lands in slot 3 and not in slot 2. The block is complete,
    // unlike a lone blank line at the end of the file.
    EXPECT_EQ(Load(Block("A") + Block("  ") + Block("C")).message, "");
    EXPECT_EQ(table_[2].Name, "");
    EXPECT_EQ(table_[3].Name, "C");
}

TEST(EngineTabs, CaptionsBySlot) {
    // Slots 18 and 19 mark the edge between the first two captions.
    EXPECT_STREQ(EngineTabCaption(1), "Deutschsprachig");
    EXPECT_STREQ(EngineTabCaption(18), "Deutschsprachig");
    EXPECT_STREQ(EngineTabCaption(19), "International");
    EXPECT_STREQ(EngineTabCaption(37), "News/FTP/Gopher");
    EXPECT_STREQ(EngineTabCaption(72), "Spezial");
}

}  // namespace
}  // namespace findlark
