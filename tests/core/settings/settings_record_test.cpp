/*
 * Pins the 2216-byte settings block and the list of user agents to literal offsets and strings.
 * The encoder is checked from a known record and the decoder from a block built by hand, so an
 * error that both share cannot cancel out. A round trip then runs the two together, first on
 * DistinctRecord and then on random bytes. The user agent tests belong here because the record
 * stores an index into that list, and they fix what an index outside it yields.
 */
#include "core/settings/settings_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>

#include "core/settings/user_agents.h"

namespace findlark {
namespace {

// The cast matters because char may be signed: 0xEF would otherwise compare as a negative number.
// An offset past the end throws instead of reading foreign memory.
uint8_t At(const std::string& bytes, size_t offset) {
    return static_cast<uint8_t>(bytes.at(offset));
}

// A text field is a length byte followed by the characters, so a 4 at offset 256 returns bytes 257
// to 260. What lies behind the counted text is ignored.
std::string ShortString(const std::string& bytes, size_t offset) {
    return bytes.substr(offset + 1, At(bytes, offset));
}

// The values are picked so that a shifted or swapped byte shows: the two halves of the port
// differ, the seven flags alternate, and the engine slots are the first, the last and one between.
SettingsRecord DistinctRecord() {
    SettingsRecord r;
    r.ProxyUrl = "proxy.example";
    r.ProxyUser = "user";
    r.ProxyPassword = "secret";
    r.SearchWords =
        "\"M\xFC"
        "nchen\" and Bier";
    r.BrowserPath = "/usr/bin/browser";
    r.UseProxy = true;
    r.BasicAuth = true;
    r.StoreResult = true;
    r.ErrorAuto = true;
    r.ProxyPort = 0xBEEF;
    r.TimeoutSeconds = 0xA7;
    r.EngineSelected[1] = true;
    r.EngineSelected[40] = true;
    r.EngineSelected[72] = true;
    r.RasEntryIndex = -2;  // FE FF FF FF
    r.RasDisconnect = true;
    r.UserAgentIndex = 43;
    // Consecutive bytes differ by 7 modulo 256, so a copy that is off by one byte cannot match.
    for (size_t i = 0; i < r.Reserved1280.size(); ++i)
        r.Reserved1280[i] = static_cast<uint8_t>(i * 7 + 1);
    r.Reserved2055 = {0x11, 0x22, 0x33};
    for (size_t i = 0; i < r.Reserved2133.size(); ++i)
        r.Reserved2133[i] = static_cast<uint8_t>(0x90 + i);
    r.Reserved2215 = 0x5A;
    return r;
}

TEST(SettingsRecord, EveryFieldSitsAtItsOffset) {
    const SettingsRecord r = DistinctRecord();
    const std::string b = EncodeSettingsRecord(r);
    ASSERT_EQ(b.size(), 2216u);

    EXPECT_EQ(ShortString(b, 0), "proxy.example");
    EXPECT_EQ(ShortString(b, 256), "user");
    // The record does hold "secret" here, so the zero length proves that the encoder drops it.
    EXPECT_EQ(At(b, 512), 0) << "the password never reaches the file";
    EXPECT_EQ(ShortString(b, 768), r.SearchWords);
    EXPECT_EQ(ShortString(b, 1024), "/usr/bin/browser");
    for (size_t i = 0; i < 768; ++i) ASSERT_EQ(At(b, 1280 + i), r.Reserved1280[i]) << i;
    const uint8_t flags[] = {1, 0, 1, 0, 1, 0, 1};  // UseProxy .. ErrorAuto
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(At(b, 2048 + i), flags[i]) << 2048 + i;
    EXPECT_EQ(At(b, 2055), 0x11);
    EXPECT_EQ(At(b, 2056), 0x22);
    EXPECT_EQ(At(b, 2057), 0x33);
    EXPECT_EQ(At(b, 2058), 0xEF);
    EXPECT_EQ(At(b, 2059), 0xBE);
    EXPECT_EQ(At(b, 2060), 0xA7);
    // Slots count from 1: slot 1 lies at 2061 and slot 72 at 2132, right before the reserved bytes
    // at 2133. Offset 2060 itself is the timeout.
    for (int k = 1; k <= 72; ++k)
        EXPECT_EQ(At(b, 2060 + static_cast<size_t>(k)), (k == 1 || k == 40 || k == 72) ? 1 : 0)
            << k;
    for (size_t i = 0; i < 75; ++i) ASSERT_EQ(At(b, 2133 + i), r.Reserved2133[i]) << i;
    EXPECT_EQ(At(b, 2208), 0xFE);
    EXPECT_EQ(At(b, 2209), 0xFF);
    EXPECT_EQ(At(b, 2210), 0xFF);
    EXPECT_EQ(At(b, 2211), 0xFF);
    EXPECT_EQ(At(b, 2212), 0);
    EXPECT_EQ(At(b, 2213), 1);
    EXPECT_EQ(At(b, 2214), 43);
    EXPECT_EQ(At(b, 2215), 0x5A);
}

TEST(SettingsRecord, ReadsAHandMadeBlock) {
    // Built without the encoder, so the decoder is measured against the layout alone. Offsets not
    // set below stay zero and must read as false or empty.
    std::string b(2216, '\0');
    auto put = [&](size_t at, std::string_view text) {
        b[at] = static_cast<char>(text.size());
        b.replace(at + 1, text.size(), text);
    };
    put(0, "p");
    put(256, "u");
    put(512, "old password");
    put(768, "words");
    put(1024, "b");
    b[2048] = 1;
    b[2049] = '\x80';  // any non-zero byte is true
    b[2053] = '\xFF';
    b[2058] = '\x90';  // 8080 = 0x1F90
    b[2059] = '\x1F';
    b[2060] = 30;
    b[2061] = 2;       // slot 1
    b[2132] = 1;       // slot 72
    b[2208] = '\xFF';  // -1
    b[2209] = '\xFF';
    b[2210] = '\xFF';
    b[2211] = '\xFF';
    b[2212] = 7;
    b[2214] = 49;

    SettingsRecord r;
    ASSERT_TRUE(DecodeSettingsRecord(b, r));
    EXPECT_EQ(r.ProxyUrl, "p");
    EXPECT_EQ(r.ProxyUser, "u");
    // Reading still accepts a password in the file although writing leaves the field empty, so a
    // file that carries one can be taken over.
    EXPECT_EQ(r.ProxyPassword, "old password");
    EXPECT_EQ(r.SearchWords, "words");
    EXPECT_EQ(r.BrowserPath, "b");
    EXPECT_TRUE(r.UseProxy);
    EXPECT_TRUE(r.ProxyNoCache);
    EXPECT_FALSE(r.BasicAuth);
    EXPECT_TRUE(r.Strip);
    EXPECT_FALSE(r.ErrorAuto);
    EXPECT_EQ(r.ProxyPort, 8080);
    EXPECT_EQ(r.TimeoutSeconds, 30);
    EXPECT_TRUE(r.EngineSelected[1]);
    EXPECT_FALSE(r.EngineSelected[2]);
    EXPECT_TRUE(r.EngineSelected[72]);
    EXPECT_EQ(r.RasEntryIndex, -1);
    EXPECT_TRUE(r.RasUse);
    EXPECT_FALSE(r.RasDisconnect);
    EXPECT_EQ(r.UserAgentIndex, 49);

    // Booleans come back as 0 or 1, whatever byte they were read from.
    const std::string again = EncodeSettingsRecord(r);
    EXPECT_EQ(At(again, 2049), 1);
    EXPECT_EQ(At(again, 2053), 1);
    EXPECT_EQ(At(again, 2061), 1);
    EXPECT_EQ(At(again, 2212), 1);
}

TEST(SettingsRecord, RoundTripKeepsEveryFieldAndTheReservedBytes) {
    SettingsRecord in = DistinctRecord();
    in.ProxyPassword.clear();  // the one field that never round-trips through the file
    SettingsRecord out;
    ASSERT_TRUE(DecodeSettingsRecord(EncodeSettingsRecord(in), out));
    EXPECT_EQ(out, in);

    // A block from elsewhere: only the text tails (ignored on reading) and the boolean
    // spellings may change, every reserved byte stays as it was read.
    std::mt19937 random(2216);
    std::string foreign(2216, '\0');
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    for (char& c : foreign) c = static_cast<char>(random());
    SettingsRecord read;
    ASSERT_TRUE(DecodeSettingsRecord(foreign, read));
    const std::string written = EncodeSettingsRecord(read);
    // Compares the half-open range from..to. A failed ASSERT leaves only this lambda, and the test
    // goes on with the next range.
    auto same = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) ASSERT_EQ(written[i], foreign[i]) << i;
    };
    // The four ranges cover the reserved bytes, port, timeout, RAS index and user agent index.
    // Texts and booleans are left out because they are normalised when written.
    same(1280, 2048);
    same(2055, 2061);
    same(2133, 2212);
    same(2214, 2216);
    SettingsRecord reread;
    ASSERT_TRUE(DecodeSettingsRecord(written, reread));
    // Whatever password the random block held is gone after writing, so it must be cleared before
    // the two records can be equal.
    read.ProxyPassword.clear();
    EXPECT_EQ(reread, read);
}

