#pragma once
// Helpers of the HTTP client: host resolution, URL splitting, base64.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/net/memory_stream.h"
#include "core/text/lines.h"

namespace findlark {

// An IPv4 address in host byte order (127.0.0.1 is 0x7F000001). kNoIpAddress (all bits set,
// the classic -1) stands for "none" or "failed".
using IpV4Address = uint32_t;
inline constexpr IpV4Address kNoIpAddress = 0xFFFFFFFFu;

// Asks the system's resolver for the first IPv4 address of a name.
std::optional<IpV4Address> LookUpHost(const std::string& name);

// An empty name gives kNoIpAddress, a dotted address is taken as it is, anything else goes
// to `lookUp`. The look-up is a parameter so that callers can see when one happens.
using HostLookUp = std::function<std::optional<IpV4Address>(const std::string&)>;
IpV4Address ResolveHost(const std::string& name, const HostLookUp& lookUp);
inline IpV4Address ResolveHost(const std::string& name) { return ResolveHost(name, LookUpHost); }

// The dotted form of an address.
std::string IpV4ToText(IpV4Address address);

// The parts of a URL, every one empty when absent. The user and password are taken apart
// but never used for a request.
struct UrlParts {
    std::string protocol;
    std::string user;
    std::string password;
    std::string host;
    std::string port;
    std::string path;  // from the first "/" after the authority to the end, query included
};
UrlParts SplitUrl(std::string_view url);

// 1-based position of the last occurrence of `sub` in `text`; 0 when there is none.
size_t LastPos(std::string_view sub, std::string_view text);

// Standard base64 with "=" padding and no line breaks.
std::string EncodeBase64(std::string_view bytes);
// Rewinds `stream` and encodes all of it in blocks of 45 bytes, one line per block.
StringList EncodeBase64Lines(MemoryStream& stream);

// A port as the client reads it: a whole number from 1 to 65535; anything else (no number,
// 0, out of range) gives nothing.
std::optional<uint16_t> ParsePort(std::string_view text);

// Start and stop of the platform's socket layer, once per program. Nothing to do on POSIX:
// sends pass MSG_NOSIGNAL, so a peer that went away cannot end the process.
void StartSocketLayer();
void StopSocketLayer();

}  // namespace findlark
