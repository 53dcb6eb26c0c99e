// The log's SIGPIPE guard on its own, built into this program with the
// system calls it makes faked: what the status scan makes of a status
// file's bytes, and what the guard decides from each state a caller and
// its writes can leave (signal taken or left, /proc read or not, mask put
// back or not).
#include "sigpipe_guard.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/next_definition.h"

namespace {

using zelq_sigpipe::SigpipeGuard;
using zelq_sigpipe::StatusScan;
using zelq_sigpipe::ThreadPending;

// ---- The status scan ------------------------------------------------------

const char *name_of(ThreadPending answer) {
  switch (answer) {
    case ThreadPending::kYes:
      return "pending";
    case ThreadPending::kNo:
      return "not pending";
    case ThreadPending::kUnreadable:
      break;
  }
  return "unreadable";
}

std::string status_with(const std::string &before, const std::string &sigpnd_line) {
  return "Name:\tzelq\nState:\tR (running)\n" + before + "SigQ:\t0/63432\n" + sigpnd_line +
         "ShdPnd:\t0000000000001000\nSigBlk:\t0000000000001000\n";
}

ThreadPending scan_in_chunks(const std::string &bytes, std::size_t chunk) {
  StatusScan scan;
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    if (!scan.feed(bytes.data() + at, std::min(chunk, bytes.size() - at))) {
      break;
    }
  }
  return scan.answer();
}

struct ScanCase {
  const char *name;
  std::string bytes;
  ThreadPending expected;
};

// SIGPIPE is signal 13: bit 12 of the word, 0x1000.
TEST(StatusScan, ReadsTheSigPndLineAndNothingElseInAnyChunking) {
  const std::string groups(10000, '7');
  const ScanCase cases[] = {
      {"pending", status_with("", "SigPnd:\t0000000000001000\n"), ThreadPending::kYes},
      {"none pending", status_with("", "SigPnd:\t0000000000000000\n"), ThreadPending::kNo},
      {"other signals only", status_with("", "SigPnd:\tfffffffffffFEfff\n"), ThreadPending::kNo},
      {"upper-case digits", status_with("", "SigPnd:\t000000000000100A\n"), ThreadPending::kYes},
      {"after a 10 KB line",
       status_with("Groups:\t" + groups + "\n", "SigPnd:\t0000000000001000\n"),
       ThreadPending::kYes},
      {"a prefix is not the field", "XSigPnd:\t0000000000001000\n", ThreadPending::kUnreadable},
      {"no digits", status_with("", "SigPnd:\tzzzz\n"), ThreadPending::kUnreadable},
      {"nothing after the colon", status_with("", "SigPnd:\n"), ThreadPending::kUnreadable},
      {"a 0x prefix", status_with("", "SigPnd:\t0x\n"), ThreadPending::kUnreadable},
      {"junk after the digits", status_with("", "SigPnd:\t0000000000001000 x\n"),
       ThreadPending::kUnreadable},
      {"seventeen digits", status_with("", "SigPnd:\t00000000000001000\n"),
       ThreadPending::kUnreadable},
      {"a line too long to be the one",
       status_with("", "SigPnd:" + std::string(60, ' ') + "1000\n"), ThreadPending::kUnreadable},
      {"no newline at the end", "Name:\tzelq\nSigPnd:\t0000000000001000",
       ThreadPending::kUnreadable},
      {"no SigPnd line", "Name:\tzelq\nShdPnd:\t0000000000001000\n", ThreadPending::kUnreadable},
      {"empty", "", ThreadPending::kUnreadable},
      // The header's bound is 32 KiB; the SigPnd line and its newlines are
      // 26 bytes: the file ends at the bound, or one byte past it.
      {"ending at the bound", std::string(32768 - 26, 'x') + "\nSigPnd:\t0000000000001000\n",
       ThreadPending::kYes},
      {"one byte past the bound", std::string(32768 - 25, 'x') + "\nSigPnd:\t0000000000001000\n",
       ThreadPending::kUnreadable},
  };
  for (const ScanCase &row : cases) {
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{512}}) {
      EXPECT_STREQ(name_of(scan_in_chunks(row.bytes, chunk)), name_of(row.expected))
          << row.name << ", " << chunk << "-byte chunks";
    }
  }
}

// A file that never ends is read no further than the bound.
TEST(StatusScan, StopsAtTheBoundOnBytesThatNeverEnd) {
  StatusScan scan;
  const std::string endless(512, '0');
  std::size_t fed = 0;
  while (scan.feed(endless.data(), endless.size())) {
    fed += endless.size();
    ASSERT_LE(fed, 32768U) << "the scan still wants bytes past its bound";
  }
  EXPECT_STREQ(name_of(scan.answer()), "unreadable");
}

// ---- The guard, over a faked system ---------------------------------------

