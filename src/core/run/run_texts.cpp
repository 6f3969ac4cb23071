/*
 * Turns search words into the query part of an engine's request and builds the German messages a
 * run shows. EncodeQueryFor chooses between the two encoders, which share AddPercent for escaped
 * bytes, and FailureLine extends the text from MessageFor. The functions keep no state between
 * calls.
 */
#include "core/run/run_texts.h"

#include "core/text/cp1252.h"

namespace findlark {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Takes an unsigned byte so that both halves index kHex within 0 to 15: 0x0A gives "%0A".
void AddPercent(std::string& out, unsigned char byte) {
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

}  // namespace

std::string EncodeQuery(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the "< 32" test
        // below.
        const auto byte = static_cast<unsigned char>(c);
        if (c == ' ') {
            out += '+';
        } else if (c == '"') {
            out += "%22";
        } else if (byte < 32 || byte == 127) {
            // Control bytes (CR and LF above all) would break the request line.
            AddPercent(out, byte);
        } else {
            out += c;
        }
    }
    return out;
}

std::string EncodeFormQuery(std::string_view text) {
    // Converting comes first, so one character can yield several escapes: 0xFC becomes C3 BC, then
    // "%C3%BC".
    const std::string utf8 = Cp1252ToUtf8(text);
    std::string out;
    // An escape is three characters, so this is the upper bound.
    out.reserve(utf8.size() * 3);
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '*')
            out += c;
        else if (c == ' ')
            out += '+';
        else
            AddPercent(out, byte);
    }
    return out;
}

std::string EncodeQueryFor(const EngineDefinition& engine, std::string_view text) {
    bool form = engine.Options.Query == QueryEncoding::Form;
    if (engine.Options.Query == QueryEncoding::ByScheme) form = IsHttpsEngine(engine);
    return form ? EncodeFormQuery(text) : EncodeQuery(text);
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

std::string FailureLine(TransferErrorCode code, std::string_view engine, ConnectFailure connect) {
    std::string line = "Fehler ! " + MessageFor(code);
    // A connect still under way when the watchdog gave up is a time-out of the connect.
    if (connect == ConnectFailure::Refused && code == ecSocket) {
        line += ": Verbindung abgelehnt";
    } else if ((connect == ConnectFailure::TimedOut && code == ecSocket) ||
               (connect == ConnectFailure::Unfinished && code == ecTimeout)) {
        // Split after \xFC because a hex escape takes in every hex digit that follows, here the
        // "be".
        line +=
            ": Zeit\xFC"
            "berschreitung beim Verbinden";
    }
    return line + " (" + std::string(engine) + ")";
}

// Only exactly 1 takes the singular; 0 gives "noch 0 Suchmaschinen".
std::string StillAskingText(int engines) {
    return "noch " + std::to_string(engines) + (engines == 1 ? " Suchmaschine" : " Suchmaschinen");
}

// Minutes are not carried into hours: 3725 gives "62 Min 5 Sek".
std::string ElapsedTimeText(int32_t seconds) {
    return std::to_string(seconds / 60) + " Min " + std::to_string(seconds % 60) + " Sek";
}

}  // namespace findlark
