#pragma once
// Texts and small transformations of a search run.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/engines/engine_table.h"
#include "core/net/transfer_error.h"
#include "core/platform/socket.h"

namespace findlark {

// Blanks become "+", double quotes "%22", control bytes (below 32, and 127) "%" and two
// upper-case hex digits; every other byte is sent as it stands.
std::string EncodeQuery(std::string_view text);
// The words as an HTML form sends them: converted to UTF-8, then ASCII letters, digits and
// "-._*" as they stand, blanks as "+", every other byte "%" and two upper-case hex digits.
std::string EncodeFormQuery(std::string_view text);
// The words encoded as `engine` reads them: as its line 12 says, or else by the scheme of
// its address (https: the form encoding, which today's engines read; anything else: the
// one above, byte for byte).
std::string EncodeQueryFor(const EngineDefinition& engine, std::string_view text);

// The error text of a failed transfer; empty for ecNone.
std::string MessageFor(TransferErrorCode code);
// The terminal's line for a failed transfer of `engine`: "Fehler ! ", the error text, for a
// connection that was refused or not answered which of the two, and the engine's name:
// "Fehler ! Socket-Fehler: Verbindung abgelehnt (Alpha)".
std::string FailureLine(TransferErrorCode code, std::string_view engine, ConnectFailure connect);

// What a run that asks engines at once shows after "Suchanfrage bei" while `engines` of them
// have not ended: "noch 12 Suchmaschinen", for one "noch 1 Suchmaschine".
std::string StillAskingText(int engines);

// "1 Min 25 Sek" for 85 seconds.
std::string ElapsedTimeText(int32_t seconds);

}  // namespace findlark
