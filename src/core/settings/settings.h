#pragma once
// The four moves of the settings: file to record (LoadSettings), record to controls
// (ApplySettings), controls to record (CollectSettings), record to file (SaveSettings).
// The controls are the working copy; the record follows them only when they are collected.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "core/engines/engine_table.h"
#include "core/settings/credential_store.h"
#include "core/settings/settings_record.h"
#include "core/text/file_failure.h"

namespace findlark {

// The record with the values the main window derives from it.
class SettingsState {
  public:
    SettingsState() : ActiveTimeout(ownTimeout_) {}
    // Binds ActiveTimeout to the watchdog's own limit, so applied settings reach a running
    // search at once.
    explicit SettingsState(std::atomic<uint16_t>& activeTimeout) : ActiveTimeout(activeTimeout) {}
    SettingsState(const SettingsState&) = delete;
    SettingsState& operator=(const SettingsState&) = delete;

    SettingsRecord Record;
    std::string UserAgentText;  // the entry at UserAgentIndex, set only by CollectSettings
    std::atomic<uint16_t>& ActiveTimeout;  // seconds of silence the watchdog allows

  private:
    std::atomic<uint16_t> ownTimeout_{0};
};

// The text fields of the Options dialog.
enum class SettingsEdit {
    Timeout,        // Edit1 (with UpDown1)
    BrowserPath,    // Edit2
    ProxyUrl,       // edi_proxy
    ProxyPort,      // ProxyPort
    ProxyUser,      // edt_user
    ProxyPassword,  // edt_pass
};

// The check boxes of the Options dialog.
enum class SettingsCheck {
    ErrorAuto,      // ErrorAuto
    UseProxy,       // chk_proxy
    ProxyNoCache,   // chk_nocache
    BasicAuth,      // chk_basic
    SingleResults,  // SingleResults
    StoreResult,    // storeResult
    Strip,          // strip
    RasUse,         // RASuse
    RasDisconnect,  // RASdisconnect
};

// The controls that show the settings: the Options dialog and, on the main window, the
// search-word field and the engine check boxes. Texts are Windows-1252. A front end runs
// its own rules between controls when they are set (the proxy and single-results rules).
class SettingsControls {
  public:
    virtual ~SettingsControls() = default;
    virtual std::string SearchWords() = 0;
    virtual void SetSearchWords(const std::string& words) = 0;
    virtual bool EngineTicked(int slot) = 0;  // slot 1 to 72
    virtual void SetEngineTicked(int slot, bool ticked) = 0;
    virtual std::string Text(SettingsEdit edit) = 0;
    virtual void SetText(SettingsEdit edit, const std::string& text) = 0;
    virtual bool Ticked(SettingsCheck check) = 0;
    virtual void SetTicked(SettingsCheck check, bool ticked) = 0;
    virtual int SelectedRasEntry() = 0;  // -1: none
    virtual void SelectRasEntry(int index) = 0;
    virtual int SelectedUserAgent() = 0;  // -1: none
    virtual void SelectUserAgent(int index) = 0;
};

// Record to controls. The stored flags are set after the texts, so they win over the rules
// that setting the proxy address and port fires.
void ApplySettings(SettingsState& state, SettingsControls& controls);

// Controls to record. When the time-out or the port does not hold a whole number, the
// collection stops at that field (later fields keep their values) and the message to show
// is returned; whatever asked for the collection must not go on.
std::optional<std::string> CollectSettings(SettingsState& state, SettingsControls& controls);

// File to record and on to the controls, once at start. With a valid file: the password
// from the store (else the file's), the controls applied, the stored engines selected and
// their boxes ticked. Without one: the defaults collected from the controls and every named
// engine ticked; the result is then false and the caller shows the first-start hint.
bool LoadSettings(SettingsState& state, SettingsControls& controls, EngineTable& engines,
                  const std::string& path, CredentialStore& store);

// Controls to record, then the record to the file and the password to the store. A failed
// collection returns its message and writes nothing; a failed write of the file is told
// through `written` when given.
std::optional<std::string> SaveSettings(SettingsState& state, SettingsControls& controls,
                                        const std::string& path, CredentialStore& store,
                                        FileResult* written = nullptr);

// For a front end without controls: takes `record` as if it had been collected, setting
// ActiveTimeout and UserAgentText from it.
void AdoptSettings(SettingsState& state, const SettingsRecord& record);

// The message of a number field that holds no whole number.
std::string NotAnIntegerMessage(const std::string& text);

}  // namespace findlark
