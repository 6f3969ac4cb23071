#pragma once
// The help system: opens the German help page at the section of a context number. The page
// ships with the program and is shown in the user's web browser.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <vector>

#include "core/launch/registry_view.h"
#include "core/launch/shell.h"

namespace findlark::gui {

inline constexpr int kHelpContextMainWindow = 10;
inline constexpr int kHelpContextOptions = 130;
inline const QString kHelpPageName = QStringLiteral("findlark-hilfe.html");

class HelpSystem {
  public:
    virtual ~HelpSystem() = default;
    // Shows the section of `context`; any failure is reported to the user by the help system.
    virtual void ShowContext(int context) = 0;
};

// The help system in use: the browser backend unless a test installed another one.
HelpSystem& Help();
// Takes over `help`; nullptr goes back to the browser backend.
void SetHelpSystem(std::unique_ptr<HelpSystem> help);

class BrowserHelp : public HelpSystem {
  public:
    // Next to the program, then in the installed data folder.
    static QStringList DefaultSearchDirs();

    // The page goes to the browser registered for HTML files (found through `registry`,
    // started through `shell`) as a file:// address with its anchor, which openers that
    // take the address for a plain path would lose.
    explicit BrowserHelp(QStringList searchDirs = DefaultSearchDirs(),
                         std::unique_ptr<RegistryView> registry = MakePlatformRegistryView(),
                         std::unique_ptr<ShellStarter> shell = MakePlatformShell());
    // The page's path, or empty when it is in none of the folders.
    QString PagePath() const;
    // The page at the anchor of `context`; empty when the page is missing.
    QUrl PageUrl(int context) const;
    void ShowContext(int context) override;

    static QString MissingPageMessage();
    static QString OpenFailedMessage(const QString& path);

  private:
    QStringList searchDirs_;
    std::unique_ptr<RegistryView> registry_;
    std::unique_ptr<ShellStarter> shell_;
};

// Records the contexts asked for; for tests.
class MemoryHelp : public HelpSystem {
  public:
    void ShowContext(int context) override { shown.push_back(context); }
    std::vector<int> shown;
};

}  // namespace findlark::gui
