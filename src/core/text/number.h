#pragma once
// Whole numbers as the configuration files write them: optional leading spaces, then an
// optional sign and decimal digits, or "$" and hexadecimal digits; nothing may follow.
#include <cstdint>
#include <optional>
#include <string_view>

namespace findlark {

// The 32-bit value, or nothing when the text is not a whole number (empty, trailing
// characters, decimal outside the signed 32-bit range, hex beyond 32 bits).
std::optional<int32_t> ParseWholeNumber(std::string_view text);

// Narrow fields keep only the low bits of the value read as unsigned.
inline uint16_t Low16(int32_t v) { return static_cast<uint16_t>(static_cast<uint32_t>(v)); }
inline uint8_t Low8(int32_t v) { return static_cast<uint8_t>(static_cast<uint32_t>(v)); }

}  // namespace findlark
