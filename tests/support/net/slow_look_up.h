#pragma once
// A host-name resolver that holds every look-up, as a name server that does not answer would,
// until the test releases it or the hold runs out. Its state is shared with the look-up
// threads, which may outlive the test's own objects.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "core/net/ip_misc.h"

namespace findlark::test {

class SlowLookUp {
  public:
    explicit SlowLookUp(std::chrono::milliseconds hold = std::chrono::seconds(5))
        : state_(std::make_shared<State>()), hold_(hold) {}
    ~SlowLookUp() { Release(); }
    SlowLookUp(const SlowLookUp&) = delete;
    SlowLookUp& operator=(const SlowLookUp&) = delete;

    // The resolver to put into a client; every name gives `answer` once released.
    HostLookUp Function(IpV4Address answer = 0x7F000001) const {
        return [state = state_, hold = hold_,
                answer](const std::string&) -> std::optional<IpV4Address> {
            std::unique_lock lock(state->guard);
            ++state->calls;
            state->changed.notify_all();
            state->changed.wait_for(lock, hold, [&] { return state->released; });
            ++state->answered;
            state->changed.notify_all();
            return answer;
        };
    }

    // Waits until `n` look-ups have begun; false when that does not happen within `limit`.
    bool WaitForCalls(int n, std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
        std::unique_lock lock(state_->guard);
        return state_->changed.wait_for(lock, limit, [&] { return state_->calls >= n; });
    }
    int Calls() const {
        std::lock_guard lock(state_->guard);
        return state_->calls;
    }
    // Look-ups that have returned (released or held to the end).
    int Answered() const {
        std::lock_guard lock(state_->guard);
        return state_->answered;
    }
    void Release() {
        std::lock_guard lock(state_->guard);
        state_->released = true;
        state_->changed.notify_all();
    }

  private:
    struct State {
        std::mutex guard;
        std::condition_variable changed;
        int calls = 0;
        int answered = 0;
        bool released = false;
    };
    std::shared_ptr<State> state_;
    std::chrono::milliseconds hold_;
};

}  // namespace findlark::test
