// SplitUrl on any bytes: the parts are pieces of the input (the "mailto" scheme is named in
// lower case whatever its case in the input) that together are no longer than it.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/net/ip_misc.h"

using namespace findlark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view url(reinterpret_cast<const char*>(data), size);
    const UrlParts parts = SplitUrl(url);
    const size_t total = parts.protocol.size() + parts.user.size() + parts.password.size() +
                         parts.host.size() + parts.port.size() + parts.path.size();
    if (total > url.size()) std::abort();
    for (const std::string* part :
         {&parts.user, &parts.password, &parts.host, &parts.port, &parts.path}) {
        if (url.find(*part) == std::string_view::npos) std::abort();
    }
    if (parts.protocol != "mailto" && url.find(parts.protocol) == std::string_view::npos)
        std::abort();
    (void)ParsePort(parts.port);
    (void)LastPos(parts.host, url);
    return 0;
}
