/*
 * Answers registry-style lookups about HTML files from the desktop's own configuration. OpenKey
 * turns a key path into a handle when the path resolves, and ReadDefaultValue maps that handle
 * back to its path and works out the value. Both end in the same queries: a walk over the
 * association lists in order of precedence, a check that each desktop id is installed, and a read
 * of its Exec entry. Only the open handles and the directory lists are kept between calls. File
 * contents are not, so a key that opened can later yield no value if the files changed.
 */
#include "core/launch/xdg_registry.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "core/text/lines.h"
#include "core/text/text.h"

namespace findlark {

namespace {

constexpr const char* kExtensions[] = {".HTM", ".HTML", ".SHTML", ".SHTM"};
// Upper case because path components are compared after UpperAscii, so any spelling of
// shell\open\command matches.
constexpr const char* kCommandPath[] = {"SHELL", "OPEN", "COMMAND"};
// Every extension above is answered from this one type, so .SHTML and .HTM give the same result.
constexpr const char* kHtmlType = "text/html";

using IniGroup = std::vector<std::pair<std::string, std::string>>;
using IniFile = std::map<std::string, IniGroup>;

// Key files: "[Group]" lines, "key=value" lines, "#" comments.
IniFile ReadIniFile(const std::string& path) {
    // An unreadable file gives an empty map, the same as a file with no groups, so callers can
    // probe paths that may not exist.
    IniFile ini;
    const auto bytes = ReadFile(path);
    if (!bytes) return ini;
    IniGroup* group = nullptr;
    for (const std::string& raw : SplitLines(*bytes)) {
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            // A repeated header continues the earlier group, since operator[] finds the existing
            // entry. The pointer stays valid while later groups are added because std::map does
            // not move its elements.
            group = &ini[line.substr(1, line.size() - 2)];
            continue;
        }
        const size_t eq = line.find('=');
        // Entries before the first group header belong nowhere and are dropped, as are lines
        // without "=".
        if (!group || eq == std::string::npos) continue;
        // Only the first "=" splits, so a value may contain more of them. Duplicate keys are all
        // kept in file order, and IniValue picks the first.
        group->emplace_back(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
    }
    return ini;
}

// The first value of `key` in `group`, or nothing.
std::optional<std::string> IniValue(const IniFile& ini, const std::string& group,
                                    const std::string& key) {
    const auto g = ini.find(group);
    if (g == ini.end()) return std::nullopt;
    for (const auto& [k, v] : g->second) {
        if (k == key) return v;
    }
    return std::nullopt;
}

// A list value such as "a.desktop;b.desktop;".
std::vector<std::string> IniList(const IniFile& ini, const std::string& group,
                                 const std::string& key) {
    std::vector<std::string> items;
    const auto value = IniValue(ini, group, key);
    if (!value) return items;
    size_t start = 0;
    // The bound is <= so that the text after the last separator is visited too. For "a;b;" (size
    // 4) the passes start at 0, 2 and 4; the last finds an empty item, which is skipped, and start
    // becomes 5.
    while (start <= value->size()) {
        size_t end = value->find(';', start);
        if (end == std::string::npos) end = value->size();
        std::string item = Trim(value->substr(start, end - start));
        if (!item.empty()) items.push_back(std::move(item));
        start = end + 1;
    }
    return items;
}

// The escapes of a key file's string values.
std::string UnescapeValue(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] != '\\' || i + 1 >= value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                // An unknown escape keeps its backslash, so the two characters of \" come through
                // unchanged for whoever splits the Exec line later.
                out += '\\';
                out += value[i];
        }
    }
    return out;
}

