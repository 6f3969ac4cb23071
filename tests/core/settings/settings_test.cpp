/*
 * Follows the settings between the record, the dialog's controls, the file on disk and the
 * credential store. CollectSettings moves values from the controls into the record and
 * ApplySettings moves them back; LoadSettings and SaveSettings add the file and the password on
 * top. FakeControls plays the dialog, MemoryCredentialStore the user's store, and a TempDir keeps
 * each file test in its own folder. Much of the checking concerns order: which fields are taken
 * before a faulty one stops the collection, whether a stored flag outlasts the dialog's rules, and
 * when the engine boxes are ticked.
 */
#include "core/settings/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <random>

#include "core/limits.h"
#include "core/settings/settings_file.h"
#include "core/settings/user_agents.h"
#include "core/text/lines.h"
#include "support/temp_dir.h"

namespace findlark {

// GoogleTest finds this through the namespace of the enum, so it has to stay in findlark and
// outside the unnamed namespace. The names are indexed by the enum's value: their order must
// follow the enum, and a new status needs an entry here.
void PrintTo(CredentialStatus status, std::ostream* os) {
    static const char* const names[] = {"Ok", "NotFound", "Unavailable"};
    *os << names[static_cast<int>(status)];
}

namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The controls as the Options dialog designs them, with its two rules: the proxy rule ticks
// chk_proxy from the address whenever the address or the port text changes; unticking
// SingleResults ticks and disables strip, ticking it frees strip.
class FakeControls : public SettingsControls {
  public:
    // Texts and plain ticks go straight into the maps, so no rule fires for them. SingleResults
    // goes through SetTicked on purpose: that ticks strip and disables it, the state in which the
    // dialog opens.
    FakeControls() {
        texts[SettingsEdit::Timeout] = "30";
        texts[SettingsEdit::ProxyPort] = "8080";
        checks[SettingsCheck::ErrorAuto] = true;
        checks[SettingsCheck::StoreResult] = true;
        SetTicked(SettingsCheck::SingleResults, false);
    }

    std::string SearchWords() override { return searchWords; }
    void SetSearchWords(const std::string& w) override { searchWords = w; }
    // operator[] creates missing entries, so a slot never set reads as unticked, and in the same
    // way an unset text reads as empty.
    bool EngineTicked(int slot) override { return engines[slot]; }
    void SetEngineTicked(int slot, bool t) override { engines[slot] = t; }
    std::string Text(SettingsEdit e) override { return texts[e]; }
    void SetText(SettingsEdit e, const std::string& text) override {
        // The comparison must come before the assignment. Setting a text to the value it already
        // has does not fire the rule, so a UseProxy tick set by hand survives it.
        const bool changed = texts[e] != text;
        texts[e] = text;
        // Both fields decide by the address alone: a new port with an empty address unticks
        // UseProxy, and with an address present ticks it.
        if (changed && (e == SettingsEdit::ProxyUrl || e == SettingsEdit::ProxyPort))
            checks[SettingsCheck::UseProxy] = !texts[SettingsEdit::ProxyUrl].empty();
    }
    bool Ticked(SettingsCheck c) override { return checks[c]; }
    void SetTicked(SettingsCheck c, bool t) override {
        checks[c] = t;
        if (c == SettingsCheck::SingleResults) {
            // The rule works in one direction: unticking SingleResults forces strip on, while
            // ticking it only enables the box and leaves its tick alone.
            if (!t) checks[SettingsCheck::Strip] = true;
            stripEnabled = t;
        }
    }
    int SelectedRasEntry() override { return -1; }  // the dial-up list is always empty
    void SelectRasEntry(int) override {}
    int SelectedUserAgent() override { return userAgent; }
    // An index outside the list leaves nothing selected, shown as -1. A test can thus tell whether
    // the caller mapped a bad index to a valid one first.
    void SelectUserAgent(int index) override { userAgent = IsAgent(index) ? index : -1; }

    static bool IsAgent(int index) { return IsUserAgentIndex(index); }

