#include "core/run/Thread.h"

namespace findlark {

FetchWorker::FetchWorker(std::function<void()> body)
    : thread_([this, body = std::move(body)] {
          body();
          Done = true;
      }) {}

FetchWorker::~FetchWorker() { Join(); }

void FetchWorker::Join() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace findlark
