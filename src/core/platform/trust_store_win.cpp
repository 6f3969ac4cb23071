// OpenSSL does not read the Windows certificate store: the ROOT store's certificates are
// copied into the context, unless SSL_CERT_FILE or SSL_CERT_DIR names others.
#include <windows.h>
// clang-format off
#include <wincrypt.h>
// clang-format on
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <initializer_list>

#include "core/platform/trust_store.h"

namespace findlark {

bool LoadTrustStore(SSL_CTX* context) {
    for (const char* variable : {"SSL_CERT_FILE", "SSL_CERT_DIR"}) {
        if (const char* v = std::getenv(variable); v && *v)
            return SSL_CTX_set_default_verify_paths(context) == 1;
    }
    const HCERTSTORE root = CertOpenSystemStoreW(0, L"ROOT");
    if (root == nullptr) return false;
    X509_STORE* store = SSL_CTX_get_cert_store(context);
    bool any = false;
    for (PCCERT_CONTEXT c = nullptr; (c = CertEnumCertificatesInStore(root, c)) != nullptr;) {
        const unsigned char* der = c->pbCertEncoded;
        if (X509* certificate = d2i_X509(nullptr, &der, static_cast<long>(c->cbCertEncoded))) {
            any = X509_STORE_add_cert(store, certificate) == 1 || any;
            X509_free(certificate);
        }
    }
    CertCloseStore(root, 0);
    return any;
}

}  // namespace findlark
