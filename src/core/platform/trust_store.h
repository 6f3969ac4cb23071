#pragma once
// The authorities a TLS connection trusts: the system's store, or the file or folder that
// SSL_CERT_FILE or SSL_CERT_DIR names for this process instead.
struct ssl_ctx_st;

namespace findlark {

// False when nothing could be loaded; every handshake then fails its certificate check.
bool LoadTrustStore(ssl_ctx_st* context);

}  // namespace findlark
