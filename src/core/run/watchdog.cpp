#include "core/run/watchdog.h"

#include "core/net/tcpip.h"
#include "core/text/number.h"

namespace findlark {

void Watchdog::tick() {
    // One step: a reset by a trace on the worker thread between a read and a write would be lost.
    const uint16_t idle = static_cast<uint16_t>(IdleSeconds.fetch_add(1) + 1);
    ElapsedSeconds.fetch_add(1);
    const bool timedOut = ActiveTimeout.load() < idle;
    TimedOut = timedOut;
    abort_ = timedOut;
}

void Watchdog::trace(std::string_view count) {
    // One-byte receives are header lines and big chunks are left out of the count; every
    // receive proves the engine is alive.
    const int32_t n = ParseWholeNumber(count).value_or(0);
    if (n > 1 && n < 20000) BytesReceived.fetch_add(n);
    IdleSeconds = 0;
}

void Watchdog::Follow(T_TcpIp& client) {
    client.OnTrace = [this](const std::string& s, TTraceLevel) { trace(s); };
    client.OnArrival = [this] { alive(); };
}

}  // namespace findlark
