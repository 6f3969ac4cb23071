// The registry below HKEY_CLASSES_ROOT, opened for reading only.
#include <windows.h>

#include <vector>

#include "core/launch/registry_view.h"
#include "core/text/cp1252.h"

namespace findlark {

namespace {

std::wstring Wide(std::string_view text) {
    const std::u16string u = Cp1252ToUtf16(text);
    // wchar_t has 16 bits on Windows, so the UTF-16 units can be copied one by one.
    return std::wstring(u.begin(), u.end());
}

// A Key is the Windows handle itself, cast to an integer, so there is no table of open keys and
// each opened key must be given back through CloseKey.
class WindowsRegistryView : public RegistryView {
  public:
    std::optional<Key> OpenKey(Key parent, std::string_view subKey) override {
        const HKEY base = parent == kClassesRoot ? HKEY_CLASSES_ROOT : ToHandle(parent);
        HKEY opened = nullptr;
        if (RegOpenKeyExW(base, Wide(subKey).c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
            // Every failure, a missing key as well as denied access, looks to the caller like a
            // key that does not exist.
            return std::nullopt;
        }
        return static_cast<Key>(reinterpret_cast<std::uintptr_t>(opened));
    }

    // First the size, then the data; a text comes back as Windows-1252 bytes with its
    // closing NUL, so the caller's size limit counts characters as the ANSI call would.
    std::optional<std::string> ReadDefaultValue(Key key) override {
        const HKEY h = key == kClassesRoot ? HKEY_CLASSES_ROOT : ToHandle(key);
        DWORD type = 0;
        DWORD size = 0;
        if (RegQueryValueExW(h, nullptr, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        // Values of other types count as no default value. Variables in a REG_EXPAND_SZ text stay
        // unexpanded.
        if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
        // The extra element leaves room for one more character: 10 bytes give 6 elements. Should
        // the value outgrow even that between the two calls, the second one fails and nothing is
        // returned.
        std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
        DWORD got = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        if (RegQueryValueExW(h, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(data.data()),
                             &got) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        std::u16string text(data.begin(), data.begin() + got / sizeof(wchar_t));
        // Windows does not guarantee that a stored text ends with a NUL, so a missing one is added
        // here.
        if (text.empty() || text.back() != u'\0') text += u'\0';
        return Utf16ToCp1252(text);
    }

    void CloseKey(Key key) override {
        // The root is a predefined handle that this view never opened, so it is left alone.
        if (key != kClassesRoot) RegCloseKey(ToHandle(key));
    }

    CommandForm Form() const override { return CommandForm::Windows; }

  private:
    static HKEY ToHandle(Key key) {
        return reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(key));
    }
};

}  // namespace

std::unique_ptr<RegistryView> MakePlatformRegistryView() {
    return std::make_unique<WindowsRegistryView>();
}

}  // namespace findlark
