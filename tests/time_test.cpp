// Timestamps and the millisecond difference, compared bit for bit.
#include <gtest/gtest.h>

#include <time.h>

#include <climits>
#include <cstdint>
#include <cstring>

#include "zelq_platform.h"

namespace {

std::uint32_t bits_of(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

TEST(MillisecondDifference, MatchesTheSinglePrecisionValuesBitForBit) {
  struct Case {
    int start;
    int end;
    float expected;
  };
  const Case cases[] = {
      {0, 0, 0.0f},
      {123456789, 123456789, 0.0f},
      {999999000, 1000, 0.002f},  // rolled over: 2000 ns
      {0, 500000, 0.5f},
      {500, 499, 1000.0f},  // 999999999 ns rounds to 1e9f
      {0, 999999999, 1000.0f},
      {0, 1, 1e-6f},
      {250000000, 750000000, 500.0f},
      // 16819957 rounds to the float 16819956 before the division; in
      // double it would give 16.8199577f.
      {0, 16819957, 16.8199558f},
      {999999999, 0, 1e-6f},
      // Out of range: the sum and difference wrap as 32-bit two's complement.
      {INT_MIN, INT_MAX, -1e-6f},               // INT_MAX - INT_MIN wraps to -1
      {0, -1, 1000.0f},                         // -1 + 1e9 = 999999999
      {INT_MAX, 0, -1147.483648f},              // 1e9 - INT_MAX = -1147483647
      {INT_MAX, INT_MAX - 1, 1000.0f},          // the roll-over sum wraps, then back
      {-2000000000, 2000000000, -294.967296f},  // 4e9 wraps to -294967296
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " -> " << c.end);
    const float difference = zelq_get_millisecond_difference(c.start, c.end);
    EXPECT_EQ(bits_of(difference), bits_of(c.expected)) << difference << " vs " << c.expected;
  }
}

// The difference computed another way: the nanosecond count in 64-bit
// arithmetic, wrapped to 32 bits as the interface promises, rounded to
// float, then divided in double and rounded once more. Double carries more
// than twice float's precision, so this second rounding gives exactly the
// correctly rounded float quotient: the single float division's.
float oracle_difference(int start, int end) {
  std::int64_t nanoseconds = static_cast<std::int64_t>(end) - start;
  if (end < start) {
    nanoseconds += 1000000000;
  }
  const auto wrapped = static_cast<std::int32_t>(static_cast<std::uint32_t>(nanoseconds));
  return static_cast<float>(static_cast<double>(static_cast<float>(wrapped)) / 1e6);
}

// Beside the named rows, a sweep of the whole range: every 293rd
// nanosecond count, from two starts, in range and rolled over, and a
// sweep of out-of-range inputs whose arithmetic wraps. A different
// rounding (a multiplication by the reciprocal, say) moves a few per cent
// of these, where the named rows may all agree by chance.
TEST(MillisecondDifference, AgreesWithAnOracleOverTheWholeRange) {
  constexpr int kStep = 293;
  long mismatches = 0;
  long compared = 0;
  auto compare = [&](int start, int end) {
    ++compared;
    const float got = zelq_get_millisecond_difference(start, end);
    const float expected = oracle_difference(start, end);
    if (bits_of(got) != bits_of(expected) && ++mismatches <= 5) {
      ADD_FAILURE() << start << " -> " << end << ": " << got << ", expected " << expected;
    }
  };
  for (const int start : {0, 123456789}) {
    for (int elapsed = 0; elapsed < 1000000000; elapsed += kStep) {
      // In range: end = start + elapsed when it stays within the second,
      // else the second rolled over.
      const int end = (start + elapsed) % 1000000000;
      compare(start, end);
    }
  }
  for (std::int64_t start = INT_MIN; start <= INT_MAX; start += 7919 * 1000LL) {
    compare(static_cast<int>(start), static_cast<int>(INT_MAX - (start - INT_MIN) / 3));
  }
  EXPECT_EQ(mismatches, 0) << "of " << compared;
}

TEST(Timestamp, StaysWithinOneSecondAndAgreesWithTheWallClock) {
  for (int sample = 0; sample < 10000; ++sample) {
    timespec before{};
    timespec after{};
    clock_gettime(CLOCK_REALTIME, &before);
    const int stamp = zelq_get_current_timestamp();
    clock_gettime(CLOCK_REALTIME, &after);
    ASSERT_GE(stamp, 0);
    ASSERT_LE(stamp, 999999999);
    if (before.tv_sec == after.tv_sec) {
      ASSERT_GE(stamp, before.tv_nsec);
      ASSERT_LE(stamp, after.tv_nsec);
    } else {
      ASSERT_TRUE(stamp >= before.tv_nsec || stamp <= after.tv_nsec);
    }
  }
}

TEST(Elapsed, BothCallsAlwaysReturnZero) {
  for (int call = 0; call < 3; ++call) {
    EXPECT_EQ(zelq_get_elapsed_microseconds(), 0);
    EXPECT_EQ(zelq_get_elapsed_milliseconds(), 0);
  }
}

}  // namespace