    // The fields are public so that a test can put a control into a given state without firing the
    // rules in the setters.
    std::string searchWords;
    std::map<int, bool> engines;
    std::map<SettingsEdit, std::string> texts;
    std::map<SettingsCheck, bool> checks;
    bool stripEnabled = true;
    int userAgent = 0;
};

// Only slots 1, 2 and 40 have names. The load tests rely on 3 and 5 being empty, so naming one of
// those here would break them.
EngineTable SomeEngines() {
    EngineTable t;
    t[1].Name = "Eins";
    t[2].Name = "Zwei";
    t[40].Name = "Vierzig";
    return t;
}

TEST(CollectSettings, NumbersKeepTheirLowBitsInTheEngineFileSyntax) {
    // Values too large keep their low bits: 300 - 256 = 44 for the one-byte timeout, 70000 - 65536
    // = 4464 for the two-byte port, and -1 gives 255 and 65535. Leading blanks, a plus sign and
    // hexadecimal after $ are accepted.
    struct Case {
        const char* timeout;
        const char* port;
        uint8_t seconds;
        uint16_t portValue;
    } cases[] = {
        {"30", "8080", 30, 8080},    {"300", "70000", 44, 4464}, {"  240", "0", 240, 0},
        {"$FF", "$1F90", 255, 8080}, {"-1", "-1", 255, 65535},   {"+10", " 65536", 10, 0},
    };
    for (const auto& c : cases) {
        FakeControls controls;
        SettingsState state;
        controls.texts[SettingsEdit::Timeout] = c.timeout;
        controls.texts[SettingsEdit::ProxyPort] = c.port;
        // The result is an optional error message, so false means that the collection went
        // through.
        ASSERT_FALSE(CollectSettings(state, controls)) << c.timeout << " " << c.port;
        EXPECT_EQ(state.Record.TimeoutSeconds, c.seconds) << c.timeout;
        // The running limit must get the same truncated value as the record, or the timeout in
        // force would differ from the one saved.
        EXPECT_EQ(state.ActiveTimeout.load(), c.seconds) << c.timeout;
        EXPECT_EQ(state.Record.ProxyPort, c.portValue) << c.port;
    }
}

TEST(CollectSettings, AFieldThatIsNoWholeNumberStopsTheCollectionThere) {
    // Unlike leading blanks, a trailing blank makes a number invalid, and so do an empty field and
    // a lone $.
    struct Case {
        const char* timeout;
        const char* port;
        const char* message;
        // Tells how far the collection came. The timeout is read first, then the proxy address,
        // then the port: a bad timeout leaves both timeout and address alone, a bad port finds
        // them already taken.
        bool timeoutTaken;
    } cases[] = {
        {"abc", "8080", "'abc' is not a valid integer value", false},
        {"", "8080", "'' is not a valid integer value", false},
        {"30 ", "8080", "'30 ' is not a valid integer value", false},
        {"99", "80.80", "'80.80' is not a valid integer value", true},
        {"99", "$", "'$' is not a valid integer value", true},
    };
    for (const auto& c : cases) {
        FakeControls controls;
        SettingsState state;
        // These start values differ from what the controls hold, so a field that keeps them was
        // certainly not collected.
        state.Record.TimeoutSeconds = 17;
        state.ActiveTimeout.store(17);
        state.Record.ProxyUrl = "before";
        state.Record.ProxyUser = "before";
        state.Record.UserAgentIndex = 5;
        controls.searchWords = "neue Worte";
        controls.engines[2] = true;
        controls.texts[SettingsEdit::Timeout] = c.timeout;
        controls.texts[SettingsEdit::ProxyPort] = c.port;
        controls.texts[SettingsEdit::ProxyUrl] = "after";
        controls.texts[SettingsEdit::ProxyUser] = "after";

        const auto error = CollectSettings(state, controls);
        ASSERT_TRUE(error) << c.timeout << " " << c.port;
        EXPECT_EQ(*error, c.message);
        // Fields before the faulty one are collected, those after it keep their values.
        EXPECT_EQ(state.Record.SearchWords, "neue Worte");
        EXPECT_TRUE(state.Record.EngineSelected[2]);
        EXPECT_EQ(state.Record.TimeoutSeconds, c.timeoutTaken ? 99 : 17);
        EXPECT_EQ(state.ActiveTimeout.load(), c.timeoutTaken ? 99 : 17);
        EXPECT_EQ(state.Record.ProxyUrl, c.timeoutTaken ? "after" : "before");
        EXPECT_EQ(state.Record.ProxyUser, "before");
        EXPECT_EQ(state.Record.UserAgentIndex, 5);
        // The user agent text is derived after the numbers, so neither kind of fault gets that
        // far.
        EXPECT_TRUE(state.UserAgentText.empty());
    }
}

TEST(CollectSettings, TakesEveryControlAndTheUserAgentText) {
    FakeControls controls;
    SettingsState state;
    // The control may hold more than a text field of the record can; the cut to 255 happens on
    // collecting, so memory and file agree.
    controls.searchWords = std::string(300, 'w');
    controls.engines = {{1, true}, {72, true}};
    controls.texts[SettingsEdit::BrowserPath] = "/opt/browser";
    controls.texts[SettingsEdit::ProxyUrl] = "proxy";
    controls.texts[SettingsEdit::ProxyUser] = "ich";
    controls.texts[SettingsEdit::ProxyPassword] = "pw";
    // Set directly in the map, so this tests the collection of the flag and not the proxy rule.
    controls.checks[SettingsCheck::UseProxy] = true;
    controls.checks[SettingsCheck::BasicAuth] = true;
    controls.checks[SettingsCheck::ErrorAuto] = false;
    controls.userAgent = 43;
    ASSERT_FALSE(CollectSettings(state, controls));
    const SettingsRecord& r = state.Record;
    EXPECT_EQ(r.SearchWords, std::string(255, 'w'));
    EXPECT_TRUE(r.EngineSelected[1] && r.EngineSelected[72] && !r.EngineSelected[2]);
    EXPECT_EQ(r.BrowserPath, "/opt/browser");
    EXPECT_EQ(r.ProxyUrl, "proxy");
    EXPECT_EQ(r.ProxyUser, "ich");
    EXPECT_EQ(r.ProxyPassword, "pw");
    EXPECT_TRUE(r.UseProxy && r.BasicAuth && !r.ProxyNoCache && !r.ErrorAuto);
    // StoreResult and strip come from the constructor of FakeControls, strip by way of the
    // SingleResults rule.
    EXPECT_TRUE(r.StoreResult && r.Strip && !r.SingleResults);
    EXPECT_EQ(r.RasEntryIndex, -1);
    EXPECT_EQ(r.UserAgentIndex, 43);
    EXPECT_EQ(state.UserAgentText, "MSIE/3.x (800,600");
}

TEST(ApplySettings, FillsTheControlsAndTheStoredFlagsWinOverTheRules) {
    // The state is given an atomic that lives outside it, and applying has to write the new limit
    // there. It starts at 240 so that the 45 expected below cannot be left over.
    std::atomic<uint16_t> watchdogLimit{240};
    SettingsState state(watchdogLimit);
    SettingsRecord& r = state.Record;
    r.SearchWords = "gespeichert";
    r.TimeoutSeconds = 45;
    r.ProxyUrl = "proxy.local";  // the rule would tick chk_proxy ...
    r.UseProxy = false;          // ... but the stored flag comes later
    r.ProxyPort = 0;
    r.ProxyPassword = "pw";
    r.SingleResults = false;  // the rule ticks strip ...
    r.Strip = false;          // ... and the stored flag unticks it again
    r.RasEntryIndex = -1;
    // The record wants RAS and the box starts ticked, yet with the entry index at -1 the box must
    // end unticked.
    r.RasUse = true;
    r.UserAgentIndex = 31;

    FakeControls controls;
    // Text already in the control is replaced by the stored text, not kept.
    controls.searchWords = "getippt";
    controls.checks[SettingsCheck::RasUse] = true;
    ApplySettings(state, controls);
    EXPECT_EQ(controls.searchWords, "gespeichert");
    EXPECT_EQ(watchdogLimit.load(), 45);
    EXPECT_EQ(controls.texts[SettingsEdit::Timeout], "45");
    EXPECT_EQ(controls.texts[SettingsEdit::ProxyUrl], "proxy.local");
    EXPECT_EQ(controls.texts[SettingsEdit::ProxyPort], "0");
    EXPECT_EQ(controls.texts[SettingsEdit::ProxyPassword], "pw");
    EXPECT_FALSE(controls.checks[SettingsCheck::UseProxy]);
    // Unticked and disabled at once is a state the rules alone would not produce. It arises only
    // if strip is applied after SingleResults.
    EXPECT_FALSE(controls.checks[SettingsCheck::Strip]);
    EXPECT_FALSE(controls.stripEnabled);
    EXPECT_FALSE(controls.checks[SettingsCheck::RasUse]);
    EXPECT_EQ(controls.userAgent, 31);
    EXPECT_TRUE(state.UserAgentText.empty()) << "only a collection sets it";

    // A port of 0 shows as "0" and is collected as 0.
    ASSERT_FALSE(CollectSettings(state, controls));
    EXPECT_EQ(state.Record.ProxyPort, 0);
    EXPECT_EQ(state.UserAgentText, "MSIE 4.70.1169 (Win95)");
}

TEST(ApplySettings, AUserAgentIndexBeyondTheListSelectsTheFirstEntry) {
    // The list has 51 entries, 0 to 50, so 51 is the first bad index and 255 the largest a byte
    // can hold.
    for (uint8_t index : {51, 200, 255}) {
        SettingsState state;
        state.Record.UserAgentIndex = index;
        FakeControls controls;
        // Starting at 7 proves that entry 0 was really selected and was not just the initial
        // value.
        controls.userAgent = 7;
        ApplySettings(state, controls);
        EXPECT_EQ(controls.userAgent, 0);
        ASSERT_FALSE(CollectSettings(state, controls));
        // Collecting reads the index back from the control, so the bad value in the record is
        // replaced by 0.
        EXPECT_EQ(state.Record.UserAgentIndex, 0);
        EXPECT_EQ(state.UserAgentText, "Mozilla/2.0");
    }
}

TEST(LoadSettings, WithoutAValidFileTakesTheDefaultsAndTicksEveryNamedEngine) {
    TempDir dir;
    const std::string path = dir.File("ZEB.CFG");
    struct Case {
        const char* name;
        long size;  // -1: no file
    } cases[] = {{"missing", -1}, {"empty", 0}, {"one short", 2215}, {"one long", 2217}};
    for (const auto& c : cases) {
        // Removing a path that does not exist is no error, so the first round needs no special
        // case.
        fs::remove(path);
        if (c.size >= 0) {
            // Filled with ones, so a file of the wrong size that was read after all would show in
            // the record.
            ASSERT_TRUE(WriteFile(path, std::string(static_cast<size_t>(c.size), '\x01')));
        }
        FakeControls controls;
        controls.engines[3] = true;  // a box of an empty slot cannot stay ticked
        EngineTable engines = SomeEngines();
        SettingsState state;
        // Must be gone afterwards: the defaults replace the whole record, reserved bytes included.
        state.Record.Reserved2215 = 9;
        MemoryCredentialStore store;
        // The password is filed under the very key of the defaults, yet the record is expected
        // without it: with no valid file the store's secret is not used.
        store.Store(ProxyPasswordKey(DefaultSettingsRecord()), kProxyPasswordLabel, "im Speicher");

        EXPECT_FALSE(LoadSettings(state, controls, engines, path, store)) << c.name;
        SettingsRecord expected = DefaultSettingsRecord();
        // The record is collected before the boxes are set by name, so slot 3 stays selected in it
        // although its box ends unticked.
        expected.EngineSelected[3] = true;  // as the boxes stood when collected
        EXPECT_EQ(state.Record, expected) << c.name;
        // This path runs a collection, which is why the text is set here; applying a valid file
        // leaves it empty.
        EXPECT_EQ(state.UserAgentText, "Mozilla/2.0");
        EXPECT_EQ(state.ActiveTimeout.load(), 30);
        for (int k = 1; k <= 72; ++k) {
            const bool named = k == 1 || k == 2 || k == 40;
            // The boxes follow the names alone: slot 3 loses its tick, and the three named slots
            // gain one without anything having selected them.
            EXPECT_EQ(controls.engines[k], named) << c.name << " " << k;
            EXPECT_EQ(engines[static_cast<size_t>(k)].Selected, named) << c.name << " " << k;
        }
        // Nothing is written at start; the file stays as it was.
        EXPECT_EQ(fs::exists(path), c.size >= 0);
        if (c.size >= 0) {
            EXPECT_EQ(fs::file_size(path), static_cast<uintmax_t>(c.size));
        }
    }
}

TEST(LoadSettings, AValidFileIsAppliedAndTicksOnlyNamedSelectedEngines) {
    TempDir dir;
    const std::string path = dir.File("ZEB.CFG");
    SettingsRecord stored = DefaultSettingsRecord();
    stored.SearchWords = "alte Suche";
    stored.TimeoutSeconds = 60;
    stored.EngineSelected[2] = true;
    stored.EngineSelected[5] = true;  // no engine in slot 5 any more
    // No control shows this byte; the comparison of the whole record below proves that it survives
    // loading.
    stored.Reserved2133[0] = 0xAB;
    ASSERT_TRUE(WriteSettingsFile(path, stored));

    FakeControls controls;
    EngineTable engines = SomeEngines();
    // Selected before the load but not in the file, so loading has to clear it and not merely add
    // ticks.
    engines[1].Selected = true;
    SettingsState state;
    MemoryCredentialStore store;
    ASSERT_TRUE(LoadSettings(state, controls, engines, path, store));
    // Equal in full: applying to the controls does not feed anything back into the record, not
    // even the flag of the empty slot 5.
    EXPECT_EQ(state.Record, stored);
    EXPECT_EQ(controls.searchWords, "alte Suche");
    EXPECT_EQ(state.ActiveTimeout.load(), 60);
    EXPECT_TRUE(state.UserAgentText.empty());
    EXPECT_FALSE(controls.engines[1]);
    EXPECT_TRUE(controls.engines[2]);
    // Only the box needs a named engine; the record and the table keep the flag of slot 5.
    EXPECT_FALSE(controls.engines[5]);
    EXPECT_FALSE(engines[1].Selected);
    EXPECT_TRUE(engines[2].Selected);
    EXPECT_TRUE(engines[5].Selected) << "the flag follows the file even for an empty slot";
}

TEST(LoadSettings, ThePasswordComesFromTheStoreElseFromTheFile) {
    TempDir dir;
    const std::string path = dir.File("ZEB.CFG");
    // An older file with the password in its own field.
    std::string bytes = EncodeSettingsRecord(DefaultSettingsRecord());
    // The encoder never writes a password, so the length byte and the text are patched in by hand.
    // Three bytes replace three, which keeps the block at its valid size.
    bytes[512] = 3;
    bytes.replace(513, 3, "alt");
    ASSERT_TRUE(WriteFile(path, bytes));

    struct Case {
        const char* name;
        bool available;
        const char* stored;  // nullptr: nothing in the store
        const char* expected;
    } cases[] = {
        {"store wins", true, "neu", "neu"},
        {"store empty", true, nullptr, "alt"},
        {"no store", false, nullptr, "alt"},
    };
    for (const auto& c : cases) {
        MemoryCredentialStore store;
        if (c.stored)
            store.Store(ProxyPasswordKey(DefaultSettingsRecord()), kProxyPasswordLabel, c.stored);
        // Must follow the Store call, because an unavailable store refuses to take a secret.
        store.SetAvailable(c.available);
        FakeControls controls;
        EngineTable engines;
        SettingsState state;
        ASSERT_TRUE(LoadSettings(state, controls, engines, path, store));
        EXPECT_EQ(state.Record.ProxyPassword, c.expected) << c.name;
        EXPECT_EQ(controls.texts[SettingsEdit::ProxyPassword], c.expected) << c.name;

        // Loading without controls has to choose the password in the same way as loading into the
        // dialog.
        const LoadedSettings plain = LoadSettingsFile(path, store);
        EXPECT_TRUE(plain.Valid);
        EXPECT_EQ(plain.Record.ProxyPassword, c.expected) << c.name;
    }
}

TEST(SaveSettings, WritesTheRecordWithoutThePasswordAndFilesThePasswordInTheStore) {
    TempDir dir;
    const std::string path = dir.File("ZEB.CFG");
    ASSERT_TRUE(WriteFile(path, std::string(2217, 'x')));  // a wrong-sized file is replaced

    FakeControls controls;
    controls.searchWords = "Suche";
    controls.engines[40] = true;
    controls.texts[SettingsEdit::ProxyPassword] = "Geheim\xE4";
    SettingsState state;
    // Belongs to no control, so it can reach the file only if saving starts from the existing
    // record and not from a fresh one.
    state.Record.Reserved1280[100] = 0x42;
    MemoryCredentialStore store;
    // Saving collects first, and the returned message reports a faulty field.
    ASSERT_FALSE(SaveSettings(state, controls, path, store));

    const auto bytes = ReadFile(path);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 2216u);
    EXPECT_EQ(bytes->find("Geheim"), std::string::npos);
    EXPECT_EQ((*bytes)[512], '\0');
    // The key is built from the record after the collection, since the proxy and the user are part
    // of it. at() throws if nothing was filed.
    EXPECT_EQ(store.Secrets().at(ProxyPasswordKey(state.Record)), "Geheim\xE4");
    EXPECT_EQ(state.Record.ProxyPassword, "Geheim\xE4") << "the search still needs it";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 1) << "no temporary left";

    SettingsRecord back;
    // This reader knows no store, so it shows the file's own content; the empty password below
    // confirms that none was written.
    ASSERT_TRUE(ReadSettingsFile(path, back));
    EXPECT_EQ(back.SearchWords, "Suche");
    EXPECT_TRUE(back.EngineSelected[40]);
    EXPECT_EQ(back.Reserved1280[100], 0x42);
    EXPECT_TRUE(back.ProxyPassword.empty());

    // Clearing the password removes it from the store as well.
    controls.texts[SettingsEdit::ProxyPassword].clear();
    ASSERT_FALSE(SaveSettings(state, controls, path, store));
    EXPECT_TRUE(store.Secrets().empty());

    // Without a store the password stays in memory and the file still never holds it.
    MemoryCredentialStore none(false);
    controls.texts[SettingsEdit::ProxyPassword] = "nur im Speicher";
    ASSERT_FALSE(SaveSettings(state, controls, path, none));
    EXPECT_EQ(state.Record.ProxyPassword, "nur im Speicher");
    EXPECT_EQ(ReadFile(path)->find("Speicher"), std::string::npos);
}