// What the fakes below answer and record while a row runs (active). They
// stand in front of the C library's pthread_sigmask, sigpending,
// sigtimedwait and syscall, which the guard calls; inactive, they pass
// every call on.
struct FakeSystem {
  bool active = false;
  bool caller_blocks = false;
  std::vector<bool> pending;  // what each sigpending call finds, in turn
  // The status file's bytes; empty: every status path refuses the open.
  std::string status;
  bool thread_self_refused = false;  // /proc/thread-self refused (before 3.17)
  int descriptor = 7;                // what an open that works returns

  int sigpending_calls = 0;
  int opens = 0;
  int closes = 0;
  int taken = 0;
  bool restored = false;
  std::vector<std::string> opened_paths;
  std::size_t read_at = 0;
};
FakeSystem fake;

}  // namespace

// At global scope, so that each fake is the C library's function as the
// headers declare it (on 32-bit glibc, sigtimedwait is __sigtimedwait64).
extern "C" int pthread_sigmask(int how, const sigset_t *set, sigset_t *old) {
  static const auto real =
      zelq_test::next_definition<int (*)(int, const sigset_t *, sigset_t *)>("pthread_sigmask");
  if (!fake.active) {
    return real(how, set, old);
  }
  if (how == SIG_SETMASK) {
    fake.restored = true;
  }
  if (old != nullptr) {
    sigemptyset(old);
    if (fake.caller_blocks) {
      sigaddset(old, SIGPIPE);
    }
  }
  return 0;
}

extern "C" int sigpending(sigset_t *set) {
  static const auto real = zelq_test::next_definition<int (*)(sigset_t *)>("sigpending");
  if (!fake.active) {
    return real(set);
  }
  const std::size_t call = static_cast<std::size_t>(fake.sigpending_calls++);
  sigemptyset(set);
  if (call < fake.pending.size() && fake.pending[call]) {
    sigaddset(set, SIGPIPE);
  }
  return 0;
}

extern "C" int sigtimedwait(const sigset_t *set, siginfo_t *info, const struct timespec *timeout) {
  static const auto real =
      zelq_test::next_definition<int (*)(const sigset_t *, siginfo_t *, const struct timespec *)>(
          "sigtimedwait");
  if (!fake.active) {
    return real(set, info, timeout);
  }
  ++fake.taken;
  return SIGPIPE;
}

namespace {

long fake_status_call(long number, va_list arguments) {
  if (number == SYS_openat) {
    va_arg(arguments, long);
    const std::string path = va_arg(arguments, const char *);
    fake.opened_paths.push_back(path);
    const bool refused =
        fake.status.empty() || (fake.thread_self_refused && path == "/proc/thread-self/status");
    if (refused) {
      errno = ENOENT;
      return -1;
    }
    ++fake.opens;
    fake.read_at = 0;
    return fake.descriptor;
  }
  if (number == SYS_read) {
    va_arg(arguments, long);
    char *buffer = va_arg(arguments, char *);
    const std::size_t size = va_arg(arguments, std::size_t);
    const std::size_t count = std::min(size, fake.status.size() - fake.read_at);
    std::memcpy(buffer, fake.status.data() + fake.read_at, count);
    fake.read_at += count;
    return static_cast<long>(count);
  }
  if (number == SYS_close) {
    EXPECT_EQ(va_arg(arguments, long), fake.descriptor) << "closed a descriptor it did not open";
    ++fake.closes;
    return 0;
  }
  ADD_FAILURE() << "the guard made system call " << number;
  return -1;
}

}  // namespace

extern "C" long syscall(long number, ...) {
  va_list arguments;
  va_start(arguments, number);
  long result = 0;
  if (fake.active) {
    result = fake_status_call(number, arguments);
  } else {
    static const auto real = zelq_test::next_definition<long (*)(long, ...)>("syscall");
    long a[6];
    for (long &argument : a) {
      argument = va_arg(arguments, long);
    }
    result = real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
  }
  va_end(arguments);
  return result;
}

