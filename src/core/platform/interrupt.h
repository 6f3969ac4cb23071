#pragma once
// The wait of a terminal program and its Ctrl-C: the wait ends when WakeTheWait is called (by
// a worker that ends, or by the interrupt handler) or when its time is up.
#include <atomic>
#include <chrono>

namespace findlark {

// Sleeps until a wake-up or for `longest`, whichever is first; a wake-up that came before the
// call ends it at once.
void WaitForWakeUp(std::chrono::milliseconds longest);
// Any thread, and the interrupt handler.
void WakeTheWait();
// From now on the first Ctrl-C sets `stop` and wakes the wait; a second one ends the process
// at once with status 130. `stop` must outlive the process's last Ctrl-C, or be cleared with
// HandleInterrupts(nullptr).
void HandleInterrupts(std::atomic<bool>* stop);

inline constexpr int kExitSecondInterrupt = 130;

}  // namespace findlark
