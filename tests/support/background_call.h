// Runs one call on a thread of its own, so a test can tell whether it
// blocks and bound how long it may take. A call still blocked when the
// object goes away ends the process with a message instead of hanging it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

namespace zelq_test {

using namespace std::chrono_literals;

// How long a call that should return may take: generous, for emulators.
inline constexpr auto kDeadline = 20s;
// How long a call that should block is watched before it counts as blocked.
inline constexpr auto kBlockedFor = 100ms;

// A mutex and condition variable rather than std::future: the armel C++
// runtime has no futex-based future for ARMv7 code.
class BackgroundCall {
 public:
  explicit BackgroundCall(std::function<void()> call)
      : thread_([this, call = std::move(call)] {
          call();
          const std::lock_guard<std::mutex> lock(mutex_);
          finished_ = true;
          changed_.notify_all();
        }) {}

  ~BackgroundCall() {
    if (!returned_within(kDeadline)) {
      std::fprintf(stderr, "FATAL: a call under test is still blocked after the deadline\n");
      std::_Exit(3);
    }
    thread_.join();
  }
  BackgroundCall(const BackgroundCall &) = delete;
  BackgroundCall &operator=(const BackgroundCall &) = delete;

  template <typename Duration>
  bool returned_within(Duration bound) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, bound, [this] { return finished_; });
  }
  bool still_blocked() { return !returned_within(kBlockedFor); }
  std::thread::native_handle_type native_handle() { return thread_.native_handle(); }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool finished_ = false;
  std::thread thread_;  // last: starts once the members above exist
};

}  // namespace zelq_test
