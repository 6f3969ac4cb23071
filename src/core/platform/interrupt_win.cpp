// The wait is an event; Ctrl-C comes through the console's control handler, which Windows
// runs on a thread of its own.
#include <windows.h>

#include "core/platform/interrupt.h"

namespace findlark {

namespace {

std::atomic<std::atomic<bool>*> g_stop{nullptr};
std::atomic<int> g_interrupts{0};

HANDLE WakeEvent() {
    static const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return event;
}

BOOL WINAPI OnControl(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
    if (g_interrupts.fetch_add(1) > 0) TerminateProcess(GetCurrentProcess(), kExitSecondInterrupt);
    if (std::atomic<bool>* stop = g_stop.load()) *stop = true;
    WakeTheWait();
    return TRUE;
}

}  // namespace

void WaitForWakeUp(std::chrono::milliseconds longest) {
    WaitForSingleObject(WakeEvent(), static_cast<DWORD>(longest.count()));
}

void WakeTheWait() { SetEvent(WakeEvent()); }

void HandleInterrupts(std::atomic<bool>* stop) {
    WakeEvent();
    g_stop = stop;
    static const bool installed = SetConsoleCtrlHandler(OnControl, TRUE) != 0;
    (void)installed;
}

}  // namespace findlark