TEST(SaveSettings, AFailedCollectionWritesNothing) {
    TempDir dir;
    const std::string path = dir.File("ZEB.CFG");
    // Of valid size and filled with a recognisable byte, so any rewrite would show in the
    // comparison below.
    const std::string before(2216, '\x07');
    ASSERT_TRUE(WriteFile(path, before));
    FakeControls controls;
    controls.texts[SettingsEdit::ProxyPort] = "80a";
    // Typed in along with the faulty port; the empty store below shows that no password is filed
    // when the collection stops.
    controls.texts[SettingsEdit::ProxyPassword] = "pw";
    SettingsState state;
    MemoryCredentialStore store;
    const auto error = SaveSettings(state, controls, path, store);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "'80a' is not a valid integer value");
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_TRUE(store.Secrets().empty());
}

TEST(SaveSettings, AnUnwritableFileIsNotAnError) {
    TempDir dir;
    FakeControls controls;
    SettingsState state;
    MemoryCredentialStore store;
    // A missing folder fails for every user (a read-only folder would not stop root).
    EXPECT_FALSE(SaveSettings(state, controls, dir.File("missing/ZEB.CFG"), store));
    // The same path reports failure here. SaveSettings drops that result, because its message
    // stands for faulty input only.
    EXPECT_FALSE(WriteSettingsFile(dir.File("missing/ZEB.CFG"), state.Record));
    fs::create_directory(dir.File("ZEB.CFG"));  // a folder in the file's place
    EXPECT_FALSE(SaveSettings(state, controls, dir.File("ZEB.CFG"), store));
    // Replacing the file must fail without removing what stands in its place.
    EXPECT_TRUE(fs::is_directory(dir.File("ZEB.CFG")));
}

