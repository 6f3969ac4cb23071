#pragma once
// ZEB.CFG, the settings file: one raw settings record and nothing else. The proxy password
// never goes into it; it is filed in the user's credential store instead.
#include <string>

#include "core/settings/credential_store.h"
#include "core/settings/settings_record.h"
#include "core/text/file_failure.h"

namespace findlark {

inline constexpr const char* kSettingsFileName = "ZEB.CFG";

// Zero-fills `record`, then reads the file into it. Only a readable file of exactly
// kSettingsRecordSize bytes counts; for any other (or none) the record stays all zeros and
// the result is false.
bool ReadSettingsFile(const std::string& path, SettingsRecord& record);
// Replaces the file in one step (temporary file, then rename), so a crash or a full disk
// leaves the old file or the new one. The password field is written empty.
FileResult WriteSettingsFile(const std::string& path, const SettingsRecord& record);

// The proxy password is filed under the proxy's host and port and the proxy user, so a
// ZEB.CFG that names another proxy or user finds none.
CredentialKey ProxyPasswordKey(const SettingsRecord& record);
// The password from the store; when the store has none (or no store answers), the one the
// file held, so files of older versions keep working.
void TakeStoredPassword(SettingsRecord& record, CredentialStore& store);
// Files the record's password in the store; an empty password removes the stored one.
CredentialStatus KeepPassword(const SettingsRecord& record, CredentialStore& store);
// Earlier versions filed the password for any proxy at all: it goes, once, to the proxy and
// user of `record`. Only the window calls this, with the ZEB.CFG it keeps the password for.
void BindUnboundPassword(const SettingsRecord& record, CredentialStore& store);

// The window's settings beyond the record, in a file of their own beside ZEB.CFG, so that
// ZEB.CFG stays exactly what it was: one "Name=Value" line each, values 0 or 1.
inline constexpr const char* kWindowSettingsFileName = "FENSTER.CFG";
struct WindowSettings {
    bool AskAtOnce = false;  // "Suchmaschinen gleichzeitig abfragen"
    bool operator==(const WindowSettings&) const = default;
};
// No file, an unreadable or too large one: the defaults; lines it does not know are passed
// over, settings it lacks keep their defaults.
WindowSettings ReadWindowSettings(const std::string& path);
FileResult WriteWindowSettings(const std::string& path, const WindowSettings& settings);

struct LoadedSettings {
    SettingsRecord Record;
    bool Valid = false;  // false: no usable file; Record holds the defaults
};

// The settings as a front end without controls starts with: the file's record and the
// password from the store, or, without a valid file, DefaultSettingsRecord() (the caller
// selects the named engines with SelectNamedEngines, as a first start ticks them).
LoadedSettings LoadSettingsFile(const std::string& path, CredentialStore& store);

}  // namespace findlark