// The error_code overload reports a missing or unreadable path as false instead of throwing.
bool IsDirectory(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// A desktop id names a file below an applications folder, its subfolders joined by "-".
std::string FindIdBelow(const std::string& dir, const std::string& rest) {
    // A dash may be part of a name or stand for a folder boundary, so every reading is tried, the
    // undivided name first. For "a-b-c.desktop" that is the file itself, then "b-c.desktop" below
    // a, then "c.desktop" below a-b. Each recursion passes on a shorter remainder, which ends the
    // search.
    const std::string direct = dir + "/" + rest;
    if (FileExists(direct)) return direct;
    for (size_t dash = rest.find('-'); dash != std::string::npos; dash = rest.find('-', dash + 1)) {
        const std::string sub = dir + "/" + rest.substr(0, dash);
        if (!IsDirectory(sub)) continue;
        std::string found = FindIdBelow(sub, rest.substr(dash + 1));
        if (!found.empty()) return found;
    }
    return std::string();
}

bool Listed(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

std::vector<std::string> SplitPathList(const char* value) {
    std::vector<std::string> dirs;
    // An unset variable gives an empty list, and so does one with no absolute entry.
    // FromEnvironment then falls back to the built-in directories in both cases.
    if (!value) return dirs;
    const std::string text = value;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(':', start);
        if (end == std::string::npos) end = text.size();
        const std::string dir = text.substr(start, end - start);
        // Relative entries are not valid base directories.
        if (!dir.empty() && dir[0] == '/') dirs.push_back(dir);
        start = end + 1;
    }
    return dirs;
}

std::vector<std::string> SplitComponents(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        // Empty components are skipped, so leading, trailing or doubled backslashes do not change
        // which key is meant.
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool IsHtmlExtension(const std::string& name) {
    const std::string upper = UpperAscii(name);
    for (const char* ext : kExtensions) {
        if (upper == ext) return true;
    }
    return false;
}

// The parts after the first must lead along shell\open\command.
bool OnCommandPath(const std::vector<std::string>& parts) {
    // This limit also keeps the index into kCommandPath within its three entries: i is at most 3,
    // so i - 1 is at most 2. A single part passes, since the loop then has nothing to compare.
    if (parts.size() > 4) return false;
    for (size_t i = 1; i < parts.size(); ++i) {
        if (UpperAscii(parts[i]) != kCommandPath[i - 1]) return false;
    }
    return true;
}

// One file to consult; its place in the vector from ListSources is its precedence.
struct ListSource {
    std::string path;
    bool isCache;  // mimeinfo.cache: associations only, below every mimeapps.list of its folder
};

// The mimeapps.list files, most important first, each applications folder followed by its
// mimeinfo.cache.
std::vector<ListSource> ListSources(const XdgDirs& dirs) {
    std::vector<ListSource> sources;
    auto addLists = [&](const std::string& dir) {
        // Desktop-specific lists go before the general one of the same folder. With desktops
        // {"gnome"}, gnome-mimeapps.list outranks mimeapps.list there, but not a list from an
        // earlier folder.
        for (const std::string& desktop : dirs.desktops) {
            sources.push_back({dir + "/" + desktop + "-mimeapps.list", false});
        }
        sources.push_back({dir + "/mimeapps.list", false});
    };
    // Empty home directories mean that neither the variable nor HOME gave a path. Without this
    // test the list would name files directly below the root.
    if (!dirs.configHome.empty()) addLists(dirs.configHome);
    for (const std::string& dir : dirs.configDirs) addLists(dir);
    std::vector<std::string> data;
    if (!dirs.dataHome.empty()) data.push_back(dirs.dataHome);
    data.insert(data.end(), dirs.dataDirs.begin(), dirs.dataDirs.end());
    for (const std::string& dir : data) {
        addLists(dir + "/applications");
        sources.push_back({dir + "/applications/mimeinfo.cache", true});
    }
    return sources;
}

}  // namespace

XdgDirs XdgDirs::FromEnvironment() {
    XdgDirs dirs;
    const char* homeVar = std::getenv("HOME");
    const std::string home = homeVar ? homeVar : "";
    auto single = [&](const char* name, const char* fallback) {
        const char* v = std::getenv(name);
        // An unset, empty or relative value falls back to the folder below HOME; without HOME the
        // result is empty, and the readers of these fields skip it.
        if (v && v[0] == '/') return std::string(v);
        return home.empty() ? std::string() : home + fallback;
    };
    dirs.configHome = single("XDG_CONFIG_HOME", "/.config");
    dirs.dataHome = single("XDG_DATA_HOME", "/.local/share");
    dirs.configDirs = SplitPathList(std::getenv("XDG_CONFIG_DIRS"));
    if (dirs.configDirs.empty()) dirs.configDirs = {"/etc/xdg"};
    dirs.dataDirs = SplitPathList(std::getenv("XDG_DATA_DIRS"));
    if (dirs.dataDirs.empty()) dirs.dataDirs = {"/usr/local/share", "/usr/share"};
    if (const char* current = std::getenv("XDG_CURRENT_DESKTOP")) {
        std::string text = current;
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find(':', start);
            if (end == std::string::npos) end = text.size();
            std::string name = text.substr(start, end - start);
            // The names become file name prefixes in ListSources, and the prefixed lists are named
            // in lower case: "X:GNOME" gives "x" and "gnome", in that order of preference.
            std::transform(name.begin(), name.end(), name.begin(), [](char c) {
                return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            });
            if (!name.empty()) dirs.desktops.push_back(name);
            start = end + 1;
        }
    }
    return dirs;
}

