// The Secret Service backend (GNOME Keyring, KWallet and others speak it), through
// libsecret. The glib world stays inside this file.
#include <libsecret/secret.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/settings/credential_store.h"
#include "core/text/cp1252.h"

namespace findlark {

namespace {

const SecretSchema* FindlarkSchema() {
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.findlark.Credential";
        s.flags = SECRET_SCHEMA_NONE;
        // "key" names the kind of secret; a proxy password also has its proxy and user.
        const char* const names[] = {"key", "host", "port", "user"};
        for (size_t i = 0; i < std::size(names); ++i) {
            s.attributes[i].name = names[i];
            s.attributes[i].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        }
        return s;
    }();
    return &schema;
}

// Without a session bus address glib would try to launch a bus of its own (X11 autolaunch);
// a store that cannot exist is better reported at once.
bool SessionBusConfigured() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    struct stat st;
    const std::string socket = std::string(runtime) + "/bus";
    return ::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// The attributes as libsecret takes them, in UTF-8; the table lives as long as the object.
class Attributes {
  public:
    explicit Attributes(const CredentialKey& key) {
        for (const auto& [name, value] : key) texts_.emplace_back(name, Cp1252ToUtf8(value));
        for (const auto& [name, value] : texts_) {
            g_hash_table_insert(table_, const_cast<char*>(name.c_str()),
                                const_cast<char*>(value.c_str()));
        }
    }
    ~Attributes() { g_hash_table_unref(table_); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    GHashTable* Table() const { return table_; }

  private:
    std::vector<std::pair<std::string, std::string>> texts_;
    GHashTable* table_ = g_hash_table_new(g_str_hash, g_str_equal);
};

CredentialStatus Fail(GError* error) {
    g_error_free(error);
    return CredentialStatus::Unavailable;
}

// One call to the store, run on a helper thread so the caller can stop waiting: a keyring
// that hangs (a stuck daemon, an unlock prompt nobody answers) must not freeze start-up or
// closing. The shared state outlives a helper thread that even cancelling cannot stop.
struct PendingCall {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    CredentialStatus status = CredentialStatus::Unavailable;
    std::string secret;
    GCancellable* cancellable = g_cancellable_new();
    ~PendingCall() { g_object_unref(cancellable); }
};

using Operation = std::function<CredentialStatus(GCancellable*, std::string&)>;

// Time a cancelled call gets to return before its thread is left to itself.
constexpr std::chrono::milliseconds kCancelGrace{500};

class SecretServiceStore : public CredentialStore {
  public:
    explicit SecretServiceStore(std::chrono::milliseconds deadline) : deadline_(deadline) {}

    CredentialStatus Lookup(const CredentialKey& key, std::string& secret) override {
        std::string found;
        const auto status = Run(
            [key](GCancellable* c, std::string& out) {
                GError* error = nullptr;
                const Attributes attributes(key);
                gchar* value =
                    secret_password_lookupv_sync(FindlarkSchema(), attributes.Table(), c, &error);
                if (error) return Fail(error);
                if (!value) return CredentialStatus::NotFound;
                out = Utf8ToCp1252(value);
                secret_password_free(value);
                return CredentialStatus::Ok;
            },
            found);
        if (status == CredentialStatus::Ok) secret = std::move(found);
        return status;
    }

    CredentialStatus Store(const CredentialKey& key, std::string_view label,
                           std::string_view secret) override {
        std::string unused;
        return Run(
            [key, label = Cp1252ToUtf8(label), value = Cp1252ToUtf8(secret)](GCancellable* c,
                                                                             std::string&) {
                GError* error = nullptr;
                const Attributes attributes(key);
                const gboolean stored = secret_password_storev_sync(
                    FindlarkSchema(), attributes.Table(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                    value.c_str(), c, &error);
                if (error) return Fail(error);
                return stored ? CredentialStatus::Ok : CredentialStatus::Unavailable;
            },
            unused);
    }

    CredentialStatus Remove(const CredentialKey& key) override {
        std::string unused;
        return Run(
            [key](GCancellable* c, std::string&) {
                GError* error = nullptr;
                const Attributes attributes(key);
                const gboolean removed =
                    secret_password_clearv_sync(FindlarkSchema(), attributes.Table(), c, &error);
                if (error) return Fail(error);
                return removed ? CredentialStatus::Ok : CredentialStatus::NotFound;
            },
            unused);
    }

  private:
    CredentialStatus Run(Operation op, std::string& secret) {
        if (unavailable_ || !SessionBusConfigured()) return CredentialStatus::Unavailable;
        auto call = std::make_shared<PendingCall>();
        std::thread helper;
        try {
            helper = std::thread([call, op = std::move(op)] {
                std::string value;
                const CredentialStatus status = op(call->cancellable, value);
                std::lock_guard lock(call->mutex);
                call->status = status;
                call->secret = std::move(value);
                call->done = true;
                call->finished.notify_all();
            });
        } catch (const std::system_error&) {
            return CredentialStatus::Unavailable;
        }

        std::unique_lock lock(call->mutex);
        bool done = call->finished.wait_for(lock, deadline_, [&] { return call->done; });
        if (!done) {
            g_cancellable_cancel(call->cancellable);
            done = call->finished.wait_for(lock, kCancelGrace, [&] { return call->done; });
        }
        const CredentialStatus status = done ? call->status : CredentialStatus::Unavailable;
        if (done) secret = std::move(call->secret);
        lock.unlock();

        if (done)
            helper.join();
        else
            helper.detach();
        // A store that failed once is not asked again: the next caller would wait as long.
        if (status == CredentialStatus::Unavailable) unavailable_ = true;
        return status;
    }

    std::chrono::milliseconds deadline_;
    bool unavailable_ = false;
};

}  // namespace

std::unique_ptr<CredentialStore> MakeUserCredentialStore(std::chrono::milliseconds deadline) {
    return std::make_unique<SecretServiceStore>(deadline);
}

}  // namespace findlark
