#pragma once
#include <cstdint>

namespace findlark {

// The outcome of a request: the one error type of a transfer, from the client through the
// search run to both front ends. The values are the system's own codes; 4 is never set.
enum class TransferErrorCode : int32_t {
    ecNone = 0,
    ecNoConnection = 1,  // the host name could not be resolved
    ecSocket = 2,        // the connection could not be made
    ecProtocol = 3,      // the answer's status line carried a code of 400 or more
    ecTimeout = 5,       // set by the search run when its watchdog gave up
};
using enum TransferErrorCode;

}  // namespace findlark
