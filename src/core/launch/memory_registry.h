#pragma once
// A registry held in memory, for tests. Key paths compare case-insensitively, as the real
// registry does; adding a key adds its parents.
#include <map>
#include <string>

#include "core/launch/registry_view.h"

namespace findlark {

class MemoryRegistryView : public RegistryView {
  public:
    explicit MemoryRegistryView(CommandForm form = CommandForm::Windows) : form_(form) {}

    // A key without a default value.
    void AddKey(std::string_view path);
    // A text default value, stored with its closing NUL as a text value is.
    void SetDefaultValue(std::string_view path, std::string_view text);
    // The default value's bytes exactly as given.
    void SetDefaultValueBytes(std::string_view path, std::string bytes);

    std::optional<Key> OpenKey(Key parent, std::string_view subKey) override;
    std::optional<std::string> ReadDefaultValue(Key key) override;
    void CloseKey(Key key) override;
    CommandForm Form() const override { return form_; }

    // Keys opened and not closed yet.
    size_t OpenKeyCount() const { return open_.size(); }
    // Every OpenKey call so far, found or not.
    size_t OpenCalls() const { return openCalls_; }

  private:
    struct Entry {
        std::optional<std::string> defaultValue;
    };

    CommandForm form_;
    std::map<std::string, Entry> keys_;  // by upper-cased path
    std::map<Key, std::string> open_;
    Key nextKey_ = 1;
    size_t openCalls_ = 0;
};

}  // namespace findlark
