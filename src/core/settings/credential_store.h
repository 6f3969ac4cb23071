#pragma once
// The per-user credential store that keeps the proxy password out of ZEB.CFG. A backend
// that cannot reach its store says so instead of failing loudly: the password then lives in
// memory only until the program ends.
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace findlark {

enum class CredentialStatus {
    Ok,           // done; for a look-up: the secret was found
    NotFound,     // the store answered and holds no such secret
    Unavailable,  // no store answered (no session bus, no keyring, no answer in time)
};

// What a secret is filed under: named attributes, every one of which a look-up matches.
// "key" names the kind of secret; the others tell secrets of that kind apart.
using CredentialKey = std::map<std::string, std::string, std::less<>>;

class CredentialStore {
  public:
    virtual ~CredentialStore() = default;
    // Secrets are Windows-1252 bytes like every text of the core, and so are the attributes.
    virtual CredentialStatus Lookup(const CredentialKey& key, std::string& secret) = 0;
    virtual CredentialStatus Store(const CredentialKey& key, std::string_view label,
                                   std::string_view secret) = 0;
    virtual CredentialStatus Remove(const CredentialKey& key) = 0;
};

// The label under which the proxy password is filed (its key: ProxyPasswordKey).
inline constexpr std::string_view kProxyPasswordLabel = "Findlark: Passwort des Proxy-Servers";
// Where earlier versions filed the proxy password, for every proxy and user alike.
inline const CredentialKey kUnboundProxyPasswordKey{{"key", "proxy-password"}};

// Keeps secrets in memory. Made unavailable, it answers like a missing store.
class MemoryCredentialStore : public CredentialStore {
  public:
    explicit MemoryCredentialStore(bool available = true) : available_(available) {}
    CredentialStatus Lookup(const CredentialKey& key, std::string& secret) override;
    CredentialStatus Store(const CredentialKey& key, std::string_view label,
                           std::string_view secret) override;
    CredentialStatus Remove(const CredentialKey& key) override;

    void SetAvailable(bool available) { available_ = available; }
    const std::map<CredentialKey, std::string>& Secrets() const { return secrets_; }

  private:
    bool available_;
    std::map<CredentialKey, std::string> secrets_;
};

// The platform's store for the current user: the Secret Service on Linux. Every call
// returns within about `deadline` (plus a short grace for cancelling); once a call has gone
// unanswered the store counts as unavailable for the rest of the process, so start-up and
// closing wait at most once.
inline constexpr std::chrono::milliseconds kCredentialStoreDeadline{3000};
std::unique_ptr<CredentialStore> MakeUserCredentialStore(
    std::chrono::milliseconds deadline = kCredentialStoreDeadline);

}  // namespace findlark
