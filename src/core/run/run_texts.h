#pragma once
// Texts and small transformations of a search run.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/net/transfer_error.h"

namespace findlark {

// Blanks become "+", double quotes "%22", control bytes (below 32, and 127) "%" and two
// upper-case hex digits; every other byte is sent as it stands.
std::string EncodeQuery(std::string_view text);

// The error text of a failed transfer; empty for ecNone.
std::string MessageFor(TransferErrorCode code);

// "1 Min 25 Sek" for 85 seconds.
std::string ElapsedTimeText(int32_t seconds);

}  // namespace findlark