TEST(ReadSettingsFile, GarbageOfTheRightSizeIsTakenAsItReads) {
    TempDir dir;
    const std::string path = dir.File("ZEB.CFG");
    // A fixed seed repeats the same 20 blocks on every run.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        std::string bytes(2216, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        ASSERT_TRUE(WriteFile(path, bytes));
        SettingsState state;
        FakeControls controls;
        EngineTable engines = SomeEngines();
        MemoryCredentialStore store;
        // The size is the only thing that makes a file valid; no byte value inside the block is
        // rejected.
        ASSERT_TRUE(LoadSettings(state, controls, engines, path, store));
        EXPECT_LE(state.Record.ProxyUrl.size(), 255u);
        // Of the 256 possible index bytes only 0 to 50 name an entry; the others have to be mapped
        // before they reach the control.
        EXPECT_TRUE(FakeControls::IsAgent(controls.userAgent));
        // Whatever was read can be collected and written back to a well-formed file.
        ASSERT_FALSE(SaveSettings(state, controls, path, store));
        EXPECT_EQ(fs::file_size(path), 2216u);
    }
    // A folder named ZEB.CFG counts as no file.
    fs::remove(path);
    fs::create_directory(path);
    SettingsRecord r;
    EXPECT_FALSE(ReadSettingsFile(path, r));
}

