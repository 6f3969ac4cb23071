#pragma once
// The authorities a TLS connection trusts: the system's store. On POSIX it is a file and a
// folder, and SSL_CERT_FILE and SSL_CERT_DIR each name one in place of its default, so
// setting only one of them keeps the other default.
struct ssl_ctx_st;

namespace findlark {

// False when nothing could be loaded; every handshake then fails its certificate check.
bool LoadTrustStore(ssl_ctx_st* context);

}  // namespace findlark
