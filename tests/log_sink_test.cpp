// The library against the system-log sink it was really built with (liblog,
// or the fallback sink), nothing interposed: each record must come out on
// standard error with the tag, the ERROR priority and the text, and a sink
// that is a pipe with no reader must not take the caller down.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdio_ext.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <string>

#include "support/output_capture.h"
#include "zelq_platform.h"

#ifndef ZELQ_RECORD_PREFIX
#error "ZELQ_RECORD_PREFIX: the regular expression that starts one record's line"
#endif

namespace {

std::string run_with_stderr_captured(void (*call)()) {
  zelq_test::OutputCapture capture(stderr);
  call();
  return capture.flushed();
}

TEST(LogSink, WritesEachRecordWithTagPriorityAndText) {
  const std::string written = run_with_stderr_captured(
      [] { zelq_platform_log(1, "sink.c", 9, 2, "value %d of %s", 17, "seventeen"); });
  const std::string prefix = ZELQ_RECORD_PREFIX;
  const std::regex records("^" + prefix +
                           "\n\\*\\*\\* Severe Error Below, File: sink\\.c, Line: 9\n\n" + prefix +
                           "value 17 of seventeen\n" + prefix + "\n\n$");
  EXPECT_TRUE(std::regex_match(written, records)) << "standard error was:\n" << written;
}

TEST(LogSink, SwitchedOffWritesNoRecord) {
  const std::string written = run_with_stderr_captured([] {
    zelq_disable_runtime_log();
    zelq_platform_log(0, nullptr, 0, 0, "quiet");
  });
  EXPECT_EQ(written, "");
}

// Puts the write end of a pipe whose read end is closed in place of a
// standard stream's descriptor, for the object's lifetime.
class BrokenPipe {
 public:
  explicit BrokenPipe(std::FILE *stream) : stream_(stream), descriptor_(fileno(stream)) {
    std::fflush(stream_);
    int ends[2];
    if (pipe(ends) != 0) {
      std::abort();
    }
    close(ends[0]);
    saved_ = dup(descriptor_);
    dup2(ends[1], descriptor_);
    close(ends[1]);
  }
  ~BrokenPipe() {
    // What the failed writes left in the stream's buffer is dropped, not
    // flushed to the restored descriptor.
    __fpurge(stream_);
    std::clearerr(stream_);
    dup2(saved_, descriptor_);
    close(saved_);
  }
  BrokenPipe(const BrokenPipe &) = delete;
  BrokenPipe &operator=(const BrokenPipe &) = delete;

 private:
  std::FILE *stream_;
  int descriptor_;
  int saved_;
};

bool sigpipe_pending() {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

bool same_signals(const sigset_t &left, const sigset_t &right) {
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (sigismember(&left, signal_number) != sigismember(&right, signal_number)) {
      return false;
    }
  }
  return true;
}

enum class Caller { kSigpipeUnblocked, kSigpipeBlocked, kSigpipeBlockedAndPending };

// SIGPIPE's default action ends the process, so a log call that let one
// through would end this test with it. Standard output is fully buffered
// into a pipe; a message longer than its buffer is written during the call.
TEST(LogSink, ABrokenPipeOnEitherStreamIsIgnoredAndLeavesTheCallersSignalsAsTheyWere) {
  ASSERT_NE(signal(SIGPIPE, SIG_DFL), SIG_ERR);
  const std::string long_message(4 * BUFSIZ, 'p');
  struct Case {
    const char *name;
    std::FILE *stream;
    int severity;
    Caller caller;
  };
  const Case cases[] = {
      {"stdout, ordinary", stdout, 1, Caller::kSigpipeUnblocked},
      {"stdout, severe", stdout, 2, Caller::kSigpipeUnblocked},
      {"stderr, ordinary", stderr, 1, Caller::kSigpipeUnblocked},
      {"stderr, severe", stderr, 2, Caller::kSigpipeUnblocked},
      {"stdout, caller blocks SIGPIPE", stdout, 1, Caller::kSigpipeBlocked},
      {"stderr, caller blocks SIGPIPE", stderr, 2, Caller::kSigpipeBlocked},
      {"stdout, a SIGPIPE already pending", stdout, 2, Caller::kSigpipeBlockedAndPending},
      {"stderr, a SIGPIPE already pending", stderr, 1, Caller::kSigpipeBlockedAndPending},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    sigset_t sigpipe;
    sigemptyset(&sigpipe);
    sigaddset(&sigpipe, SIGPIPE);
    sigset_t original;
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &original), 0);
    if (c.caller != Caller::kSigpipeUnblocked) {
      ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &sigpipe, nullptr), 0);
    }
    if (c.caller == Caller::kSigpipeBlockedAndPending) {
      ASSERT_EQ(pthread_kill(pthread_self(), SIGPIPE), 0);
      ASSERT_TRUE(sigpipe_pending());
    }
    sigset_t before;
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &before), 0);
    {
      const BrokenPipe broken(c.stream);
      zelq_platform_log(1, "pipe.c", 3, c.severity, "%s", long_message.c_str());
    }
    sigset_t after;
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &after), 0);
    EXPECT_TRUE(same_signals(before, after)) << "the caller's signal mask changed";
    EXPECT_EQ(sigpipe_pending(), c.caller == Caller::kSigpipeBlockedAndPending);
    // Back to where the case started: the pending signal taken, the mask
    // restored.
    const timespec no_wait{};
    while (sigtimedwait(&sigpipe, nullptr, &no_wait) == SIGPIPE) {
    }
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &original, nullptr), 0);
  }
}

}  // namespace