// A ZEB.CFG that names another proxy or user than the one the password was filed for gets
// none: the password must not go to a proxy someone else chose.
TEST(LoadSettingsFile, ThePasswordIsFoundOnlyForItsProxyAndUser) {
    TempDir dir;
    const std::string path = dir.File("ZEB.CFG");
    SettingsRecord filed = DefaultSettingsRecord();
    filed.ProxyUrl = "Proxy.Example";
    filed.ProxyPort = 3128;
    filed.ProxyUser = "anna";
    filed.ProxyPassword = "geheim";
    MemoryCredentialStore store;
    // Files the password under a key made from the address, port and user of this record; each
    // case below rebuilds that key from its own file.
    ASSERT_EQ(KeepPassword(filed, store), CredentialStatus::Ok);
    // The host is matched without regard to case, and a port in the address wins over the port
    // field: with :3128 in the address the field's 0 does no harm, while :8888 misses although the
    // field says 3128.
    struct Case {
        const char* name;
        const char* url;
        uint16_t port;
        const char* user;
        const char* expected;
    } cases[] = {
        {"the same", "Proxy.Example", 3128, "anna", "geheim"},
        {"the host in other case, the port in the address", "http://proxy.example:3128/", 0, "anna",
         "geheim"},
        {"another host", "evil.example", 3128, "anna", ""},
        {"another port", "proxy.example", 8080, "anna", ""},
        {"another port in the address", "proxy.example:8888", 3128, "anna", ""},
        {"another user", "proxy.example", 3128, "bert", ""},
    };
    for (const Case& c : cases) {
        SettingsRecord other = DefaultSettingsRecord();
        other.ProxyUrl = c.url;
        other.ProxyPort = c.port;
        other.ProxyUser = c.user;
        // Written without a password, so one that turns up in the loaded record can only come from
        // the store.
        ASSERT_TRUE(WriteSettingsFile(path, other));
        EXPECT_EQ(LoadSettingsFile(path, store).Record.ProxyPassword, c.expected) << c.name;
    }
}

