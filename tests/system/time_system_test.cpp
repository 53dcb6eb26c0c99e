// Timestamps on a machine whose wall clock is past 2038 (init.sh sets it
// before any test runs), where a 32-bit time_t clock read fails.
#include <gtest/gtest.h>

#include <time.h>

#include <climits>
#include <cstdint>

#include "zelq_platform.h"

namespace {

double milliseconds_between(const timespec &from, const timespec &to) {
  return static_cast<double>(to.tv_sec - from.tv_sec) * 1e3 +
         static_cast<double>(to.tv_nsec - from.tv_nsec) / 1e6;
}

timespec wall_clock() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

TEST(WallClockPast2038, TimestampsStayInRangeAndMove) {
  ASSERT_GT(static_cast<std::int64_t>(wall_clock().tv_sec), std::int64_t{INT32_MAX})
      << "the wall clock is not past 2038: this test would prove nothing";
  // Read for as long as the wall clock takes to move 2 ms, however slow
  // the machine: the timestamp reads that clock, so it must have moved too.
  int lowest = INT_MAX;
  int highest = INT_MIN;
  const timespec first = wall_clock();
  do {
    const int stamp = zelq_get_current_timestamp();
    lowest = stamp < lowest ? stamp : lowest;
    highest = stamp > highest ? stamp : highest;
  } while (milliseconds_between(first, wall_clock()) < 2.0);
  EXPECT_GE(lowest, 0);
  EXPECT_LE(highest, 999999999);
  EXPECT_LT(lowest, highest) << "the wall clock moved and the timestamp did not";
}

// The difference of two timestamps lies between the wall-clock intervals
// measured just inside and just outside them: no assumption about speed.
TEST(WallClockPast2038, TheDifferenceOfTwoTimestampsIsBracketedByTheWallClock) {
  ASSERT_GT(static_cast<std::int64_t>(wall_clock().tv_sec), std::int64_t{INT32_MAX});
  const timespec outer_start = wall_clock();
  const int start = zelq_get_current_timestamp();
  const timespec inner_start = wall_clock();
  timespec inner_end = inner_start;
  while (milliseconds_between(inner_start, inner_end) < 2.0) {
    inner_end = wall_clock();
  }
  const int end = zelq_get_current_timestamp();
  const timespec outer_end = wall_clock();
  const double outer = milliseconds_between(outer_start, outer_end);
  if (outer >= 1000.0) {
    GTEST_SKIP() << "the readings were a second or more apart; the difference is modulo 1 s";
  }
  const double difference = zelq_get_millisecond_difference(start, end);
  EXPECT_GE(difference, milliseconds_between(inner_start, inner_end) - 0.001);
  EXPECT_LE(difference, outer + 0.001);
}

}  // namespace
