#pragma once
// The help system: opens the German help page at the section of a context number. The page
// ships with the program and is shown in the user's web browser.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <vector>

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

    explicit BrowserHelp(QStringList searchDirs = DefaultSearchDirs());
    // The page's path, or empty when it is in none of the folders.
    QString PagePath() const;
    // The page at the anchor of `context`; empty when the page is missing.
    QUrl PageUrl(int context) const;
    void ShowContext(int context) override;

    static QString MissingPageMessage();
    static QString OpenFailedMessage(const QString& path);

  private:
    QStringList searchDirs_;
};

// Records the contexts asked for; for tests.
class MemoryHelp : public HelpSystem {
  public:
    void ShowContext(int context) override { shown.push_back(context); }
    std::vector<int> shown;
};

}  // namespace findlark::gui