// The password earlier versions filed for any proxy goes once to the proxy of the window's
// ZEB.CFG; the CLI, which runs in any folder, never takes it.
TEST(LoadSettings, AnUnboundPasswordIsBoundOnceToTheWindowsProxy) {
    TempDir dir;
    const std::string path = dir.File("ZEB.CFG");
    SettingsRecord own = DefaultSettingsRecord();
    own.ProxyUrl = "proxy.example";
    own.ProxyUser = "anna";
    ASSERT_TRUE(WriteSettingsFile(path, own));
    MemoryCredentialStore store;
    store.Store(kUnboundProxyPasswordKey, kProxyPasswordLabel, "alt");

    // Has to run before LoadSettings, which takes the unbound entry away. Afterwards the check
    // would no longer prove anything about this loader.
    EXPECT_EQ(LoadSettingsFile(path, store).Record.ProxyPassword, "") << "the CLI binds nothing";
    FakeControls controls;
    EngineTable engines;
    SettingsState state;
    ASSERT_TRUE(LoadSettings(state, controls, engines, path, store));
    EXPECT_EQ(state.Record.ProxyPassword, "alt");
    // Comparing the whole map shows both halves of the move: the secret now lies under the key of
    // the proxy, and the unbound entry is gone.
    EXPECT_EQ(store.Secrets(),
              (std::map<CredentialKey, std::string>{{ProxyPasswordKey(own), "alt"}}));

    // Once bound, another folder's ZEB.CFG finds nothing.
    SettingsRecord other = own;
    // Only the host differs from the first file, which is enough for another key; the unbound
    // entry that could have filled the gap is used up.
    other.ProxyUrl = "evil.example";
    ASSERT_TRUE(WriteSettingsFile(path, other));
    SettingsState elsewhere;
    ASSERT_TRUE(LoadSettings(elsewhere, controls, engines, path, store));
    EXPECT_EQ(elsewhere.Record.ProxyPassword, "");
}

