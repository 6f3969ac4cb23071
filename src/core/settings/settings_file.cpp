#include "core/settings/settings_file.h"

#include "core/text/lines.h"
#include "core/text/text.h"

namespace findlark {

bool ReadSettingsFile(const std::string& path, SettingsRecord& record) {
    record = SettingsRecord{};
    // The size first: a file of any other size is not read at all, however large it is.
    if (RegularFileSize(path) != kSettingsRecordSize) return false;
    const auto bytes = ReadFile(path);
    return bytes && DecodeSettingsRecord(*bytes, record);
}

FileResult WriteSettingsFile(const std::string& path, const SettingsRecord& record) {
    return WriteFileAtomic(path, EncodeSettingsRecord(record));
}

void TakeStoredPassword(SettingsRecord& record, CredentialStore& store) {
    std::string secret;
    if (store.Lookup(kProxyPasswordKey, secret) == CredentialStatus::Ok)
        record.ProxyPassword = CutTo(secret, kSettingsTextCapacity);
}

CredentialStatus KeepPassword(const SettingsRecord& record, CredentialStore& store) {
    if (record.ProxyPassword.empty()) return store.Remove(kProxyPasswordKey);
    return store.Store(kProxyPasswordKey, kProxyPasswordLabel, record.ProxyPassword);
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
