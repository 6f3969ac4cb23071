// The settings of the main window: read once at the first activation, written when the
// window closes. Both paths are DataDirectory + "ZEB.CFG"; the window's own settings go
// with them, in DataDirectory + "FENSTER.CFG".
#include <QCheckBox>
#include <QLineEdit>

#include "gui/Application.h"
#include "gui/Options.h"
#include "gui/QtText.h"
#include "gui/ShowNotice.h"
#include "gui/Unit5.h"
#include "gui/httpmain.h"

namespace findlark::gui {

TForm3& TForm1::OptionsDialog() {
    if (windows_ && windows_->Form3) return *windows_->Form3;
    if (!ownOptions_) {
        ownOptions_ = std::make_unique<TForm3>();
        ownOptions_->setSettingsHandlers([this] { ApplySettings(); },
                                         [this] { return CollectSettings(); });
    }
    return *ownOptions_;
}

void TForm1::LoadSettings(const std::string& path) {
    WindowSettings = ReadWindowSettings(DataDirectory + kWindowSettingsFileName);
    OptionsDialog().AskAtOnce->setChecked(WindowSettings.AskAtOnce);
    SettingsWidgets controls(OptionsDialog(), Edit1, &EngineCheckBoxes);
    if (findlark::LoadSettings(Settings, controls, EngineTable, path, UserCredentials())) return;
    // No valid file: the defaults are in place; the file is written when the program ends.
    if (windows_ && windows_->Form5) windows_->Form5->exec();
}

bool TForm1::SaveSettings(const std::string& path) {
    SettingsWidgets controls(OptionsDialog(), Edit1, &EngineCheckBoxes);
    FileResult written;
    if (const auto error =
            findlark::SaveSettings(Settings, controls, path, UserCredentials(), &written)) {
        ShowErrorMessage(FromCp1252(*error));
        return false;
    }
    // A data folder whose window settings were never changed gets no file for them.
    const std::string windowPath = DataDirectory + kWindowSettingsFileName;
    if (written && (WindowSettings != findlark::WindowSettings{} || FileExists(windowPath)))
        written = WriteWindowSettings(windowPath, WindowSettings);
    // The program still ends: the user is told what is lost, and why.
    if (!written)
        ShowNotice("Die Einstellungen konnten nicht gespeichert werden: " +
                   written.Failure().PathAndReason());
    return true;
}

void TForm1::ApplySettings() {
    SettingsWidgets controls(OptionsDialog(), Edit1, &EngineCheckBoxes);
    findlark::ApplySettings(Settings, controls);
    OptionsDialog().AskAtOnce->setChecked(WindowSettings.AskAtOnce);
}

bool TForm1::CollectSettings() {
    SettingsWidgets controls(OptionsDialog(), Edit1, &EngineCheckBoxes);
    if (const auto error = findlark::CollectSettings(Settings, controls)) {
        ShowErrorMessage(FromCp1252(*error));
        return false;
    }
    WindowSettings.AskAtOnce = OptionsDialog().AskAtOnce->isChecked();
    return true;
}

}  // namespace findlark::gui
