#pragma once
// The main window: the search words, the engine check boxes on four tabs, the tool bar and
// the status of a search. Its handlers are the program's entry points.
//
// The code is split by concern so that each can grow on its own:
//   httpmain.cpp           creation, layout, the engine grid, the tool-bar handlers, closing
//   httpmain_settings.cpp  LoadSettings / SaveSettings (the settings file and its dialog)
//   httpmain_search.cpp    the search run started by btn_doitClick, StopButtonClick
//   httpmain_launch.cpp    GoToWeb1 and ShowResultButtonClick (the summary page in a browser)
#include <QWidget>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/engines/engine_table.h"
#include "core/launch/go_to_web.h"
#include "core/net/tcpip.h"
#include "core/report/html_summary.h"
#include "core/run/search_run.h"
#include "core/run/watchdog.h"
#include "core/settings/settings.h"
#include "core/settings/settings_file.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;

namespace findlark::gui {

struct AppWindows;
class TForm3;

class TForm1 : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kClientWidth = 537;  // at 120 pixels per inch
    static constexpr int kClientHeight = 435;

    // `windows` gives access to the other windows (may be null in tests); an empty
    // `dataDirectory` means the working directory.
    // `missingFileNote` (Windows-1252) follows the message of a missing engine file: which
    // folder was looked in, and why it could not be set up.
    explicit TForm1(AppWindows* windows = nullptr, const std::string& dataDirectory = {},
                    const std::string& missingFileNote = {});
    ~TForm1() override;

    // --- State the other units read through the main window.
    std::string DataDirectory;  // ends with the path separator
    QString AppTitle;
    uint16_t ScreenPixelsPerInch = 0;
    findlark::EngineTable EngineTable;
    std::array<QCheckBox*, kEngineSlots + 1> EngineCheckBoxes{};  // 1 to 72; [0] unused
    // The one HTTP client and the watchdog of its transfers (Timer1 ticks it once a second).
    findlark::T_HTTP HTTP;
    findlark::Watchdog Watchdog1{HTTP.Abort};
    QTimer* Timer1;
    void Timer1Timer();
    // The settings with the values derived from them; the names below lead into it. The
    // watchdog's limit is ActiveTimeout itself, so applied settings reach a running search.
    findlark::SettingsState Settings{Watchdog1.ActiveTimeout};
    findlark::SettingsRecord& SettingsRecord = Settings.Record;
    std::string& UserAgentText = Settings.UserAgentText;
    std::atomic<uint16_t>& ActiveTimeout = Settings.ActiveTimeout;
    // The window's settings beyond the record, in their own file beside ZEB.CFG; applied and
    // collected with the others.
    findlark::WindowSettings WindowSettings;

    // --- The search run (httpmain_search.cpp); FirstSearch is true until the first run ends.
    std::unique_ptr<findlark::HTMLSummary> Summary;
    std::unique_ptr<findlark::SearchRun> Search;
    bool& FirstSearch;
    bool SearchRunning() const;
    // What the search run shows through; the screenshots draw a run's states with it.
    findlark::SearchFrontEnd& SearchWindowView() { return *searchWindow_; }

    // --- The launcher, created with BrowserState gwNormal over the platform's views.
    std::unique_ptr<findlark::TGoToWeb> GoToWeb1;
    // Puts other views under GoToWeb1 (tests use the memory ones).
    void UseLaunchViews(std::unique_ptr<findlark::RegistryView> registry,
                        std::unique_ptr<findlark::ShellStarter> shell);

    // The other windows (null in tests that build the main window alone).
    AppWindows* Windows() const { return windows_; }

    // The engine definition file was missing; the program must end without showing a window.
    bool TerminateRequested() const { return terminateRequested_; }

    // --- The engine grid.
    void BuildEngineGrid();
    // Copies every tick into its engine's Selected flag; returns the number ticked.
    int CountSelectedEngines();
    // The tab page that holds box k (1 to 72).
    QWidget* TabSheetFor(int slot) const;

    // --- Handlers.
    void btn_doitClick();  // StartButton, Button3, Enter in Edit1
    void StopButtonClick();
    void OptionButtonClick();
    void InfoButtonClick();
    void HelpButtonClick();
    void EndButtonClick();
    void Button1Click();  // tick all of the shown tab
    void Button2Click();  // untick all of the shown tab
    void ShowResultButtonClick();

    // --- Settings, called once at the first activation and when the window closes.
    void LoadSettings(const std::string& path);
    // False keeps the window open (the settings could not be collected).
    bool SaveSettings(const std::string& path);
    // The record into the controls (each showing of the Options dialog).
    void ApplySettings();
    // The controls into the record; false after the error message (the caller stops).
    bool CollectSettings();
    // The Options dialog whose controls hold the settings (a private one without `windows`).
    TForm3& OptionsDialog();

    // --- Controls, by their designed names.
    QWidget* ToolBar1;
    QToolButton* StartButton;
    QToolButton* StopButton;
    QToolButton* OptionButton;
    QToolButton* InfoButton;
    QToolButton* HelpButton;
    QToolButton* EndButton;
    QLabel* Image1;
    QLabel* Label4;
    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QWidget* TabSheet3;
    QWidget* TabSheet4;
    QPushButton* Button1;
    QPushButton* Button2;
    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* Button3;
    QLabel* Label2;
    QLabel* Panel2;
    QLabel* Label3;
    QProgressBar* ProgressBar1;
    QLabel* Label5;
    QLabel* Label6;
    QPushButton* ShowResultButton;
    QPlainTextEdit* Memo1;  // hidden: holds the junk-pattern list

  signals:
    // After the first activation's LoadSettings.
    void firstActivation();
    // After SaveSettings agreed to the close, before the program ends.
    void closing();

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void CreateControls();
    void ChainTabOrder();
    void CreateGoToWeb1();
    void FormActivateFirstTime();
    void TickShownTab(bool ticked);
    void CreateSearchRun();
    class SearchWindow;  // the search run's view of this window

    AppWindows* windows_;
    // The buttons with an accelerator, in the designed order (tool bar first): of two with
    // the same letter, the first enabled one acts.
    std::vector<QAbstractButton*> accelerated_;
    std::unique_ptr<findlark::RegistryView> launchRegistry_;
    std::unique_ptr<findlark::ShellStarter> launchShell_;
    std::unique_ptr<TForm3> ownOptions_;
    std::unique_ptr<findlark::SearchFrontEnd> searchWindow_;
    bool firstSearch_ = true;
    bool closeAfterSearch_ = false;
    bool activatedOnce_ = false;
    bool terminateRequested_ = false;
};

}  // namespace findlark::gui
