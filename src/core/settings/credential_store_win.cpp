// The Windows Credential Manager: one generic credential per key, for the current user.
#include <windows.h>
// clang-format off
#include <wincred.h>
// clang-format on

#include "core/platform/wide_win.h"
#include "core/settings/credential_store.h"

namespace findlark {

namespace {

// "Findlark/" and the kind of secret, then each other attribute as "/name=value": a key of
// its kind alone names the credential earlier versions wrote.
std::wstring TargetName(const CredentialKey& key) {
    std::string name = "Findlark/";
    if (const auto kind = key.find("key"); kind != key.end()) name += kind->second;
    for (const auto& [attribute, value] : key) {
        if (attribute != "key") name += "/" + attribute + "=" + value;
    }
    return ToWide(name);
}

CredentialStatus Failure() {
    return GetLastError() == ERROR_NOT_FOUND ? CredentialStatus::NotFound
                                             : CredentialStatus::Unavailable;
}

// The Credential Manager answers at once; it has no daemon that could hang, so no deadline.
class WindowsCredentialStore : public CredentialStore {
  public:
    CredentialStatus Lookup(const CredentialKey& key, std::string& secret) override {
        PCREDENTIALW found = nullptr;
        if (!CredReadW(TargetName(key).c_str(), CRED_TYPE_GENERIC, 0, &found)) return Failure();
        // Stored as UTF-16, as other programs that read it expect.
        secret = FromWide(std::wstring_view(reinterpret_cast<const wchar_t*>(found->CredentialBlob),
                                            found->CredentialBlobSize / sizeof(wchar_t)));
        CredFree(found);
        return CredentialStatus::Ok;
    }

    CredentialStatus Store(const CredentialKey& key, std::string_view label,
                           std::string_view secret) override {
        std::wstring target = TargetName(key);
        std::wstring comment = ToWide(label);
        std::wstring blob = ToWide(secret);
        CREDENTIALW credential{};
        credential.Type = CRED_TYPE_GENERIC;
        credential.TargetName = target.data();
        credential.Comment = comment.data();
        credential.CredentialBlobSize = static_cast<DWORD>(blob.size() * sizeof(wchar_t));
        credential.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
        credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
        return CredWriteW(&credential, 0) ? CredentialStatus::Ok : Failure();
    }

    CredentialStatus Remove(const CredentialKey& key) override {
        return CredDeleteW(TargetName(key).c_str(), CRED_TYPE_GENERIC, 0) ? CredentialStatus::Ok
                                                                          : Failure();
    }
};

}  // namespace

std::unique_ptr<CredentialStore> MakeUserCredentialStore(std::chrono::milliseconds) {
    return std::make_unique<WindowsCredentialStore>();
}

}  // namespace findlark
