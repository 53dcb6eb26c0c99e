/*
 * Loads the never-set flag only when `always` is 0; both functions simply return.
 */
#include "baseline.h"

#include <atomic>

namespace {
std::atomic<bool> flag{false};
}  // namespace

void zelq_bench_noop(void) {}

void zelq_bench_load_flag(int always, const char *, int, int, const char *, ...) {
  if (always == 0 && !flag.load(std::memory_order_relaxed)) {
    return;
  }
}
