/*
 * Runs a body on its own thread, then raises Done, wakes waiters and calls whenDone, which Join
 * also waits for.
 */
#include "core/run/Thread.h"

namespace findlark {

FetchWorker::FetchWorker(std::function<void()> body, std::function<void()> whenDone)
    : thread_([this, body = std::move(body), whenDone = std::move(whenDone)] {
          body();
          {
              // Under the lock, so WaitFor cannot miss the wake-up between testing Done and going
              // to sleep.
              std::lock_guard lock(guard_);
              Done = true;
              ended_.notify_all();
          }
          if (whenDone) whenDone();
      }) {}

FetchWorker::~FetchWorker() { Join(); }

bool FetchWorker::WaitFor(std::chrono::milliseconds limit) {
    std::unique_lock lock(guard_);
    return ended_.wait_for(lock, limit, [this] { return Done.load(); });
}

void FetchWorker::Join() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace findlark
