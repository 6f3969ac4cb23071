/*
 * Turns host names, URLs, ports and body bytes into the forms an HTTP client needs. Resolving a
 * host tries the answers that need no look-up first and reports failure as kNoIpAddress. Splitting
 * a URL cuts off the protocol, then the path, and divides the rest at its last colon and last at
 * sign. The line encoder feeds a stream block by block to the plain base64 encoder.
 */
#include "core/net/ip_misc.h"

#include "core/platform/socket.h"
#include "core/text/number.h"

namespace findlark {

std::optional<IpV4Address> LookUpHost(const std::string& name) {
    StartSockets();
    return LookUpAddress(name);
}

IpV4Address ResolveHost(const std::string& name, const HostLookUp& lookUp) {
    if (name.empty()) return kNoIpAddress;
    if (const auto dotted = ParseDottedAddress(name)) return *dotted;
    if (!lookUp) return kNoIpAddress;
    // A look-up that throws counts as one that found nothing.
    try {
        return lookUp(name).value_or(kNoIpAddress);
    } catch (...) {
        return kNoIpAddress;
    }
}

std::string IpV4ToText(IpV4Address address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

size_t LastPos(std::string_view sub, std::string_view text) {
    // rfind would match an empty string at the end of the text and give a position past it.
    if (sub.empty()) return 0;
    const size_t at = text.rfind(sub);
    return at == std::string_view::npos ? 0 : at + 1;
}

UrlParts SplitUrl(std::string_view url) {
    UrlParts parts;
    std::string_view rest = url;
    if (const size_t scheme = url.find("://"); scheme != std::string_view::npos) {
        parts.protocol = url.substr(0, scheme);
        rest = url.substr(scheme + 3);
    } else if (url.size() >= 7) {
        std::string head(url.substr(0, 7));
        for (char& ch : head) {
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        }
        if (head == "mailto:") {
            parts.protocol = "mailto";
            rest = url.substr(url.find(':') + 1);
        }
    }

    std::string_view authority = rest;
    if (const size_t slash = rest.find('/'); slash != std::string_view::npos) {
        parts.path = rest.substr(slash);
        authority = rest.substr(0, slash);
    }

    // A 1-based position is also the 0-based index of the character after it. In user:pw@host:8080
    // c is 13 and d is 8: the port starts at index 13, the host is the 4 characters from index 8.
    const size_t c = LastPos(":", authority);
    const size_t d = LastPos("@", authority);
    if (c == 0 && d == 0) {
        parts.host = authority;
        return parts;
    }
    if (c > d) {
        parts.port = authority.substr(c);
        parts.host = authority.substr(d, c - 1 - d);
        // With no at sign there is no user part, and d - 1 below would wrap around.
        if (d == 0) return parts;
    } else {
        // The last colon comes before the at sign, as in user:pw@host, so it belongs to the user
        // part and the port stays empty.
        parts.host = authority.substr(d);
    }
    const std::string_view userPart = authority.substr(0, d - 1);
    if (const size_t colon = userPart.find(':'); colon != std::string_view::npos) {
        parts.user = userPart.substr(0, colon);
        parts.password = userPart.substr(colon + 1);
    } else {
        parts.user = userPart;
    }
    return parts;
}

std::string EncodeBase64(std::string_view bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Without the casts to unsigned char, a byte from 0x80 up could sign-extend over the other
        // bits.
        const uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                           static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const size_t left = bytes.size() - i;
    if (left > 0) {
        // One byte left gives two characters and ==, two give three and =: M becomes TQ==.
        uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (left == 2) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += left == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

StringList EncodeBase64Lines(MemoryStream& stream) {
    // A multiple of 3, so padding can appear in the last line only: 100 bytes give lines of 60, 60
    // and 16 characters.
    constexpr size_t kBlock = 45;
    StringList lines;
    stream.Rewind();
    char block[kBlock];
    for (size_t n; (n = stream.Read(block, kBlock)) > 0;) {
        lines.push_back(EncodeBase64(std::string_view(block, n)));
    }
    return lines;
}

std::optional<uint16_t> ParsePort(std::string_view text) {
    const std::optional<int32_t> n = ParseWholeNumber(text);
    // The range is checked before the cast, which would turn 65536 into 0.
    if (!n || *n < 1 || *n > 65535) return std::nullopt;
    return static_cast<uint16_t>(*n);
}

void StartSocketLayer() {}
void StopSocketLayer() {}

}  // namespace findlark