TEST(LoadSettingsFile, GivesTheDefaultsWithoutAValidFile) {
    TempDir dir;
    MemoryCredentialStore store;
    // Filed under the key that the defaults would ask for, so the equality below shows that the
    // store's secret is left out when there is no valid file.
    store.Store(ProxyPasswordKey(DefaultSettingsRecord()), kProxyPasswordLabel, "x");
    const LoadedSettings loaded = LoadSettingsFile(dir.File("ZEB.CFG"), store);
    EXPECT_FALSE(loaded.Valid);
    EXPECT_EQ(loaded.Record, DefaultSettingsRecord());
}

TEST(AdoptSettings, DerivesWhatACollectionWould) {
    SettingsRecord r = DefaultSettingsRecord();
    r.TimeoutSeconds = 90;
    // Past the last entry, 50. The text falls back to the first one while the record keeps 60, as
    // nothing passes through a control that would turn it into 0.
    r.UserAgentIndex = 60;
    SettingsState state;
    AdoptSettings(state, r);
    EXPECT_EQ(state.Record, r);
    EXPECT_EQ(state.ActiveTimeout.load(), 90);
    EXPECT_EQ(state.UserAgentText, "Mozilla/2.0");
}

TEST(WindowSettings, AreReadFromTheirLineAndKeepTheirDefaultsOtherwise) {
    TempDir dir;
    const std::string path = dir.str() + "/FENSTER.CFG";
    EXPECT_FALSE(ReadWindowSettings(path).AskAtOnce);  // no file
    // The key must match in case and the value must be exactly 1; the line end may be CRLF, LF or
    // missing. In the last case a good first line does not help, because the size limit applies to
    // the file as a whole.
    const std::pair<std::string, bool> cases[] = {
        {"AskAtOnce=1\r\n", true},
        {"AskAtOnce=1", true},
        {"Later=7\nAskAtOnce=1\n", true},  // a line of a later version is passed over
        {"AskAtOnce=0\r\n", false},
        {"AskAtOnce=yes\r\n", false},
        {"askatonce=1\r\n", false},
        {"AskAtOnce=1\r\n" + std::string(kMaxWindowSettingsFile, ' '), false},  // too large
    };
    for (const auto& [bytes, askAtOnce] : cases) {
        ASSERT_TRUE(WriteFileAtomic(path, bytes));
        // The message is cut to 40 characters, or the oversized case would flood the output.
        EXPECT_EQ(ReadWindowSettings(path).AskAtOnce, askAtOnce) << bytes.substr(0, 40);
    }
    // Writing true and then false to the same path also proves that the second write replaces the
    // first.
    for (const bool askAtOnce : {true, false}) {
        ASSERT_TRUE(WriteWindowSettings(path, WindowSettings{askAtOnce}));
        EXPECT_EQ(ReadWindowSettings(path), WindowSettings{askAtOnce});
    }
}