TEST(SettingsRecord, TextsAreCutTo255AndThePasswordIsNeverWritten) {
    SettingsRecord r;
    r.ProxyUrl = std::string(300, 'u');
    r.ProxyPassword = "Geheim-\xE4\xF6\xFC-1234";
    const std::string b = EncodeSettingsRecord(r);
    // The length is a single byte; 300 stored uncut would wrap to 44.
    EXPECT_EQ(At(b, 0), 255);
    EXPECT_EQ(ShortString(b, 0), std::string(255, 'u'));
    EXPECT_EQ(b.find("Geheim"), std::string::npos);
    // The whole 256-byte field is checked, since characters left behind a zero length byte would
    // still be readable in the file.
    EXPECT_TRUE(std::all_of(b.begin() + 512, b.begin() + 768, [](char c) { return c == 0; }));
}

TEST(SettingsRecord, OnlyABlockOfExactly2216BytesIsRead) {
    SettingsRecord r = DistinctRecord();
    const SettingsRecord before = r;
    // The filler is 1 and not 0, so a decoder that touched the record before checking the size
    // would change it visibly.
    for (size_t size : {0u, 1u, 2215u, 2217u, 4432u})
        EXPECT_FALSE(DecodeSettingsRecord(std::string(size, '\x01'), r)) << size;
    EXPECT_EQ(r, before);
}

