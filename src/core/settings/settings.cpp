#include "core/settings/settings.h"

#include "core/settings/settings_file.h"
#include "core/settings/user_agents.h"
#include "core/text/number.h"
#include "core/text/text.h"

namespace findlark {

std::string NotAnIntegerMessage(const std::string& text) {
    return "'" + text + "' is not a valid integer value";
}

// Leaves out the engine ticks, which LoadSettings sets, and UserAgentText, which keeps its value
// until CollectSettings or AdoptSettings runs.
void ApplySettings(SettingsState& state, SettingsControls& c) {
    const SettingsRecord& r = state.Record;
    c.SetSearchWords(r.SearchWords);
    state.ActiveTimeout = r.TimeoutSeconds;
    c.SetTicked(SettingsCheck::ErrorAuto, r.ErrorAuto);
    c.SetText(SettingsEdit::Timeout, std::to_string(r.TimeoutSeconds));
    c.SetText(SettingsEdit::BrowserPath, r.BrowserPath);
    c.SetText(SettingsEdit::ProxyUrl, r.ProxyUrl);
    c.SetText(SettingsEdit::ProxyPort, std::to_string(r.ProxyPort));
    c.SetText(SettingsEdit::ProxyUser, r.ProxyUser);
    c.SetText(SettingsEdit::ProxyPassword, r.ProxyPassword);
    c.SetTicked(SettingsCheck::UseProxy, r.UseProxy);
    c.SetTicked(SettingsCheck::ProxyNoCache, r.ProxyNoCache);
    c.SetTicked(SettingsCheck::BasicAuth, r.BasicAuth);
    c.SetTicked(SettingsCheck::SingleResults, r.SingleResults);
    c.SetTicked(SettingsCheck::StoreResult, r.StoreResult);
    c.SetTicked(SettingsCheck::Strip, r.Strip);
    // A negative index means no entry is chosen, so both boxes are cleared whatever the record
    // says: with -1 and RasUse true the box shows unticked, and the next CollectSettings takes
    // that false into the record.
    if (r.RasEntryIndex < 0) {
        c.SetTicked(SettingsCheck::RasUse, false);
        c.SetTicked(SettingsCheck::RasDisconnect, false);
    } else {
        c.SelectRasEntry(r.RasEntryIndex);
        c.SetTicked(SettingsCheck::RasUse, r.RasUse);
        c.SetTicked(SettingsCheck::RasDisconnect, r.RasDisconnect);
    }
    // An index beyond the list (a foreign file) selects the first entry, so collecting
    // always finds a name to send.
    c.SelectUserAgent(IsUserAgentIndex(r.UserAgentIndex) ? r.UserAgentIndex : 0);
}

// Returns nullopt on success, otherwise the message for the first number that does not parse.
// Nothing is rolled back: a bad port returns with the new timeout, browser path and proxy address
// already in the record, while the port and the fields after it keep their old values.
std::optional<std::string> CollectSettings(SettingsState& state, SettingsControls& c) {
    SettingsRecord& r = state.Record;
    for (int k = 1; k <= kEngineSlots; ++k)
        r.EngineSelected[static_cast<size_t>(k)] = c.EngineTicked(k);
    r.SearchWords = CutTo(c.SearchWords(), kSettingsTextCapacity);

    const std::string timeoutText = c.Text(SettingsEdit::Timeout);
    const auto timeout = ParseWholeNumber(timeoutText);
    if (!timeout) return NotAnIntegerMessage(timeoutText);
    r.TimeoutSeconds = Low8(*timeout);
    state.ActiveTimeout = r.TimeoutSeconds;

    r.ErrorAuto = c.Ticked(SettingsCheck::ErrorAuto);
    r.BrowserPath = CutTo(c.Text(SettingsEdit::BrowserPath), kSettingsTextCapacity);
    r.ProxyUrl = CutTo(c.Text(SettingsEdit::ProxyUrl), kSettingsTextCapacity);

    const std::string portText = c.Text(SettingsEdit::ProxyPort);
    const auto port = ParseWholeNumber(portText);
    if (!port) return NotAnIntegerMessage(portText);
    r.ProxyPort = Low16(*port);

    r.ProxyUser = CutTo(c.Text(SettingsEdit::ProxyUser), kSettingsTextCapacity);
    r.ProxyPassword = CutTo(c.Text(SettingsEdit::ProxyPassword), kSettingsTextCapacity);
    r.UseProxy = c.Ticked(SettingsCheck::UseProxy);
    r.ProxyNoCache = c.Ticked(SettingsCheck::ProxyNoCache);
    r.BasicAuth = c.Ticked(SettingsCheck::BasicAuth);
    r.SingleResults = c.Ticked(SettingsCheck::SingleResults);
    r.StoreResult = c.Ticked(SettingsCheck::StoreResult);
    r.Strip = c.Ticked(SettingsCheck::Strip);
    r.RasEntryIndex = c.SelectedRasEntry();
    r.RasUse = c.Ticked(SettingsCheck::RasUse);
    r.RasDisconnect = c.Ticked(SettingsCheck::RasDisconnect);

    int agent = c.SelectedUserAgent();
    // Replaced before both uses below, so the stored index and UserAgentText refer to the same
    // entry.
    if (!IsUserAgentIndex(agent)) agent = 0;
    r.UserAgentIndex = Low8(agent);
    state.UserAgentText = std::string(UserAgentEntry(agent));
    return std::nullopt;
}

// Takes over a finished record without controls, so it refreshes both derived values itself.
void AdoptSettings(SettingsState& state, const SettingsRecord& record) {
    state.Record = record;
    state.ActiveTimeout = record.TimeoutSeconds;
    state.UserAgentText = std::string(UserAgentEntry(record.UserAgentIndex));
}

bool LoadSettings(SettingsState& state, SettingsControls& c, EngineTable& engines,
                  const std::string& path, CredentialStore& store) {
    if (ReadSettingsFile(path, state.Record)) {
        BindUnboundPassword(state.Record, store);
        TakeStoredPassword(state.Record, store);
        ApplySettings(state, c);
        for (int k = 1; k <= kEngineSlots; ++k) {
            const bool selected = state.Record.EngineSelected[static_cast<size_t>(k)];
            engines[static_cast<size_t>(k)].Selected = selected;
            if (selected && !engines[static_cast<size_t>(k)].Name.empty())
                c.SetEngineTicked(k, true);
        }
        return true;
    }
    // The designed controls hold valid numbers, so this collection cannot fail.
    (void)CollectSettings(state, c);
    for (int k = 1; k <= kEngineSlots; ++k) {
        const bool named = !engines[static_cast<size_t>(k)].Name.empty();
        c.SetEngineTicked(k, named);
        engines[static_cast<size_t>(k)].Selected = named;
    }
    return false;
}

std::optional<std::string> SaveSettings(SettingsState& state, SettingsControls& c,
                                        const std::string& path, CredentialStore& store,
                                        FileResult* written) {
    if (auto error = CollectSettings(state, c)) return error;
    FileResult result = WriteSettingsFile(path, state.Record);
    if (written) *written = std::move(result);
    KeepPassword(state.Record, store);
    return std::nullopt;
}

}  // namespace findlark
