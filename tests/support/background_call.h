// Runs one call on a thread of its own, so a test can tell whether it
// blocks and bound how long it may take. A call still blocked when the
// object goes away ends the process with a message instead of hanging it.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

namespace zelq_test {

using namespace std::chrono_literals;

// How long a call that should return may take: generous, for emulators.
inline constexpr auto kDeadline = 20s;
// How long a call that should block is watched before it counts as blocked.
inline constexpr auto kBlockedFor = 100ms;

class BackgroundCall {
 public:
  explicit BackgroundCall(std::function<void()> call)
      : done_(finished_.get_future()),
        thread_([this, call = std::move(call)] {
          call();
          finished_.set_value();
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
  bool returned_within(Duration bound) const {
    return done_.wait_for(bound) == std::future_status::ready;
  }
  bool still_blocked() const { return !returned_within(kBlockedFor); }
  std::thread::native_handle_type native_handle() { return thread_.native_handle(); }

 private:
  std::promise<void> finished_;
  std::shared_future<void> done_;
  std::thread thread_;
};

}  // namespace zelq_test
