#pragma once
// The file-type registry as a freedesktop desktop presents it: the application associated
// with text/html in the mimeapps.list files, and the Exec line of its .desktop file.
//
// Keys presented (all the launcher reads):
//   .HTM .HTML .SHTML .SHTM         default value: the id of the default application for
//                                   text/html ("firefox.desktop"), empty when there is none
//   <ext>\shell\open\command        the Exec line of the most preferred associated
//                                   application, used when no default is set
//   <desktop id>\shell\open\command the Exec line of that installed application
#include <string>
#include <vector>

#include "core/launch/registry_view.h"

namespace findlark {

// The base directories of the XDG base directory rules, in their order of precedence.
struct XdgDirs {
    std::string configHome;               // $XDG_CONFIG_HOME or ~/.config
    std::vector<std::string> configDirs;  // $XDG_CONFIG_DIRS or /etc/xdg
    std::string dataHome;                 // $XDG_DATA_HOME or ~/.local/share
    std::vector<std::string> dataDirs;    // $XDG_DATA_DIRS or /usr/local/share:/usr/share
    std::vector<std::string> desktops;    // $XDG_CURRENT_DESKTOP, lower-cased

    static XdgDirs FromEnvironment();
};

class XdgMimeRegistryView : public RegistryView {
  public:
    explicit XdgMimeRegistryView(XdgDirs dirs) : dirs_(std::move(dirs)) {}

    std::optional<Key> OpenKey(Key parent, std::string_view subKey) override;
    std::optional<std::string> ReadDefaultValue(Key key) override;
    void CloseKey(Key key) override;
    CommandForm Form() const override { return CommandForm::Exec; }

    // The files are read anew on every call.
    // The default application's desktop id, or empty.
    std::string DefaultApplication(const std::string& mimeType) const;
    // The installed applications associated with the type, most preferred first.
    std::vector<std::string> Associations(const std::string& mimeType) const;
    // The path of an installed desktop file, or empty.
    std::string FindDesktopFile(const std::string& desktopId) const;
    // The Exec line of an installed application, or empty.
    std::string ExecLine(const std::string& desktopId) const;

  private:
    std::optional<std::string> ValueAt(const std::string& path) const;
    bool KeyExists(const std::string& path) const;

    XdgDirs dirs_;
    std::vector<std::pair<Key, std::string>> open_;
    Key nextKey_ = 1;
};

}  // namespace findlark
