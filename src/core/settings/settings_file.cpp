/*
 * Moves the user's settings between memory, two small files and the credential store.
 * LoadSettingsFile reads the record first and only then asks the store for the proxy password,
 * because the store key is built from the record's proxy address, port and user. Any change to
 * ProxyPasswordKey therefore cuts the link to passwords filed earlier.
 */
#include "core/settings/settings_file.h"

#include <cctype>

#include "core/limits.h"
#include "core/net/ip_misc.h"
#include "core/text/lines.h"
#include "core/text/text.h"

namespace findlark {

bool ReadSettingsFile(const std::string& path, SettingsRecord& record) {
    record = SettingsRecord{};
    // The size first: a file of any other size is not read at all, however large it is.
    if (RegularFileSize(path) != kSettingsRecordSize) return false;
    // The file can change between the size check and this read, so the decoder's own check of the
    // length still counts.
    const auto bytes = ReadFile(path);
    return bytes && DecodeSettingsRecord(*bytes, record);
}

FileResult WriteSettingsFile(const std::string& path, const SettingsRecord& record) {
    return WriteFileAtomic(path, EncodeSettingsRecord(record));
}

CredentialKey ProxyPasswordKey(const SettingsRecord& record) {
    // The proxy as the request finds it: host and port of the address, else the setting's port.
    const UrlParts proxy = SplitUrl(record.ProxyUrl);
    const uint16_t port = record.ProxyPort == 0 ? kDefaultProxyPort : record.ProxyPort;
    std::string host = proxy.host;
    // Lower case lets one host written in two ways find the same entry. The unsigned cast is
    // needed because tolower is undefined for negative char values.
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return {{"key", "proxy-password-of"},
            {"host", host},
            {"port", proxy.port.empty() ? std::to_string(port) : proxy.port},
            {"user", record.ProxyUser}};
}

void TakeStoredPassword(SettingsRecord& record, CredentialStore& store) {
    std::string secret;
    // Any status but Ok leaves the record's password as it was.
    if (store.Lookup(ProxyPasswordKey(record), secret) == CredentialStatus::Ok)
        record.ProxyPassword = CutTo(secret, kSettingsTextCapacity);
}

CredentialStatus KeepPassword(const SettingsRecord& record, CredentialStore& store) {
    if (record.ProxyPassword.empty()) return store.Remove(ProxyPasswordKey(record));
    return store.Store(ProxyPasswordKey(record), kProxyPasswordLabel, record.ProxyPassword);
}

void BindUnboundPassword(const SettingsRecord& record, CredentialStore& store) {
    std::string secret;
    if (store.Lookup(kUnboundProxyPasswordKey, secret) != CredentialStatus::Ok) return;
    std::string bound;
    const CredentialKey key = ProxyPasswordKey(record);
    // A password filed for this proxy already is newer than the unbound one.
    const CredentialStatus found = store.Lookup(key, bound);
    // The unbound entry goes only after the password is held under the new key. If storing fails,
    // it stays for a later call; if the store was unavailable, nothing is removed.
    if (found == CredentialStatus::NotFound &&
        store.Store(key, kProxyPasswordLabel, secret) != CredentialStatus::Ok)
        return;
    if (found != CredentialStatus::Unavailable) store.Remove(kUnboundProxyPasswordKey);
}

namespace {
constexpr std::string_view kAskAtOnce = "AskAtOnce=";
}  // namespace

WindowSettings ReadWindowSettings(const std::string& path) {
    WindowSettings settings;
    const auto size = RegularFileSize(path);
    if (!size || *size > kMaxWindowSettingsFile) return settings;
    for (const std::string& line : SplitLines(ReadFile(path).value_or(std::string()))) {
        // Only exactly "1" turns the setting on, and of repeated lines the last one counts.
        if (BeginsWith(line, kAskAtOnce))
            settings.AskAtOnce = line.substr(kAskAtOnce.size()) == "1";
    }
    return settings;
}

FileResult WriteWindowSettings(const std::string& path, const WindowSettings& settings) {
    return WriteFileAtomic(path,
                           std::string(kAskAtOnce) + (settings.AskAtOnce ? "1" : "0") + "\r\n");
}

LoadedSettings LoadSettingsFile(const std::string& path, CredentialStore& store) {
    LoadedSettings loaded;
    loaded.Valid = ReadSettingsFile(path, loaded.Record);
    if (loaded.Valid)
        TakeStoredPassword(loaded.Record, store);
    else
        loaded.Record = DefaultSettingsRecord();
    return loaded;
}

}  // namespace findlark
