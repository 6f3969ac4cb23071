#pragma once
// The limits on what comes from outside, and what happens past each of them.
//
// Files have theirs with their formats: ZEB.CFG is read only when its size is
// kSettingsRecordSize, and of an ENGINES.CFG line only what its field can hold
// (kEngineNameCapacity, kEngineFieldCapacity) is kept.
#include <cstddef>

namespace findlark {

// One line of an answer's header block, its bytes before the line feed (CRs included): past
// it the exchange fails with ecProtocol and its connection is closed.
inline constexpr size_t kMaxHeaderLine = 64 * 1024;
// An answer's whole header block, line ends included: the same.
inline constexpr size_t kMaxHeaderBlock = 1024 * 1024;
// An answer's body: what comes after it is not read; the transfer ends there as if the
// server had closed, and the answer counts as cut (T_HTTP::BodyCut).
inline constexpr size_t kMaxBody = 32 * 1024 * 1024;
// The window's settings file beside ZEB.CFG: a larger one is not read, its settings keep
// their defaults.
inline constexpr size_t kMaxWindowSettingsFile = 64 * 1024;

}  // namespace findlark
