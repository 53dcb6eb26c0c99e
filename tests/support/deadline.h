// The suite's one deadline helper. Every bound is a share of the per-test
// timeout, ZELQ_TEST_TIMEOUT seconds (test_timeout() below).
// - A call that should return gets a tenth of it, a whole stress run three
//   quarters. When a bound passes, the process ends with a message naming
//   what hung, before ctest or the emulated machine kills it.
// - ctest's own timeout is the configured value. The environment's value
//   serves a test program run by hand and the emulated machine
//   (tests/system/run.sh); a slower machine configures a larger one.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#ifndef ZELQ_TEST_TIMEOUT
#error "ZELQ_TEST_TIMEOUT: the configured per-test timeout in seconds, set by the build"
#endif

namespace zelq_test {

using namespace std::chrono_literals;

// ZELQ_TEST_TIMEOUT from the environment when it is a positive whole
// number of seconds, else the configured one.
inline std::chrono::seconds test_timeout() {
  static const std::chrono::seconds timeout = [] {
    const char *text = std::getenv("ZELQ_TEST_TIMEOUT");
    char *end = nullptr;
    const long seconds = text != nullptr ? std::strtol(text, &end, 10) : 0;
    const bool usable = text != nullptr && *text != '\0' && *end == '\0' && seconds > 0;
    return std::chrono::seconds(usable ? seconds : ZELQ_TEST_TIMEOUT);
  }();
  return timeout;
}
// How long a call that should return may take.
inline std::chrono::seconds call_deadline() { return test_timeout() / 10; }
// How long a whole long-running test may take.
inline std::chrono::seconds run_deadline() { return test_timeout() * 3 / 4; }
// How long a call that should block is watched before it counts as
// blocked (100 ms of the default 300 s). A correct call blocks for ever,
// so this bound cannot make a test fail spuriously; it only limits how
// late a wrong return is seen.
inline std::chrono::milliseconds blocked_for() {
  return std::max(std::chrono::milliseconds(1),
                  std::chrono::duration_cast<std::chrono::milliseconds>(test_timeout()) / 3000);
}

[[noreturn]] inline void end_process_because_hung(const char *what, std::chrono::seconds bound) {
  std::fprintf(stderr, "FATAL: %s did not finish within %lld s\n", what,
               static_cast<long long>(bound.count()));
  std::fflush(stderr);
  std::_Exit(3);
}

// Set once, awaited with a bound. A mutex and condition variable rather
// than std::future: the armel C++ runtime has no futex-based future for
// ARMv7 code.
class Event {
 public:
  void set() {
    const std::lock_guard<std::mutex> lock(mutex_);
    set_ = true;
    changed_.notify_all();
  }
  template <typename Duration>
  bool wait_for(Duration bound) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, bound, [this] { return set_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

// Watches a whole test: if it is still running after `bound`, the process
// ends naming `what`.
class Deadline {
 public:
  explicit Deadline(const char *what, std::chrono::seconds bound = run_deadline())
      : thread_([this, what, bound] {
          if (!done_.wait_for(bound)) {
            end_process_because_hung(what, bound);
          }
        }) {}
  ~Deadline() {
    done_.set();
    thread_.join();
  }
  Deadline(const Deadline &) = delete;
  Deadline &operator=(const Deadline &) = delete;

 private:
  Event done_;
  std::thread thread_;  // last: starts once done_ exists
};

// Runs one call on a thread of its own, so a test can tell whether it
// blocks and bound how long it may take. A call still blocked
// call_deadline() after the object goes away ends the process naming it.
class BackgroundCall {
 public:
  BackgroundCall(const char *what, std::function<void()> call)
      : what_(what), thread_([this, call = std::move(call)] {
          call();
          returned_.set();
        }) {}
  ~BackgroundCall() {
    if (!returned_.wait_for(call_deadline())) {
      end_process_because_hung(what_, call_deadline());
    }
    thread_.join();
  }
  BackgroundCall(const BackgroundCall &) = delete;
  BackgroundCall &operator=(const BackgroundCall &) = delete;

  bool returned_in_time() { return returned_.wait_for(call_deadline()); }
  template <typename Duration>
  bool returned_within(Duration bound) {
    return returned_.wait_for(bound);
  }
  bool still_blocked() { return !returned_.wait_for(blocked_for()); }
  std::thread::native_handle_type native_handle() { return thread_.native_handle(); }

 private:
  const char *what_;
  Event returned_;
  std::thread thread_;  // last: starts once the members above exist
};

}  // namespace zelq_test
