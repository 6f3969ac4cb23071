#pragma once
// The fetch workers: each runs one request of the HTTP component on a thread of its own and
// raises Done when the request has returned. A worker is never reused.
#include <atomic>
#include <functional>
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
    // Waits until the request has returned; the component may be used again afterwards.
    void Join();

protected:
    explicit FetchWorker(std::function<void()> body);

private:
    std::thread thread_;
};

// A GET (with its HEAD) of the component's URL.
class communicate : public FetchWorker {
public:
    explicit communicate(T_HTTP& http) : FetchWorker([&http] { http.Action(); }) {}
};

// A POST of the component's Content to its URL.
class PostIt : public FetchWorker {
public:
    explicit PostIt(T_HTTP& http) : FetchWorker([&http] { http.Post(); }) {}
};

}  // namespace findlark
