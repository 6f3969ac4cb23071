#include "core/settings/credential_store.h"

namespace findlark {

CredentialStatus MemoryCredentialStore::Lookup(const CredentialKey& key, std::string& secret) {
    if (!available_) return CredentialStatus::Unavailable;
    const auto it = secrets_.find(key);
    if (it == secrets_.end()) return CredentialStatus::NotFound;
    secret = it->second;
    return CredentialStatus::Ok;
}

CredentialStatus MemoryCredentialStore::Store(const CredentialKey& key, std::string_view,
                                              std::string_view secret) {
    if (!available_) return CredentialStatus::Unavailable;
    secrets_.insert_or_assign(key, std::string(secret));
    return CredentialStatus::Ok;
}

CredentialStatus MemoryCredentialStore::Remove(const CredentialKey& key) {
    if (!available_) return CredentialStatus::Unavailable;
    const auto it = secrets_.find(key);
    if (it == secrets_.end()) return CredentialStatus::NotFound;
    secrets_.erase(it);
    return CredentialStatus::Ok;
}

}  // namespace findlark
