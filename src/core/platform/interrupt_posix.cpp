#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "core/platform/interrupt.h"

namespace findlark {

namespace {

std::atomic<std::atomic<bool>*> g_stop{nullptr};
std::atomic<int> g_interrupts{0};

// Made before any thread or handler can use it.
int WakeFd() {
    static const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd;
}

extern "C" void OnInterrupt(int) {
    if (g_interrupts.fetch_add(1) > 0) _exit(kExitSecondInterrupt);
    if (std::atomic<bool>* stop = g_stop.load()) *stop = true;
    WakeTheWait();
}

}  // namespace

void WaitForWakeUp(std::chrono::milliseconds longest) {
    pollfd p{WakeFd(), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(longest.count())) > 0) {
        uint64_t count;
        if (::read(WakeFd(), &count, sizeof count) < 0) {
            // Nothing to take: another wait took it.
        }
    }
}

void WakeTheWait() {
    const uint64_t one = 1;
    if (::write(WakeFd(), &one, sizeof one) < 0) {
        // A full counter is already a wake-up.
    }
}

void HandleInterrupts(std::atomic<bool>* stop) {
    WakeFd();
    g_stop = stop;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace findlark
