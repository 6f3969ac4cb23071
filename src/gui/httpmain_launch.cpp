// The show-results button: the summary page in the configured or the registered browser.
#include "gui/ShowNotice.h"
#include "gui/httpmain.h"

namespace findlark::gui {

// Puts a launcher over the platform's registry view and shell, or over substitutes, and has it
// show the summary page.
void TForm1::CreateGoToWeb1() { UseLaunchViews(MakePlatformRegistryView(), MakePlatformShell()); }

void TForm1::UseLaunchViews(std::unique_ptr<RegistryView> registry,
                            std::unique_ptr<ShellStarter> shell) {
    GoToWeb1 = std::make_unique<TGoToWeb>(*registry, *shell);
    GoToWeb1->SetBrowserState(TBrowserState::gwNormal);
    // Moving a unique_ptr leaves its object in place. On a repeated call the old launcher is
    // already gone when its views are released here.
    launchRegistry_ = std::move(registry);
    launchShell_ = std::move(shell);
}

void TForm1::ShowResultButtonClick() {
    findlark::ShowResultButtonClick(
        DataDirectory, SettingsRecord.BrowserPath, *GoToWeb1,
        [](const std::string& text) { ShowNotice(std::string_view(text)); });
}

}  // namespace findlark::gui
