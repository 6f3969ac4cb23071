// The registry below HKEY_CLASSES_ROOT, read for real (under wine in the test run): a class of
// this run is filed there (Windows files it for the user when the user may not write the
// machine's classes).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/launch/go_to_web.h"
#include "core/launch/registry_view.h"
#include "core/platform/wide_win.h"

namespace findlark {
namespace {

class WindowsRegistry : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::wstring key = ToWide(class_ + "\\shell\\open\\command");
        HKEY opened = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &opened, nullptr),
                  ERROR_SUCCESS);
        const std::wstring command = ToWide(command_);
        RegSetValueExW(opened, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(opened);
    }
    void TearDown() override { RegDeleteTreeW(HKEY_CLASSES_ROOT, ToWide(class_).c_str()); }

    const std::string class_ = "FindlarkTest" + std::to_string(GetCurrentProcessId());
    const std::string command_ = "\"C:\\Programme\\Gr\xFCn\\browser.exe\" -url \"%1\"";
};

TEST_F(WindowsRegistry, ReadsTheDefaultValueOfAClassCommand) {
    const auto registry = MakePlatformRegistryView();
    EXPECT_EQ(registry->Form(), CommandForm::Windows);
    const auto key =
        registry->OpenKey(RegistryView::kClassesRoot, class_ + "\\shell\\open\\command");
    ASSERT_TRUE(key.has_value());
    const auto value = registry->ReadDefaultValue(*key);
    registry->CloseKey(*key);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, command_ + std::string(1, '\0'));
    EXPECT_FALSE(registry->OpenKey(RegistryView::kClassesRoot, class_ + "\\none").has_value());
}

// Wine registers its own browser for .htm files, as Windows registers the user's.
TEST_F(WindowsRegistry, TheSystemsHtmlHandlerIsFound) {
    const auto registry = MakePlatformRegistryView();
    EXPECT_FALSE(FindBrowserCommand(*registry).empty());
}

}  // namespace
}  // namespace findlark