std::string XdgMimeRegistryView::FindDesktopFile(const std::string& desktopId) const {
    // An empty result here means "not installed" to every caller. Ids holding a slash or starting
    // with a dot get that answer before the disk is searched.
    if (desktopId.empty() || Contains(desktopId, "/") || desktopId[0] == '.') return {};
    std::vector<std::string> data;
    if (!dirs_.dataHome.empty()) data.push_back(dirs_.dataHome);
    data.insert(data.end(), dirs_.dataDirs.begin(), dirs_.dataDirs.end());
    // The first folder holding the id decides, even when its entry is hidden.
    for (const std::string& dir : data) {
        const std::string path = FindIdBelow(dir + "/applications", desktopId);
        if (path.empty()) continue;
        const IniFile entry = ReadIniFile(path);
        // Returning instead of continuing lets an entry in the user's data folder mask one with
        // the same id in a system folder.
        if (!entry.count("Desktop Entry")) return {};
        if (IniValue(entry, "Desktop Entry", "Hidden").value_or("") == "true") return {};
        return path;
    }
    return {};
}

std::string XdgMimeRegistryView::ExecLine(const std::string& desktopId) const {
    const std::string path = FindDesktopFile(desktopId);
    if (path.empty()) return {};
    const auto exec = IniValue(ReadIniFile(path), "Desktop Entry", "Exec");
    return exec ? UnescapeValue(*exec) : std::string();
}

std::string XdgMimeRegistryView::DefaultApplication(const std::string& mimeType) const {
    std::vector<std::string> removed;
    for (const ListSource& source : ListSources(dirs_)) {
        // The cache has associations but no defaults, so it cannot settle this question.
        if (source.isCache) continue;
        const IniFile list = ReadIniFile(source.path);
        // A removal here or in a more important file rules a default out.
        for (std::string& id : IniList(list, "Removed Associations", mimeType)) {
            removed.push_back(std::move(id));
        }
        for (const std::string& id : IniList(list, "Default Applications", mimeType)) {
            // A default naming a removed or uninstalled application is passed over, and the search
            // goes on with the next id, then the next file.
            if (!Listed(removed, id) && !FindDesktopFile(id).empty()) return id;
        }
    }
    return {};
}

std::vector<std::string> XdgMimeRegistryView::Associations(const std::string& mimeType) const {
    std::vector<std::string> found;
    std::vector<std::string> removed;
    // Filters each candidate: the first mention fixes its rank, and duplicates, removed ids and
    // applications that are not installed are dropped.
    auto take = [&](const std::string& id) {
        if (!Listed(removed, id) && !Listed(found, id) && !FindDesktopFile(id).empty()) {
            found.push_back(id);
        }
    };
    for (const ListSource& source : ListSources(dirs_)) {
        const IniFile list = ReadIniFile(source.path);
        if (source.isCache) {
            for (const std::string& id : IniList(list, "MIME Cache", mimeType)) take(id);
            continue;
        }
        // Additions are taken before this file's own removals are recorded, so an id in both
        // groups stays. The removals only affect sources further down, the caches included;
        // swapping the two steps would change the result.
        for (const std::string& id : IniList(list, "Added Associations", mimeType)) take(id);
        for (std::string& id : IniList(list, "Removed Associations", mimeType)) {
            removed.push_back(std::move(id));
        }
    }
    return found;
}