TEST(SettingsRecord, DefaultsAreTheDesignedState) {
    const SettingsRecord d = DefaultSettingsRecord();
    EXPECT_TRUE(d.ProxyUrl.empty() && d.ProxyUser.empty() && d.ProxyPassword.empty());
    EXPECT_TRUE(d.SearchWords.empty() && d.BrowserPath.empty());
    EXPECT_FALSE(d.UseProxy || d.ProxyNoCache || d.BasicAuth || d.SingleResults);
    EXPECT_TRUE(d.StoreResult && d.Strip && d.ErrorAuto);
    EXPECT_EQ(d.ProxyPort, 8080);
    EXPECT_EQ(d.TimeoutSeconds, 30);
    EXPECT_EQ(d.UserAgentIndex, 0);
    EXPECT_EQ(d.RasEntryIndex, -1);
    EXPECT_FALSE(d.RasUse || d.RasDisconnect);

    EngineTable engines;
    engines[3].Name = "Drei";
    engines[72].Name = "Letzte";
    SettingsRecord r = d;
    r.EngineSelected[5] = true;
    // The selection is rebuilt from the names: slots 3 and 72 gain a tick, and slot 5, ticked
    // before the call, loses it.
    SelectNamedEngines(r, engines);
    for (int k = 1; k <= 72; ++k)
        EXPECT_EQ(r.EngineSelected[static_cast<size_t>(k)], k == 3 || k == 72) << k;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    // tolower is undefined for negative values other than EOF, hence the detour over unsigned
    // char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

TEST(UserAgents, FiftyEntriesInCaseInsensitiveOrderTakenAsTheyStandAndOneOfToday) {
    ASSERT_EQ(kUserAgents.size(), 51u);
    EXPECT_EQ(kUserAgents[0], "Mozilla/2.0");
    EXPECT_EQ(kUserAgents[29], "Mozilla/4.01 [de] (Win95; I)");
    EXPECT_EQ(kUserAgents[30], "MSIE 4.01 ( Windows 97)");
    EXPECT_EQ(kUserAgents[32], "MSIE/2.x ( Mac_68K)");
    EXPECT_EQ(kUserAgents[41], "MSIE/3.x ( 1024,768)");
    EXPECT_EQ(kUserAgents[43], "MSIE/3.x (800,600");
    EXPECT_EQ(kUserAgents[49], "MSIE/3.x (WinNT)");
    // Strictly less also rules out entries that differ only in case. Entry 50 stands outside this
    // order, so the loop ends at 49.
    for (size_t i = 1; i < 50; ++i)
        EXPECT_LT(Lower(kUserAgents[i - 1]), Lower(kUserAgents[i])) << i;
    EXPECT_EQ(kUserAgents[50],
              "Mozilla/5.0 (X11; Linux x86_64; rv:140.0) Gecko/20100101 Firefox/140.0");
    for (auto entry : kUserAgents) {
        EXPECT_EQ(entry.find("  "), std::string_view::npos) << entry;
        // back() needs a non-empty entry, which the list therefore has to guarantee.
        EXPECT_NE(entry.back(), ' ') << entry;
    }
}

TEST(UserAgents, AnIndexBeyondTheListGivesTheFirstEntry) {
    EXPECT_EQ(UserAgentEntry(49), "MSIE/3.x (WinNT)");
    EXPECT_EQ(UserAgentEntry(50).substr(0, 12), "Mozilla/5.0 ");
    // 51 is the first index past the end. Indexes too large and negative ones both fall back to
    // entry 0.
    EXPECT_EQ(UserAgentEntry(51), "Mozilla/2.0");
    EXPECT_EQ(UserAgentEntry(255), "Mozilla/2.0");
    EXPECT_EQ(UserAgentEntry(-1), "Mozilla/2.0");
}

}  // namespace
}  // namespace findlark
