#pragma once
// The Options dialog: every setting except the search words and the engine ticks. Its
// controls are the working copy of the settings; each showing fills them from the record,
// "&Übernehmen" collects them back.
#include <QDialog>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

#include "core/engines/engine_table.h"
#include "core/settings/credential_store.h"
#include "core/settings/settings.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace findlark::gui {

// Spin buttons bound to an edit field: each step reads the field's number, moves it by one
// within the range (no wrap-around) and writes it back. The arrow keys in the field step too.
class TUpDown : public QWidget {
    Q_OBJECT
  public:
    TUpDown(QLineEdit* associate, int min, int max, int position, QWidget* parent);

    int Min() const { return min_; }
    int Max() const { return max_; }
    bool Wrap() const { return false; }
    int Position() const { return position_; }
    void StepUp() { Step(+1); }
    void StepDown() { Step(-1); }

    QToolButton* UpButton;
    QToolButton* DownButton;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Step(int delta);

    QLineEdit* associate_;
    int min_;
    int max_;
    int position_;
};

class TForm3 : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kClientWidth = 343;  // at 120 pixels per inch
    static constexpr int kClientHeight = 330;
    static constexpr int kTimeoutMin = 10;
    static constexpr int kTimeoutMax = 240;

    explicit TForm3(QWidget* parent = nullptr);

    // What every showing applies (the record into the controls) and what "&Übernehmen"
    // collects (false: the collection failed and the dialog stays open). Unset, showing
    // applies nothing and applying always succeeds.
    void setSettingsHandlers(std::function<void()> apply, std::function<bool()> collect);

    // The browser picker's filters: the program files of Windows, and on Linux any
    // executable file.
    static QStringList BrowserFilters();
    // The picker dialog itself, not yet shown.
    QFileDialog* MakeBrowserDialog();

    // --- Handlers.
    void Button1Click();  // "&Übernehmen"
    void Button3Click();  // "&Abbrechen"
    void Button2Click();  // "&Hilfe"
    void SpeedButton1Click();
    void SingleResultsClick();
    void ProxyChange();  // edi_proxy or ProxyPort changed

    // --- Controls, by their designed names.
    QTabWidget* PageControl1;
    QWidget* TabSheet2;  // "Datenausgabe", the first page
    QWidget* TabSheet1;  // "Kommunikation"
    QWidget* TabSheet3;  // "Proxy"
    QPushButton* Button1;
    QPushButton* Button3;
    QPushButton* Button2;

    QCheckBox* storeResult;
    QCheckBox* SingleResults;
    QCheckBox* strip;
    QLabel* Label2;
    QLineEdit* Edit2;
    QToolButton* SpeedButton1;

    QLabel* Label5;
    QComboBox* UserAgent;
    QCheckBox* ErrorAuto;
    QCheckBox* AskAtOnce;  // the window's own setting, kept beside ZEB.CFG
    QLabel* Label1;
    QLineEdit* Edit1;
    TUpDown* UpDown1;
    QLabel* Label4;
    QComboBox* RASEntrys;
    QCheckBox* RASuse;
    QCheckBox* RASdisconnect;

    QLabel* lbl_proxy;
    QLineEdit* edi_proxy;
    QLabel* Label3;
    QLineEdit* ProxyPort;
    QLabel* lbl_user;
    QLineEdit* edt_user;
    QLabel* lbl_password;
    QLineEdit* edt_pass;
    QCheckBox* chk_proxy;
    QCheckBox* chk_nocache;
    QCheckBox* chk_basic;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void CreateControls();

    std::function<void()> apply_;
    std::function<bool()> collect_;
};

// The settings' controls as the widgets show them: the Options dialog and, on the main
// window, the search-word field and the engine check boxes (either may be missing).
class SettingsWidgets : public SettingsControls {
  public:
    using EngineBoxes = std::array<QCheckBox*, kEngineSlots + 1>;
    SettingsWidgets(TForm3& options, QLineEdit* searchWords, const EngineBoxes* engineBoxes);

    std::string SearchWords() override;
    void SetSearchWords(const std::string& words) override;
    bool EngineTicked(int slot) override;
    void SetEngineTicked(int slot, bool ticked) override;
    std::string Text(SettingsEdit edit) override;
    void SetText(SettingsEdit edit, const std::string& text) override;
    bool Ticked(SettingsCheck check) override;
    void SetTicked(SettingsCheck check, bool ticked) override;
    int SelectedRasEntry() override;
    void SelectRasEntry(int index) override;
    int SelectedUserAgent() override;
    void SelectUserAgent(int index) override;

  private:
    QLineEdit* Edit(SettingsEdit edit) const;
    QCheckBox* Check(SettingsCheck check) const;
    QCheckBox* Box(int slot) const;

    TForm3& options_;
    QLineEdit* searchWords_;
    const EngineBoxes* engineBoxes_;
};

// The credential store that keeps the proxy password: the user's own unless a test
// installed another one.
CredentialStore& UserCredentials();
// Takes over `store`; nullptr goes back to the user's store.
void SetUserCredentials(std::unique_ptr<CredentialStore> store);

}  // namespace findlark::gui