namespace {

const std::string kPendingStatus = status_with("", "SigPnd:\t0000000000001000\n");
const std::string kNoneStatus = status_with("", "SigPnd:\t0000000000000000\n");
const std::string kUnreadableStatus;  // every status path refuses the open

struct GuardCase {
  const char *name;
  bool caller_blocks;
  std::vector<bool> pending;  // sigpending's answers, in turn
  std::string status;
  std::vector<int> failures;  // each write's errno, for the writes that failed
  bool sink_hides_errors;
  // What the guard must do.
  bool takes;
  int opens;
};

struct GuardOutcome {
  bool takes;
  int opens;
  bool restored;
};

GuardOutcome run_guard(const GuardCase &row) {
  fake = FakeSystem{};
  fake.caller_blocks = row.caller_blocks;
  fake.pending = row.pending;
  fake.status = row.status;
  fake.active = true;
  {
    SigpipeGuard guard(row.sink_hides_errors);
    for (const int error : row.failures) {
      guard.note_failure(error);
    }
    guard.finish();
  }
  fake.active = false;
  EXPECT_EQ(fake.closes, fake.opens) << row.name << ": a status descriptor left open";
  EXPECT_LE(fake.taken, 1) << row.name;
  return {fake.taken == 1, fake.opens, fake.restored};
}

// The rows follow the cases the guard tells apart. "Outside" is a SIGPIPE
// sent to the process, which stays; "own" is one this thread had pending
// already, which the writes' one merges into.
TEST(SigpipeGuard, TakesExactlyTheWritesOwnSigpipeInEveryState) {
  const GuardCase cases[] = {
      {"writes that worked", false, {}, kNoneStatus, {}, false, false, 0},
      {"a broken pipe", false, {}, kNoneStatus, {EPIPE}, false, true, 0},
      {"a closed stream (EBADF) raises none", false, {}, kNoneStatus, {EBADF}, false, false, 0},
      {"hidden errors, none pending after", false, {false}, kNoneStatus, {}, true, false, 0},
      {"hidden errors, the thread's own pending after",
       false,
       {true},
       kPendingStatus,
       {},
       true,
       true,
       1},
      {"hidden errors, an outside one pending after",
       false,
       {true},
       kNoneStatus,
       {},
       true,
       false,
       1},
      {"hidden errors, pending after, status unreadable",
       false,
       {true},
       kUnreadableStatus,
       {},
       true,
       true,
       0},
      {"caller blocks, none pending, a broken pipe",
       true,
       {false},
       kNoneStatus,
       {EPIPE},
       false,
       true,
       0},
      {"caller blocks, its own pending, a broken pipe",
       true,
       {true},
       kPendingStatus,
       {EPIPE},
       false,
       false,
       1},
      {"caller blocks, an outside one pending, a broken pipe",
       true,
       {true},
       kNoneStatus,
       {EPIPE},
       false,
       true,
       1},
      {"caller blocks, one pending, status unreadable, a broken pipe",
       true,
       {true},
       kUnreadableStatus,
       {EPIPE},
       false,
       true,
       0},
      {"caller blocks, an outside one pending, a closed stream",
       true,
       {true},
       kNoneStatus,
       {EBADF},
       false,
       false,
       1},
      {"caller blocks, its own pending, hidden errors",
       true,
       {true, true},
       kPendingStatus,
       {},
       true,
       false,
       1},
      {"caller blocks, an outside one pending, hidden errors",
       true,
       {true, true},
       kNoneStatus,
       {},
       true,
       false,
       2},
  };
  for (const GuardCase &row : cases) {
    const GuardOutcome outcome = run_guard(row);
    EXPECT_EQ(outcome.takes, row.takes) << row.name << ": signal taken";
    EXPECT_EQ(outcome.opens, row.opens) << row.name << ": status files opened";
    EXPECT_EQ(outcome.restored, !row.caller_blocks) << row.name << ": mask put back";
  }
}

// Kernels before 3.17 have no /proc/thread-self: the path by thread id is
// read instead, and its answer counts as much.
TEST(SigpipeGuard, ReadsTheStatusByThreadIdWhereThreadSelfIsMissing) {
  fake = FakeSystem{};
  fake.caller_blocks = true;
  fake.pending = {true};
  fake.status = kPendingStatus;
  fake.thread_self_refused = true;
  fake.active = true;
  {
    SigpipeGuard guard(false);
    guard.note_failure(EPIPE);
    guard.finish();
  }
  fake.active = false;
  const std::string by_id = "/proc/self/task/" + std::to_string(gettid()) + "/status";
  EXPECT_EQ(fake.opened_paths, (std::vector<std::string>{"/proc/thread-self/status", by_id}));
  EXPECT_EQ(fake.taken, 0) << "the thread's own SIGPIPE, read by id, was taken";
  EXPECT_EQ(fake.closes, 1);
}

// A caller with standard input closed gets the status file as descriptor
// 0, which is a descriptor like any other: read and closed.
TEST(SigpipeGuard, ReadsAStatusFileOpenedAsDescriptorZero) {
  fake = FakeSystem{};
  fake.caller_blocks = true;
  fake.pending = {true};
  fake.status = kPendingStatus;
  fake.descriptor = 0;
  fake.active = true;
  {
    SigpipeGuard guard(false);
    guard.note_failure(EPIPE);
    guard.finish();
  }
  fake.active = false;
  EXPECT_EQ(fake.opened_paths.size(), 1U) << "descriptor 0 taken for a failed open";
  EXPECT_EQ(fake.taken, 0) << "the thread's own SIGPIPE, read from descriptor 0, was taken";
  EXPECT_EQ(fake.closes, 1);
}

}  // namespace