TEST(MemoryCredentialStore, KeepsRemovesAndCanBeUnavailable) {
    MemoryCredentialStore store;
    const CredentialKey k{{"key", "k"}};
    std::string secret = "unchanged";
    EXPECT_EQ(store.Lookup(k, secret), CredentialStatus::NotFound);
    // A failed lookup leaves the caller's string alone, so a value set beforehand can serve as the
    // fallback.
    EXPECT_EQ(secret, "unchanged");
    EXPECT_EQ(store.Store(k, "label", "v1"), CredentialStatus::Ok);
    EXPECT_EQ(store.Store(k, "label", "v2"), CredentialStatus::Ok);
    EXPECT_EQ(store.Lookup(k, secret), CredentialStatus::Ok);
    EXPECT_EQ(secret, "v2");
    EXPECT_EQ(store.Remove(k), CredentialStatus::Ok);
    // Removing twice tells a secret that was there from one that was not; the second call changes
    // nothing.
    EXPECT_EQ(store.Remove(k), CredentialStatus::NotFound);
    store.SetAvailable(false);
    EXPECT_EQ(store.Store(k, "label", "v3"), CredentialStatus::Unavailable);
    EXPECT_EQ(store.Lookup(k, secret), CredentialStatus::Unavailable);
    // Secrets() can be read while the store is unavailable, and it shows that the refused "v3" was
    // not kept.
    EXPECT_TRUE(store.Secrets().empty());
}

}  // namespace
}  // namespace findlark
