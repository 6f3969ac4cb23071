#pragma once
// Start-up and end of the program: application settings, the windows in their creation
// order, and the message loop.
#include <QString>
#include <memory>
#include <string>

#include "core/publisher.h"

namespace findlark::gui {

class TStartupForm;
class TForm1;
class TForm2;
class TForm3;
class TFehler;
class TForm5;
class TResultForm;

inline const QString kApplicationTitle = QString::fromLatin1(ApplicationTitle);

// Exit status when the engine definition file is missing.
inline constexpr int kExitEngineFileMissing = 1;

// Every window of the program. All are created once at start-up, in the order of the members,
// and live until the program ends. A window not built yet stays nullptr.
struct AppWindows {
    TStartupForm* StartupForm = nullptr;
    TForm1* Form1 = nullptr;
    TForm2* Form2 = nullptr;            // About box
    TForm3* Form3 = nullptr;            // Options dialog
    TFehler* Fehler = nullptr;          // transfer error dialog
    TForm5* Form5 = nullptr;            // first-start hint
    TResultForm* ResultForm = nullptr;  // statistics dialog
};

// Application-wide settings made once before any window exists: title, tooltip timing,
// style and fonts. Needs the QApplication.
void InitApplication();

// Shows the Options dialog modally. Called by the main window's "&Optionen" and by the
// first-start hint's "Einstellungen sofort durchführen".
void ShowOptionsDialog(AppWindows& windows);

class FindlarkShell {
  public:
    struct Options {
        // Empty: the working directory, as the program always runs.
        std::string dataDirectory;
        // Told after the message of a missing engine file (Windows-1252).
        std::string missingFileNote;
    };

    FindlarkShell();
    explicit FindlarkShell(const Options& options);
    ~FindlarkShell();
    FindlarkShell(const FindlarkShell&) = delete;
    FindlarkShell& operator=(const FindlarkShell&) = delete;

    AppWindows& windows() { return windows_; }
    // The engine definition file was missing: nothing may be shown, the program ends.
    bool terminateRequested() const;

    // Shows the splash window; its third tick shows the main window.
    void Start();
    // Start() and the message loop; returns the exit status.
    int Run();

  private:
    struct Owned;
    std::unique_ptr<Owned> owned_;
    AppWindows windows_;
};

}  // namespace findlark::gui
