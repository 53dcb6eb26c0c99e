// What the SIGPIPE guard costs a written log call, counted: the signal
// calls that reach the C library during one real call (the fakes below
// count them and pass each on), against the header's table of them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "support/descriptor_swap.h"
#include "support/next_definition.h"
#include "zelq_platform.h"

#ifndef ZELQ_SINK_HIDES_WRITE_ERRORS
#error "ZELQ_SINK_HIDES_WRITE_ERRORS: 1 where the system-log sink reports success on failure"
#endif

namespace {

struct Counts {
  int sigmask = 0;
  int sigpending = 0;
  int sigtimedwait = 0;
  int tgsigqueueinfo = 0;
};
bool counting = false;
Counts counted;

}  // namespace

extern "C" int pthread_sigmask(int how, const sigset_t *set, sigset_t *old) {
  static const auto real =
      zelq_test::next_definition<int (*)(int, const sigset_t *, sigset_t *)>("pthread_sigmask");
  counted.sigmask += counting ? 1 : 0;
  return real(how, set, old);
}

extern "C" int sigpending(sigset_t *set) {
  static const auto real = zelq_test::next_definition<int (*)(sigset_t *)>("sigpending");
  counted.sigpending += counting ? 1 : 0;
  return real(set);
}

extern "C" long syscall(long number, ...) {
  static const auto real = zelq_test::next_definition<long (*)(long, ...)>("syscall");
  va_list arguments;
  va_start(arguments, number);
  long a[6];
  for (long &argument : a) {
    argument = va_arg(arguments, long);
  }
  va_end(arguments);
  // Debian's liblog makes raw calls of its own (gettid); the guard's are
  // these.
  counted.sigtimedwait += counting && number == SYS_rt_sigtimedwait ? 1 : 0;
  counted.tgsigqueueinfo += counting && number == SYS_rt_tgsigqueueinfo ? 1 : 0;
  return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

namespace {

constexpr int kHides = ZELQ_SINK_HIDES_WRITE_ERRORS;

Counts count_one_call() {
  counted = Counts{};
  counting = true;
  zelq_platform_log(1, "file.c", 1, 1, "counted %d", 1);
  counting = false;
  return counted;
}

void expect_counts(const char *name, const Counts &got, const Counts &stated) {
  EXPECT_EQ(got.sigmask, stated.sigmask) << name << ": pthread_sigmask calls";
  EXPECT_EQ(got.sigpending, stated.sigpending) << name << ": sigpending calls";
  EXPECT_EQ(got.sigtimedwait, stated.sigtimedwait) << name << ": rt_sigtimedwait calls";
  EXPECT_EQ(got.tgsigqueueinfo, stated.tgsigqueueinfo) << name << ": rt_tgsigqueueinfo calls";
}

// Unbuffered, so that each write of the call reaches the descriptor.
class QuietUnbufferedOutput {
 public:
  explicit QuietUnbufferedOutput(int target)
      : out_(STDOUT_FILENO, target), err_(STDERR_FILENO, target) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
  }

 private:
  zelq_test::DescriptorSwap out_;
  zelq_test::DescriptorSwap err_;
};

// The header's table of the guard's system calls, for the common cases:
// sinks that work, a caller that blocks SIGPIPE, and a broken pipe whose
// SIGPIPE is taken. The counts are judged once the streams are back, where
// a failure can be printed. (Every other row: tests/sigpipe_guard_test.cpp.)
TEST(LogGuardCost, TheWrittenCallMakesTheSystemCallsTheHeaderStates) {
  std::fflush(nullptr);
  const int null_device = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(null_device, 0);
  Counts working;
  Counts blocking;
  {
    QuietUnbufferedOutput quiet(null_device);
    working = count_one_call();
    sigset_t sigpipe;
    sigemptyset(&sigpipe);
    sigaddset(&sigpipe, SIGPIPE);
    sigset_t caller_mask;
    pthread_sigmask(SIG_BLOCK, &sigpipe, &caller_mask);
    blocking = count_one_call();
    pthread_sigmask(SIG_SETMASK, &caller_mask, nullptr);
  }
  close(null_device);

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  Counts broken;
  {
    QuietUnbufferedOutput to_broken_pipe(ends[1]);
    broken = count_one_call();
  }
  close(ends[1]);

  expect_counts("sinks that work", working, {2, kHides, 0, 0});
  expect_counts("a caller that blocks SIGPIPE", blocking, {1, 1 + kHides, 0, 0});
  expect_counts("both streams a broken pipe", broken, {2, 0, 1, 0});
}

}  // namespace
