// Ends the process with a message when a test is still running after its
// bound, so that a deadlock fails the test instead of hanging ctest.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace zelq_test {

class Watchdog {
 public:
  template <typename Duration>
  Watchdog(const char *what, Duration bound)
      : thread_([this, what, bound] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!disarmed_.wait_for(lock, bound, [this] { return done_; })) {
            std::fprintf(stderr, "FATAL: %s did not finish in time\n", what);
            std::_Exit(4);
          }
        }) {}
  ~Watchdog() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    disarmed_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog &) = delete;
  Watchdog &operator=(const Watchdog &) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable disarmed_;
  bool done_ = false;
  std::thread thread_;  // last: starts once the members above exist
};

}  // namespace zelq_test
