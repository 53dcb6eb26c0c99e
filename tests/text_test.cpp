// The formatting, memory and string wrappers behave as the C library does.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/output_capture.h"
#include "zelq_platform.h"

namespace {

TEST(Snprintf, StoresWhatFitsTerminatesAndReturnsTheFullLength) {
  struct Case {
    size_t size;
    const char *expected_buffer;
  };
  const Case cases[] = {
      {8, "abcdefg"},
      {1, ""},
      {20, "abcdefghijklmnopqrs"},
      {21, "abcdefghijklmnopqrst"},
      {64, "abcdefghijklmnopqrst"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(zelq_snprintf(buffer, c.size, "%s%s", "abcdefghij", "klmnopqrst"), 20);
    EXPECT_STREQ(buffer, c.expected_buffer);
    if (c.size < sizeof buffer) {
      EXPECT_EQ(buffer[c.size], '#') << "wrote past the stated size";
    }
  }
}

TEST(Snprintf, SizeZeroLeavesTheBufferUntouched) {
  char buffer[8] = "keep me";
  EXPECT_EQ(zelq_snprintf(buffer, 0, "%d-%d", 12345, 678), 9);
  EXPECT_STREQ(buffer, "keep me");
  EXPECT_EQ(zelq_snprintf(nullptr, 0, "%s", "counted"), 7);
}

TEST(Snprintf, FormatsAStringAnIntegerAndAFixedPointNumberAndReturnsTheLength) {
  char buffer[128];
  EXPECT_EQ(zelq_snprintf(buffer, sizeof buffer, "%s %d %.3f", "frame", -42, 2.5), 15);
  EXPECT_STREQ(buffer, "frame -42 2.500");
}

// Fortified, the C library refuses a %n in a format that could have been
// written at run time (bionic refuses every %n): the process aborts
// instead of storing through the argument.
TEST(Snprintf, FortifiedBuildsAbortOnAPercentNInAWritableFormat) {
#if !ZELQ_EXPECT_FORTIFIED
  GTEST_SKIP() << "this build does not optimise, so the library cannot be fortified";
#endif
  char format[] = "count%n";
  int stored = -1;
  char buffer[16];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  EXPECT_DEATH(zelq_snprintf(buffer, sizeof buffer, format, &stored), "");
#pragma GCC diagnostic pop
  EXPECT_EQ(stored, -1);
}

TEST(Printf, WritesEveryConversionInOrderAndReturnsTheCount) {
  zelq_test::OutputCapture capture;
  const int written =
      zelq_printf("%d:%s:%c:%05.1f:%x:%u|", 7, "seven", 'z', 3.25, 255u, 4000000000u);
  EXPECT_EQ(capture.flushed(), "7:seven:z:003.2:ff:4000000000|");
  EXPECT_EQ(written, 30);
}

TEST(Memset, FillsWithTheLowByteAndReturnsTheDestination) {
  unsigned char bytes[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(zelq_memset(bytes + 1, 0x1FF, 4), bytes + 1);
  const unsigned char expected[6] = {1, 0xFF, 0xFF, 0xFF, 0xFF, 6};
  EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);
  EXPECT_EQ(zelq_memset(bytes, -2, 1), bytes);
  EXPECT_EQ(bytes[0], 0xFE);
}

TEST(MemcpyAndMemset, CountZeroChangesNothingAndReturnsTheDestination) {
  char destination[4] = "abc";
  const char source[4] = "xyz";
  EXPECT_EQ(zelq_memcpy(destination, source, 0), destination);
  EXPECT_EQ(zelq_memset(destination, 'q', 0), destination);
  EXPECT_STREQ(destination, "abc");
}

TEST(Memcpy, CopiesExactlyCountBytes) {
  char destination[8] = "-------";
  EXPECT_EQ(zelq_memcpy(destination + 1, "HELLO", 5), destination + 1);
  EXPECT_STREQ(destination, "-HELLO-");
}

TEST(Strcmp, SignFollowsTheFirstDifferingUnsignedByte) {
  struct Case {
    const char *left;
    const char *right;
    int sign;
  };
  const Case cases[] = {
      {"", "", 0},       {"same", "same", 0}, {"prefix+", "prefix", 1}, {"prefix", "prefix+", -1},
      {"abd", "abc", 1}, {"ABC", "abc", -1},  {"\x80", "a", 1},         {"", "a", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.left) + " vs " + c.right);
    const int result = zelq_strcmp(c.left, c.right);
    EXPECT_EQ((result > 0) - (result < 0), c.sign);
  }
}

}  // namespace
