// The formatting, memory and string wrappers behave as the C library does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/output_capture.h"
#include "zelq_platform.h"

namespace {

// A buffer of '#' shows what was stored and where the writing stopped.
TEST(Snprintf, StoresWhatFitsTerminatesAndReturnsTheFullLength) {
  struct Case {
    const char *name;
    size_t size;
    int (*format)(char *buffer, size_t size);
    int length;
    const char *stored;  // null: the buffer untouched
  };
  const auto twenty = [](char *buffer, size_t size) {
    return zelq_snprintf(buffer, size, "%s%s", "abcdefghij", "klmnopqrst");
  };
  const Case cases[] = {
      {"cut to 8", 8, twenty, 20, "abcdefg"},
      {"size 1", 1, twenty, 20, ""},
      {"one byte short", 20, twenty, 20, "abcdefghijklmnopqrs"},
      {"exactly enough", 21, twenty, 20, "abcdefghijklmnopqrst"},
      {"room to spare", 64, twenty, 20, "abcdefghijklmnopqrst"},
      {"size 0", 0,
       [](char *buffer, size_t) { return zelq_snprintf(buffer, 0, "%d-%d", 12345, 678); }, 9,
       nullptr},
      {"size 0, no buffer", 0,
       [](char *, size_t) { return zelq_snprintf(nullptr, 0, "%s", "counted"); }, 7, nullptr},
      {"a string, an integer and a fixed-point number", 64,
       [](char *buffer, size_t size) {
         return zelq_snprintf(buffer, size, "%s %d %.3f", "frame", -42, 2.5);
       },
       15, "frame -42 2.500"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    char buffer[65];
    std::memset(buffer, '#', sizeof buffer);
    buffer[64] = '\0';
    EXPECT_EQ(c.format(buffer, c.size), c.length);
    if (c.stored == nullptr) {
      EXPECT_EQ(std::string(buffer), std::string(64, '#'));
      continue;
    }
    EXPECT_STREQ(buffer, c.stored);
    if (c.size < 64) {
      EXPECT_EQ(buffer[c.size], '#') << "wrote past the stated size";
    }
  }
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
  // In the child: a call that returns (having stored or not) exits with 0,
  // which is not the abort asked for; so does a death of any other kind.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  EXPECT_EXIT(
      {
        zelq_snprintf(buffer, sizeof buffer, format, &stored);
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGABRT), "%n in writable segment detected");
#pragma GCC diagnostic pop
}

TEST(Printf, WritesEveryConversionInOrderAndReturnsTheCount) {
  zelq_test::OutputCapture capture;
  const int written =
      zelq_printf("%d:%s:%c:%05.1f:%x:%u|", 7, "seven", 'z', 3.25, 255u, 4000000000u);
  EXPECT_EQ(capture.flushed(), "7:seven:z:003.2:ff:4000000000|");
  EXPECT_EQ(written, 30);
}

// In a child whose standard output is an unbuffered pipe with no reader
// (SIGPIPE ignored): a write that fails sets stdout's error flag, which
// stays until the caller clears it; each step's answer is one bit of the
// child's exit status.
TEST(Printf, AFailedWriteLeavesStdoutsErrorFlagUntilTheCallerClearsIt) {
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGPIPE, SIG_IGN);
    int broken[2];
    if (pipe(broken) != 0) {
      _exit(64);
    }
    close(broken[0]);
    dup2(broken[1], STDOUT_FILENO);
    close(broken[1]);
    // The log's records on standard error go nowhere.
    const int null_device = open("/dev/null", O_WRONLY);
    dup2(null_device, STDERR_FILENO);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    int answers = 0;
    answers |= zelq_printf("lost\n") < 0 ? 1 : 0;
    answers |= std::ferror(stdout) != 0 ? 2 : 0;
    zelq_disable_runtime_log();
    zelq_platform_log(0, "text_test.cpp", 1, 1, "not written: switched off");
    answers |= std::ferror(stdout) != 0 ? 4 : 0;
    std::clearerr(stdout);
    answers |= std::ferror(stdout) == 0 ? 8 : 0;
    zelq_platform_log(1, "text_test.cpp", 2, 1, "lost too");
    answers |= std::ferror(stdout) != 0 ? 16 : 0;
    _exit(answers);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status) & 1, 1) << "zelq_printf returns -1";
  EXPECT_EQ(WEXITSTATUS(status) & 2, 2) << "its failed write sets the flag";
  EXPECT_EQ(WEXITSTATUS(status) & 4, 4) << "a call that writes nothing leaves it set";
  EXPECT_EQ(WEXITSTATUS(status) & 8, 8) << "clearerr clears it";
  EXPECT_EQ(WEXITSTATUS(status) & 16, 16) << "the log call's failed write sets it again";
}

// Each call on "abcdefgh": the bytes afterwards, and the destination
// returned as its offset into the buffer.
TEST(MemcpyAndMemset, WriteExactlyCountBytesAndReturnTheDestination) {
  struct Case {
    const char *name;
    void *(*call)(char *bytes);
    const char *after;
    int returned;
  };
  const Case cases[] = {
      {"memcpy of 5", [](char *bytes) { return zelq_memcpy(bytes + 1, "HELLO", 5); }, "aHELLOgh",
       1},
      {"memcpy of 0", [](char *bytes) { return zelq_memcpy(bytes + 2, "xyz", 0); }, "abcdefgh", 2},
      {"memset with the low byte of 0x17A",
       [](char *bytes) { return zelq_memset(bytes + 1, 0x17A, 4); }, "azzzzfgh", 1},
      {"memset with -2", [](char *bytes) { return zelq_memset(bytes, -2, 1); },
       "\xfe"
       "bcdefgh",
       0},
      {"memset of 0", [](char *bytes) { return zelq_memset(bytes + 3, 'q', 0); }, "abcdefgh", 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    char bytes[9] = "abcdefgh";
    EXPECT_EQ(c.call(bytes), bytes + c.returned);
    EXPECT_STREQ(bytes, c.after);
  }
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
