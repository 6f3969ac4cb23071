#include <openssl/ssl.h>

#include "core/platform/trust_store.h"

namespace findlark {

// OpenSSL's default paths are the system's store (/etc/ssl/certs), and it reads the two
// variables itself.
bool LoadTrustStore(SSL_CTX* context) { return SSL_CTX_set_default_verify_paths(context) == 1; }

}  // namespace findlark
