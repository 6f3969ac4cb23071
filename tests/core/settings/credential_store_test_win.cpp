// The Credential Manager behind the credential store, for real (under wine in the test run).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/settings/credential_store.h"

namespace findlark {
namespace {

// A key of this run alone: test runs may share the user's store.
CredentialKey OwnKey(const std::string& host = "proxy.example") {
    return {
        {"key", "findlark-test"}, {"run", std::to_string(GetCurrentProcessId())}, {"host", host}};
}

TEST(WindowsCredentialStore, StoresLooksUpAndRemovesASecret) {
    const auto store = MakeUserCredentialStore();
    const CredentialKey key = OwnKey();
    std::string secret = "left";
    EXPECT_EQ(store->Lookup(key, secret), CredentialStatus::NotFound);
    EXPECT_EQ(secret, "left");

    // Windows-1252 bytes come back as they went in, umlauts and all.
    const std::string password =
        "Gr\xFC\xDF"
        "e \x80 pass:w\xF6rd";
    ASSERT_EQ(store->Store(key, kProxyPasswordLabel, password), CredentialStatus::Ok);
    EXPECT_EQ(store->Lookup(key, secret), CredentialStatus::Ok);
    EXPECT_EQ(secret, password);

    // A second store replaces the first, and a fresh store sees what the first filed.
    ASSERT_EQ(store->Store(key, kProxyPasswordLabel, "neu"), CredentialStatus::Ok);
    EXPECT_EQ(MakeUserCredentialStore()->Lookup(key, secret), CredentialStatus::Ok);
    EXPECT_EQ(secret, "neu");

    // A key that differs in one attribute names another secret.
    EXPECT_EQ(store->Lookup(OwnKey("other.example"), secret), CredentialStatus::NotFound);

    EXPECT_EQ(store->Remove(key), CredentialStatus::Ok);
    EXPECT_EQ(store->Lookup(key, secret), CredentialStatus::NotFound);
    EXPECT_EQ(store->Remove(key), CredentialStatus::NotFound);
}

TEST(WindowsCredentialStore, AnEmptySecretIsStoredToo) {
    const auto store = MakeUserCredentialStore();
    const CredentialKey key = OwnKey("empty.example");
    ASSERT_EQ(store->Store(key, kProxyPasswordLabel, ""), CredentialStatus::Ok);
    std::string secret = "x";
    EXPECT_EQ(store->Lookup(key, secret), CredentialStatus::Ok);
    EXPECT_EQ(secret, "");
    EXPECT_EQ(store->Remove(key), CredentialStatus::Ok);
}

}  // namespace
}  // namespace findlark
