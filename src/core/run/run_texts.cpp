#include "core/run/run_texts.h"

namespace findlark {

std::string EncodeQuery(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == ' ') {
            out += '+';
        } else if (c == '"') {
            out += "%22";
        } else if (byte < 32 || byte == 127) {
            // Control bytes (CR and LF above all) would break the request line.
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::string MessageFor(TransferErrorCode code) {
    switch (code) {
        case ecNoConnection:
            return "Kann keine Verbindung herstellen";
        case ecSocket:
            return "Socket-Fehler";
        case ecProtocol:
            return "Protokoll-Fehler";
        case ecTimeout:
            return "TimeOut-Fehler";
        case ecNone:
            break;
    }
    return "";
}

std::string ElapsedTimeText(int32_t seconds) {
    return std::to_string(seconds / 60) + " Min " + std::to_string(seconds % 60) + " Sek";
}

}  // namespace findlark
