// The credential store against a real Secret Service. Each test runs this binary again
// inside a private session bus (dbus-run-session) with a gnome-keyring-daemon of its own,
// unlocked with a known password, and HOME and the XDG folders in a temporary folder: the
// user's own keyring is never touched.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/settings/credential_store.h"
#include "core/settings/settings_file.h"
#include "core/text/lines.h"
#include "support/temp_dir.h"

namespace findlark {

void PrintTo(CredentialStatus status, std::ostream* os) {
    static const char* const names[] = {"Ok", "NotFound", "Unavailable"};
    *os << names[static_cast<int>(status)];
}

namespace {

namespace fs = std::filesystem;
using test::TempDir;
using Clock = std::chrono::steady_clock;

constexpr const char* kModeVariable = "FINDLARK_E2E_KEYRING_MODE";

std::string Mode() {
    const char* mode = std::getenv(kModeVariable);
    return mode ? mode : "";
}

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a shell command and returns its exit status; its output (both streams) goes to `out`.
int Shell(const std::string& command, std::string& out) {
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the current test again in `mode`: "keyring" inside a private session with a running
// keyring, "bare-bus" inside a private session where nobody has started one, "no-bus" with
// no session bus at all.
void RunCurrentTestIn(const std::string& mode) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    const TempDir home;
    fs::create_directories(home.Path() / "run");
    fs::permissions(home.Path() / "run", fs::perms::owner_all);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string h = home.Path().string();
    std::string env =
        "env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY HOME=" + Quote(h) +
        " XDG_RUNTIME_DIR=" + Quote(h + "/run") + " XDG_DATA_HOME=" + Quote(h + "/data") +
        " XDG_CONFIG_HOME=" + Quote(h + "/config") + " XDG_CACHE_HOME=" + Quote(h + "/cache") +
        " " + kModeVariable + "=" + mode;
    const std::string test = Quote(self) + " --gtest_filter=" + Quote(filter);
    std::string command;
    if (mode == "keyring") {
        command = env + " timeout 120 dbus-run-session -- sh -c " +
                  Quote(
                      "printf %s findlark-e2e | gnome-keyring-daemon --unlock --components=secrets"
                      " >/dev/null && exec \"$@\"") +
                  " sh " + test;
    } else if (mode == "bare-bus") {
        command = env + " timeout 120 dbus-run-session -- " + test;
    } else {
        command = env + " timeout 120 " + test;
    }
    std::string output;
    const int status = Shell(command, output);
    EXPECT_EQ(status, 0) << "in mode " << mode << ":\n" << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

// Keeps a process stopped for the lifetime of the guard.
class StoppedProcess {
  public:
    explicit StoppedProcess(pid_t pid) : pid_(pid) { ::kill(pid_, SIGSTOP); }
    ~StoppedProcess() { ::kill(pid_, SIGCONT); }

  private:
    pid_t pid_;
};

pid_t SecretServicePid() {
    std::string out;
    Shell(
        "dbus-send --session --print-reply --dest=org.freedesktop.DBus / "
        "org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets",
        out);
    const size_t at = out.find("uint32 ");
    return at == std::string::npos ? 0 : static_cast<pid_t>(std::stol(out.substr(at + 7)));
}

TEST(SecretService, StoresReadsBackAndRemovesThePassword) {
    if (Mode() != "keyring") return RunCurrentTestIn("keyring");

    auto store = MakeUserCredentialStore();
    std::string secret;
    EXPECT_EQ(store->Lookup(kUnboundProxyPasswordKey, secret), CredentialStatus::NotFound);
    EXPECT_EQ(store->Store(kUnboundProxyPasswordKey, kProxyPasswordLabel, "erste"),
              CredentialStatus::Ok);
    EXPECT_EQ(store->Store(kUnboundProxyPasswordKey, kProxyPasswordLabel,
                           "Gr\xFC\xDF"
                           "e 'x'"),
              CredentialStatus::Ok);

    // A new store object (a new program run) finds what the last one filed.
    auto later = MakeUserCredentialStore();
    ASSERT_EQ(later->Lookup(kUnboundProxyPasswordKey, secret), CredentialStatus::Ok);
    EXPECT_EQ(secret,
              "Gr\xFC\xDF"
              "e 'x'");

    // Other clients of the service see one item, the text in UTF-8.
    std::string out;
    ASSERT_EQ(
        Shell("secret-tool lookup xdg:schema org.findlark.Credential key proxy-password", out), 0);
    EXPECT_EQ(out,
              "Gr\xC3\xBC\xC3\x9F"
              "e 'x'");
    out.clear();
    Shell("secret-tool search --all key proxy-password", out);
    EXPECT_EQ(out.find("label = Findlark"), out.rfind("label = Findlark")) << out;

    EXPECT_EQ(later->Remove(kUnboundProxyPasswordKey), CredentialStatus::Ok);
    EXPECT_EQ(store->Lookup(kUnboundProxyPasswordKey, secret), CredentialStatus::NotFound);
    EXPECT_EQ(store->Remove(kUnboundProxyPasswordKey), CredentialStatus::NotFound);
}

TEST(SecretService, ThePasswordSurvivesARestartWithoutEverReachingTheFile) {
    if (Mode() != "keyring") return RunCurrentTestIn("keyring");

    const TempDir dir;
    const std::string path = (dir.Path() / "ZEB.CFG").string();
    SettingsRecord record = DefaultSettingsRecord();
    record.ProxyUrl = "proxy.local";
    record.ProxyPassword =
        "nur-im-Schl\xFC"
        "sselbund";
    {
        auto store = MakeUserCredentialStore();
        ASSERT_TRUE(WriteSettingsFile(path, record));
        EXPECT_EQ(KeepPassword(record, *store), CredentialStatus::Ok);
    }
    const auto bytes = ReadFile(path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->find("nur-im"), std::string::npos);

    auto store = MakeUserCredentialStore();
    const LoadedSettings loaded = LoadSettingsFile(path, *store);
    ASSERT_TRUE(loaded.Valid);
    EXPECT_EQ(loaded.Record.ProxyPassword, record.ProxyPassword);
    EXPECT_EQ(loaded.Record.ProxyUrl, "proxy.local");
}

// The password is filed under the proxy's host and port and the user: a ZEB.CFG naming
// another proxy or user finds none, and the unbound one of earlier versions is bound once.
TEST(SecretService, ThePasswordIsFiledForItsProxyAndUserAlone) {
    if (Mode() != "keyring") return RunCurrentTestIn("keyring");

    const TempDir dir;
    const std::string path = (dir.Path() / "ZEB.CFG").string();
    SettingsRecord own = DefaultSettingsRecord();
    own.ProxyUrl = "proxy.example:3128";
    own.ProxyUser = "anna";
    own.ProxyPassword = "geheim";
    ASSERT_EQ(KeepPassword(own, *MakeUserCredentialStore()), CredentialStatus::Ok);
    std::string out;
    ASSERT_EQ(Shell("secret-tool lookup xdg:schema org.findlark.Credential key proxy-password-of "
                    "host proxy.example port 3128 user anna",
                    out),
              0);
    EXPECT_EQ(out, "geheim");

    const std::pair<std::string, std::string> others[] = {
        {"evil.example:3128", "anna"}, {"proxy.example:8080", "anna"}, {"proxy.example:3128", ""}};
    for (const auto& [url, user] : others) {
        SettingsRecord record = own;
        record.ProxyUrl = url;
        record.ProxyUser = user;
        ASSERT_TRUE(WriteSettingsFile(path, record));
        EXPECT_EQ(LoadSettingsFile(path, *MakeUserCredentialStore()).Record.ProxyPassword, "")
            << url << " " << user;
    }
    ASSERT_TRUE(WriteSettingsFile(path, own));
    EXPECT_EQ(LoadSettingsFile(path, *MakeUserCredentialStore()).Record.ProxyPassword, "geheim");

    // An earlier version's password: bound to the proxy the window names, then gone.
    auto store = MakeUserCredentialStore();
    ASSERT_EQ(store->Store(kUnboundProxyPasswordKey, kProxyPasswordLabel, "alt"),
              CredentialStatus::Ok);
    SettingsRecord window = DefaultSettingsRecord();
    window.ProxyUrl = "cache.example";
    BindUnboundPassword(window, *store);
    ASSERT_TRUE(WriteSettingsFile(path, window));
    EXPECT_EQ(LoadSettingsFile(path, *store).Record.ProxyPassword, "alt");
    std::string secret;
    EXPECT_EQ(store->Lookup(kUnboundProxyPasswordKey, secret), CredentialStatus::NotFound);
    ASSERT_TRUE(WriteSettingsFile(path, own));
    EXPECT_EQ(LoadSettingsFile(path, *store).Record.ProxyPassword, "geheim");
}

TEST(SecretService, AKeyringThatStopsAnsweringIsGivenUpOnWithinTheDeadline) {
    if (Mode() != "keyring") return RunCurrentTestIn("keyring");

    // The keyring's first answer (daemon start, unlocking) may take long on a busy machine: it
    // is awaited with the default deadline, so only the stopped daemon meets the short one.
    ASSERT_EQ(MakeUserCredentialStore()->Store(kUnboundProxyPasswordKey, kProxyPasswordLabel, "pw"),
              CredentialStatus::Ok);
    auto store = MakeUserCredentialStore(std::chrono::seconds(2));
    std::string secret;
    ASSERT_EQ(store->Lookup(kUnboundProxyPasswordKey, secret), CredentialStatus::Ok);
    const pid_t daemon = SecretServicePid();
    ASSERT_GT(daemon, 0);
    {
        const StoppedProcess stopped(daemon);
        const auto start = Clock::now();
        EXPECT_EQ(store->Lookup(kUnboundProxyPasswordKey, secret), CredentialStatus::Unavailable);
        // Far below the bus's own 25-second reply time-out: the deadline cut the call off.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    }
    // Given up once, the store is not asked again, even now that the keyring answers; the
    // "x" never reached it.
    EXPECT_EQ(store->Store(kUnboundProxyPasswordKey, kProxyPasswordLabel, "x"),
              CredentialStatus::Unavailable);
    auto fresh = MakeUserCredentialStore();
    ASSERT_EQ(fresh->Lookup(kUnboundProxyPasswordKey, secret), CredentialStatus::Ok);
    EXPECT_EQ(secret, "pw");
}

// The password then lives in memory only: the file never holds it and the next start
// finds none.
void ExpectMemoryOnlyFallback() {
    const TempDir dir;
    const std::string path = (dir.Path() / "ZEB.CFG").string();
    auto store = MakeUserCredentialStore(std::chrono::seconds(20));
    SettingsRecord record = DefaultSettingsRecord();
    record.ProxyPassword = "vergesslich";

    const auto start = Clock::now();
    ASSERT_TRUE(WriteSettingsFile(path, record));
    EXPECT_EQ(KeepPassword(record, *store), CredentialStatus::Unavailable);
    const LoadedSettings loaded = LoadSettingsFile(path, *store);
    // Well within the 20-second deadline: nothing waited for an answer.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));

    EXPECT_EQ(record.ProxyPassword, "vergesslich");
    ASSERT_TRUE(loaded.Valid);
    EXPECT_TRUE(loaded.Record.ProxyPassword.empty());
    EXPECT_EQ(ReadFile(path)->find("vergesslich"), std::string::npos);
}

TEST(NoSecretService, WithoutASessionBusThePasswordStaysInMemoryAndNothingWaits) {
    if (Mode() != "no-bus") return RunCurrentTestIn("no-bus");
    ExpectMemoryOnlyFallback();
    std::string secret;
    EXPECT_EQ(MakeUserCredentialStore()->Lookup(kUnboundProxyPasswordKey, secret),
              CredentialStatus::Unavailable);
}

TEST(NoSecretService, ABusWithoutAnUnlockedKeyringFallsBackToMemory) {
    // The bus may start a keyring on demand, but it has no collection to file into and no
    // display to ask for one.
    if (Mode() != "bare-bus") return RunCurrentTestIn("bare-bus");
    ExpectMemoryOnlyFallback();
}

}  // namespace
}  // namespace findlark
