/*
 * Keeps registry keys in one map by normalised path and hands out numbers for opened keys in a
 * second map. Adding, setting and opening all pass through NormalPath, so spellings that differ in
 * case or in outer backslashes reach the same entry.
 */
#include "core/launch/memory_registry.h"

#include "core/text/text.h"

namespace findlark {

namespace {

std::string NormalPath(std::string_view path) {
    std::string p = UpperAscii(path);
    while (!p.empty() && p.back() == '\\') p.pop_back();
    while (!p.empty() && p.front() == '\\') p.erase(0, 1);
    return p;
}

}  // namespace

void MemoryRegistryView::AddKey(std::string_view path) {
    const std::string p = NormalPath(path);
    // Adding A\B\C first creates A, then A\B. try_emplace leaves an existing key and its value
    // untouched.
    for (size_t at = p.find('\\'); at != std::string::npos; at = p.find('\\', at + 1)) {
        keys_.try_emplace(p.substr(0, at));
    }
    keys_.try_emplace(p);
}

void MemoryRegistryView::SetDefaultValue(std::string_view path, std::string_view text) {
    std::string bytes(text);
    bytes += '\0';
    SetDefaultValueBytes(path, std::move(bytes));
}

void MemoryRegistryView::SetDefaultValueBytes(std::string_view path, std::string bytes) {
    AddKey(path);
    keys_[NormalPath(path)].defaultValue = std::move(bytes);
}

std::optional<RegistryView::Key> MemoryRegistryView::OpenKey(Key parent, std::string_view subKey) {
    ++openCalls_;
    std::string path;
    if (parent != kClassesRoot) {
        const auto it = open_.find(parent);
        if (it == open_.end()) return std::nullopt;
        path = it->second + "\\";
    }
    path = NormalPath(path + std::string(subKey));
    // An empty path would be the root itself, which cannot be opened as a key.
    if (path.empty() || !keys_.count(path)) return std::nullopt;
    const Key key = nextKey_++;
    open_[key] = path;
    return key;
}

std::optional<std::string> MemoryRegistryView::ReadDefaultValue(Key key) {
    const auto it = open_.find(key);
    if (it == open_.end()) return std::nullopt;
    // The lookup cannot fail: only existing paths are opened, and entries are never removed from
    // keys_.
    return keys_.at(it->second).defaultValue;
}

void MemoryRegistryView::CloseKey(Key key) { open_.erase(key); }

}  // namespace findlark
