#pragma once
// The one-second watchdog and the traffic counter of a search run. The counters are shared
// between the user-interface thread (tick, driver) and the worker thread (trace), so every
// one of them is atomic; nothing here touches a window.
#include <atomic>
#include <cstdint>
#include <string_view>

namespace findlark {

class T_TcpIp;

class Watchdog {
  public:
    // `abortFlag` is the HTTP client's Abort flag, which follows TimedOut at every tick.
    explicit Watchdog(std::atomic<bool>& abortFlag) : abort_(abortFlag) {}

    // Timer1Timer: once a second, on the user-interface thread.
    void tick();
    // HTTPTrace: after every receive, on the worker thread; `count` is the decimal byte count.
    void trace(std::string_view count);
    // Bytes came in over TLS, also inside a record not whole yet: the engine is alive.
    void alive() { IdleSeconds = 0; }
    // Feeds this watchdog from `client`'s receives (its OnTrace and OnArrival).
    void Follow(T_TcpIp& client);

    std::atomic<uint16_t> IdleSeconds{0};
    std::atomic<int32_t> ElapsedSeconds{0};
    std::atomic<bool> TimedOut{false};
    std::atomic<int64_t> BytesReceived{0};  // 64 bits: a parallel run adds up many big answers
    std::atomic<uint16_t> ActiveTimeout{0};

  private:
    std::atomic<bool>& abort_;
};

}  // namespace findlark