bool XdgMimeRegistryView::KeyExists(const std::string& path) const {
    const std::vector<std::string> parts = SplitComponents(path);
    if (parts.empty() || !OnCommandPath(parts)) return false;
    if (IsHtmlExtension(parts[0])) {
        if (parts.size() == 1) {
            return !DefaultApplication(kHtmlType).empty() || !Associations(kHtmlType).empty();
        }
        // The intermediate keys shell and shell\open exist only when the full command below them
        // has a value, so a caller walking down one level at a time does not run into a dead end.
        return ValueAt(parts[0] + "\\shell\\open\\command").has_value();
    }
    // A bare id or an intermediate key needs just an installed desktop file; the command key
    // itself needs an Exec line as well.
    if (parts.size() < 4) return !FindDesktopFile(parts[0]).empty();
    return !ExecLine(parts[0]).empty();
}

std::optional<std::string> XdgMimeRegistryView::ValueAt(const std::string& path) const {
    const std::vector<std::string> parts = SplitComponents(path);
    if (parts.empty() || !OnCommandPath(parts)) return std::nullopt;
    std::string text;
    if (IsHtmlExtension(parts[0]) && parts.size() == 1) {
        text = DefaultApplication(kHtmlType);
        // With no default but some association the value is an empty string rather than nothing.
        // The key then still exists, and the caller can go on to the command key below the
        // extension.
        if (text.empty() && Associations(kHtmlType).empty()) return std::nullopt;
    } else if (parts.size() == 4 && IsHtmlExtension(parts[0])) {
        // The most preferred association may lack an Exec line; the first one that has it supplies
        // the command.
        for (const std::string& id : Associations(kHtmlType)) {
            text = ExecLine(id);
            if (!text.empty()) break;
        }
        if (text.empty()) return std::nullopt;
    } else if (parts.size() == 4) {
        text = ExecLine(parts[0]);
        if (text.empty()) return std::nullopt;
    } else {
        // Intermediate keys and a bare desktop id can be opened, but they have no default value.
        return std::nullopt;
    }
    // The terminator is part of the returned data and counts in its size, as is usual for registry
    // strings: "viewer.desktop" has 14 characters and gives 15 bytes.
    text += '\0';
    return text;
}

std::optional<RegistryView::Key> XdgMimeRegistryView::OpenKey(Key parent, std::string_view subKey) {
    std::string path;
    if (parent != kClassesRoot) {
        const auto it = std::find_if(open_.begin(), open_.end(),
                                     [&](const auto& entry) { return entry.first == parent; });
        if (it == open_.end()) return std::nullopt;
        // Each handle stores its full path from the root, so a child stays usable after its parent
        // is closed.
        path = it->second + "\\";
    }
    path += subKey;
    if (!KeyExists(path)) return std::nullopt;
    // Numbers are not reused after CloseKey, so a stale handle is not mistaken for a newer key. A
    // failed open uses up no number.
    const Key key = nextKey_++;
    open_.emplace_back(key, path);
    return key;
}

std::optional<std::string> XdgMimeRegistryView::ReadDefaultValue(Key key) {
    const auto it = std::find_if(open_.begin(), open_.end(),
                                 [&](const auto& entry) { return entry.first == key; });
    if (it == open_.end()) return std::nullopt;
    return ValueAt(it->second);
}

void XdgMimeRegistryView::CloseKey(Key key) {
    // Closing an unknown or already closed handle removes nothing.
    std::erase_if(open_, [&](const auto& entry) { return entry.first == key; });
}

#ifndef _WIN32
// The environment is read once, here; later changes to the variables do not reach this view, while
// changes to the files do.
std::unique_ptr<RegistryView> MakePlatformRegistryView() {
    return std::make_unique<XdgMimeRegistryView>(XdgDirs::FromEnvironment());
}
#endif

}  // namespace findlark
