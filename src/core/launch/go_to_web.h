#pragma once
// GoToWeb: finds the browser registered for HTML files and starts it with an address, or
// with a mailto: address.
#include <functional>
#include <string>

#include "core/launch/registry_view.h"
#include "core/launch/shell.h"

namespace findlark {

enum class TBrowserState { gwMaximized, gwNormal };

// The registered browser's own parameters, as found by the last GetBrowser that found a
// program. One text for the whole program, shared by every TGoToWeb.
extern std::string BrowserParams;

// A registry value is read into a buffer of this size; a longer value is unreadable.
inline constexpr size_t kRegistryValueBuffer = 1025;

// The registered open command for HTML files, or empty. Keys are opened read-only and
// closed again; nothing is cached.
std::string FindBrowserCommand(RegistryView& registry);

// The clean-up of the text after the program: blanks and control characters trimmed,
// double quotes removed, every %-code up to the next blank removed, trimmed again.
std::string CleanBrowserParams(std::string_view text);

// Looks a relative program path (a bare name, or one with folders) up in the absolute
// folders of a PATH-style list; empty when none holds it. Relative entries (the empty one,
// ".") are passed over: what lies in the current folder is not ours to run.
std::string SearchProgramPath(const std::string& name, const char* searchPath);

// Asks the shell to start a program; the outcome is not reported.
void StartProgram(ShellStarter& shell, const std::string& program, const std::string& parameters,
                  ShowMode mode);

class TGoToWeb {
  public:
    // Starts with Url = PublisherHomePage, EMail = PublisherMailAddress, no subject and
    // BrowserState = gwMaximized.
    TGoToWeb(RegistryView& registry, ShellStarter& shell);

    const std::string& Url() const { return url_; }
    void SetUrl(std::string value) { url_ = std::move(value); }
    const std::string& EMail() const { return email_; }
    void SetEMail(std::string value) { email_ = std::move(value); }
    const std::string& EMailSubject() const { return emailSubject_; }
    void SetEMailSubject(std::string value) { emailSubject_ = std::move(value); }
    TBrowserState BrowserState() const { return browserState_; }
    void SetBrowserState(TBrowserState value) { browserState_ = value; }

    // The path of the registered browser, or empty; sets BrowserParams when it finds one.
    std::string GetBrowser();
    // True when GetBrowser gives the path of an existing file.
    bool BrowserFound();
    // Starts the browser with BrowserParams, a blank and Url. True when it was started.
    bool OpenUrl();
    // Starts the browser with BrowserParams and " mailto:EMail?subject=EMailSubject".
    bool SendMail();

    RegistryView& Registry() { return registry_; }
    ShellStarter& Shell() { return shell_; }

  private:
    bool StartBrowser(const std::string& argument);

    RegistryView& registry_;
    ShellStarter& shell_;
    std::string url_;
    std::string email_;
    std::string emailSubject_;
    TBrowserState browserState_ = TBrowserState::gwMaximized;
};

inline constexpr const char* kSummaryPageName = "Suchergebnis.htm";
inline constexpr const char* kNoResultMessage = "Kein Ergebnis zum Anzeigen vorhanden!";
inline constexpr const char* kNoBrowserMessage =
    "Es wurde kein Browser gefunden, bitte machen Sie dementsprechende Einstellungen "
    "(Optionen) oder laden Sie das Suchergebnis manuell!";

using NoticeFunction = std::function<void(const std::string&)>;

// What the show-results button does: opens the summary page of `dataDirectory` in the
// configured browser (`browserPath`) or, when that is empty, in the registered one through
// `goToWeb1`. Messages go to `showNotice`. True when a message was shown.
bool ShowResultButtonClick(const std::string& dataDirectory, const std::string& browserPath,
                           TGoToWeb& goToWeb1, const NoticeFunction& showNotice);

}  // namespace findlark
