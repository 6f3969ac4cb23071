#pragma once
// A read-only view of the registry of file types: keys below the classes root, each with a
// default value. The launcher finds the browser registered for HTML files through it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace findlark {

// How the commands of a view name their program.
enum class CommandForm {
    // The program path ends in .EXE, .BAT or .COM, followed by its parameters.
    Windows,
    // The first word (or a double-quoted path) is the program, to be looked up in PATH.
    Exec,
};

class RegistryView {
  public:
    // An open key; kClassesRoot is open from the start and is never closed.
    using Key = std::uint64_t;
    static constexpr Key kClassesRoot = 0;

    virtual ~RegistryView() = default;

    // Opens `subKey` (parts separated by "\") below an open key.
    virtual std::optional<Key> OpenKey(Key parent, std::string_view subKey) = 0;
    // The stored bytes of the key's default value, a text's closing NUL included; nothing
    // when the key has no default value.
    virtual std::optional<std::string> ReadDefaultValue(Key key) = 0;
    virtual void CloseKey(Key key) = 0;

    virtual CommandForm Form() const = 0;
};

// The view of the platform this program runs on: the freedesktop MIME associations on
// Linux, the registry below HKEY_CLASSES_ROOT on Windows.
std::unique_ptr<RegistryView> MakePlatformRegistryView();

}  // namespace findlark
