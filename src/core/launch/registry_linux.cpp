// The file-type registry as the desktop sees it: GIO's default application for text/html or,
// when there is none, for http: links (mimeapps.list, then the associations of
// mimeinfo.cache). GIO reads the applications' own MimeType lines only through that cache,
// which is missing where update-desktop-database never ran; xdg-open reads the lines
// themselves, and so does this view when GIO names no application. Keys presented, all the
// launcher reads:
//   .HTM .HTML .SHTML .SHTM          default value: the desktop id of that application
//   <desktop id>\shell\open\command  the Exec line of that installed application
// GIO watches the application folders, so a change reaches a running program.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/launch/registry_view.h"
#include "core/text/text.h"

namespace findlark {

namespace {

constexpr const char* kExtensions[] = {".HTM", ".HTML", ".SHTML", ".SHTM"};
constexpr const char* kCommandPath[] = {"SHELL", "OPEN", "COMMAND"};
constexpr const char* kBrowserTypes[] = {"text/html", "x-scheme-handler/http"};

struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using AppInfo = std::unique_ptr<GAppInfo, Unref>;
using DesktopAppInfo = std::unique_ptr<GDesktopAppInfo, Unref>;

// Of the installed applications that name `type` among their own, the one with the
// smallest desktop id (the choice stays the same from one call to the next); or empty.
std::string DeclaringApplication(const char* type) {
    std::string chosen;
    GList* all = g_app_info_get_all();
    for (GList* item = all; item; item = item->next) {
        GAppInfo* app = G_APP_INFO(item->data);
        const char* id = g_app_info_get_id(app);
        const char** types = g_app_info_get_supported_types(app);
        if (!id || !types || !g_strv_contains(types, type)) continue;
        if (chosen.empty() || id < chosen) chosen = id;
    }
    g_list_free_full(all, g_object_unref);
    return chosen;
}

std::string DefaultBrowserId() {
    for (const char* type : kBrowserTypes) {
        const AppInfo app(g_app_info_get_default_for_type(type, FALSE));
        if (!app) continue;
        if (const char* id = g_app_info_get_id(app.get())) return id;
    }
    for (const char* type : kBrowserTypes) {
        std::string id = DeclaringApplication(type);
        if (!id.empty()) return id;
    }
    return {};
}

// Empty when no such application is installed (or it is hidden, or its TryExec fails).
std::string ExecLine(const std::string& desktopId) {
    const DesktopAppInfo app(g_desktop_app_info_new(desktopId.c_str()));
    if (!app) return {};
    const char* line = g_app_info_get_commandline(G_APP_INFO(app.get()));
    return line ? line : "";
}

bool Installed(const std::string& desktopId) {
    return DesktopAppInfo(g_desktop_app_info_new(desktopId.c_str())) != nullptr;
}

std::vector<std::string> SplitComponents(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool IsHtmlExtension(const std::string& name) {
    const std::string upper = UpperAscii(name);
    return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                       [&](const char* ext) { return upper == ext; });
}

// The parts after the first must lead along shell\open\command.
bool OnCommandPath(const std::vector<std::string>& parts) {
    if (parts.empty() || parts.size() > 4) return false;
    for (size_t i = 1; i < parts.size(); ++i) {
        if (UpperAscii(parts[i]) != kCommandPath[i - 1]) return false;
    }
    return true;
}

class GioRegistryView : public RegistryView {
  public:
    std::optional<Key> OpenKey(Key parent, std::string_view subKey) override {
        std::string path;
        if (parent != kClassesRoot) {
            const auto it = Find(parent);
            if (it == open_.end()) return std::nullopt;
            path = it->second + "\\";
        }
        path += subKey;
        if (!KeyExists(path)) return std::nullopt;
        const Key key = nextKey_++;
        open_.emplace_back(key, path);
        return key;
    }

    std::optional<std::string> ReadDefaultValue(Key key) override {
        const auto it = Find(key);
        if (it == open_.end()) return std::nullopt;
        const std::vector<std::string> parts = SplitComponents(it->second);
        std::string text;
        if (parts.size() == 1 && IsHtmlExtension(parts[0])) {
            text = DefaultBrowserId();
        } else if (parts.size() == 4 && !IsHtmlExtension(parts[0])) {
            text = ExecLine(parts[0]);
        }
        if (text.empty()) return std::nullopt;
        text += '\0';
        return text;
    }

    void CloseKey(Key key) override {
        std::erase_if(open_, [&](const auto& entry) { return entry.first == key; });
    }

    CommandForm Form() const override { return CommandForm::Exec; }

  private:
    static bool KeyExists(const std::string& path) {
        const std::vector<std::string> parts = SplitComponents(path);
        if (!OnCommandPath(parts)) return false;
        if (IsHtmlExtension(parts[0])) return parts.size() == 1 && !DefaultBrowserId().empty();
        if (parts.size() == 4) return !ExecLine(parts[0]).empty();
        return Installed(parts[0]);
    }

    std::vector<std::pair<Key, std::string>>::iterator Find(Key key) {
        return std::find_if(open_.begin(), open_.end(),
                            [&](const auto& entry) { return entry.first == key; });
    }

    std::vector<std::pair<Key, std::string>> open_;
    Key nextKey_ = 1;
};

}  // namespace

std::unique_ptr<RegistryView> MakePlatformRegistryView() {
    return std::make_unique<GioRegistryView>();
}

}  // namespace findlark
