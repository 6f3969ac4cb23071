#pragma once
// The fetch workers: each runs one request of the HTTP component on a thread of its own and
// raises Done when the request has returned. A worker is never reused.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "core/net/tcpip.h"

namespace findlark {

class FetchWorker {
  public:
    FetchWorker(const FetchWorker&) = delete;
    FetchWorker& operator=(const FetchWorker&) = delete;
    // Waits for the request to return.
    virtual ~FetchWorker();

    std::atomic<bool> Done{false};
    // Waits up to `limit` for Done; true when it came.
    bool WaitFor(std::chrono::milliseconds limit);
    // Waits until the request has returned; the component may be used again afterwards.
    void Join();

  protected:
    // `whenDone` runs on the worker's thread right after Done is raised.
    FetchWorker(std::function<void()> body, std::function<void()> whenDone);

  private:
    std::mutex guard_;
    std::condition_variable ended_;
    std::thread thread_;
};

// A GET (with its HEAD) of the component's URL.
class communicate : public FetchWorker {
  public:
    explicit communicate(T_HTTP& http, std::function<void()> whenDone = {})
        : FetchWorker([&http] { http.Action(); }, std::move(whenDone)) {}
};

// A POST of the component's Content to its URL.
class PostIt : public FetchWorker {
  public:
    explicit PostIt(T_HTTP& http, std::function<void()> whenDone = {})
        : FetchWorker([&http] { http.Post(); }, std::move(whenDone)) {}
};

}  // namespace findlark
