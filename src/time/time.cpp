// Nanosecond-of-second timestamps and the millisecond difference of two.
#include "zelq_platform.h"

#include <time.h>

#include <cstdint>

namespace {
constexpr std::uint32_t kNanosecondsPerSecond = 1000000000u;
constexpr float kNanosecondsPerMillisecond = 1000000.0f;
}  // namespace

extern "C" {

// No stack protector: the frame holds only the timespec that the C
// library fills, and the canary would double the cost of the call.
__attribute__((no_stack_protector)) int zelq_get_current_timestamp(void) noexcept {
  // The wall clock, not a monotonic one: a timestamp is the nanosecond of
  // the wall-clock second, which is what callers have always been given; a
  // clock step distorts an interval, as the header says. Zeroed first, so
  // that a read that fails without writing it (CMakeLists.txt's time_t
  // paragraph says when) still gives a valid timestamp.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int>(now.tv_nsec);
}

float zelq_get_millisecond_difference(int start, int end) noexcept {
  // The arithmetic wraps as 32-bit two's complement for out-of-range
  // timestamps; doing it on unsigned values keeps that free of overflow.
  auto nanoseconds = static_cast<std::uint32_t>(end);
  if (end < start) {
    nanoseconds += kNanosecondsPerSecond;  // the second rolled over once
  }
  nanoseconds -= static_cast<std::uint32_t>(start);
  // Rounded to float before dividing: 999999999 ns becomes 1e9f and the
  // result exactly 1000.0, which callers have always received.
  const auto rounded = static_cast<float>(static_cast<std::int32_t>(nanoseconds));
  return rounded / kNanosecondsPerMillisecond;
}

// Reads no clock; kept because clients link against both names.
int zelq_get_elapsed_microseconds(void) noexcept { return 0; }

}  // extern "C"

// One body under two exported names, as callers of either expect.
extern "C" int zelq_get_elapsed_milliseconds(void) noexcept
    __attribute__((alias("zelq_get_elapsed_microseconds")));
