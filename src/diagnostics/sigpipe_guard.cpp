#include "sigpipe_guard.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zelq_sigpipe {
namespace {

// The system calls themselves, for the status file: glibc's open, read and
// close are cancellation points, and a thread cancelled in one of them,
// with no unwinding through this code (-fno-exceptions), would leave the
// descriptor open. None of these system calls is one. The open never
// waits, not for a FIFO's writer (O_NONBLOCK), and no terminal becomes the
// caller's (O_NOCTTY).
int raw_open(const char *path) noexcept {
  return static_cast<int>(
      syscall(SYS_openat, AT_FDCWD, path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
}
long raw_read(int descriptor, char *buffer, std::size_t size) noexcept {
  return syscall(SYS_read, descriptor, buffer, size);
}
void raw_close(int descriptor) noexcept { syscall(SYS_close, descriptor); }

bool is_blank(char c) noexcept { return c == ' ' || c == '\t'; }

bool is_hex_digit(char c) noexcept {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') {
    return static_cast<unsigned>(c - '0');
  }
  return static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

// The pending word after "SigPnd:": blanks, then 1 to 16 hex digits, then
// nothing. False for anything else.
bool parse_pending_word(const char *text, unsigned long long &word) noexcept {
  while (is_blank(*text)) {
    ++text;
  }
  std::size_t digits = 0;
  word = 0;
  for (; is_hex_digit(*text); ++text) {
    if (++digits > 16) {
      return false;
    }
    word = (word << 4) | hex_value(*text);
  }
  return digits > 0 && *text == '\0';
}

// The thread's status file by thread id: right only where the mounted
// /proc belongs to the caller's pid namespace.
int open_status_by_thread_id() noexcept {
  // A long has at most 20 digits: the path always fits.
  char path[48];
  (void)std::snprintf(path, sizeof path, "/proc/self/task/%ld/status", static_cast<long>(gettid()));
  return raw_open(path);
}

bool sigpipe_pending_anywhere() noexcept {
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

// Whether this thread (not the process) has a SIGPIPE pending: the
// kernel's own per-thread set, which sigpending cannot tell apart from the
// process-wide one. Where it cannot be read the answer is `otherwise`:
// each caller says which mistake is the safe one.
bool thread_has_sigpipe_pending(bool otherwise) noexcept {
  switch (read_thread_status()) {
    case ThreadPending::kYes:
      return true;
    case ThreadPending::kNo:
      return false;
    case ThreadPending::kUnreadable:
      break;
  }
  return otherwise;
}

}  // namespace

bool StatusScan::feed(const char *bytes, std::size_t count) noexcept {
  for (std::size_t i = 0; i < count && !done_; ++i) {
    if (++seen_ > kByteLimit) {
      done_ = true;
      break;
    }
    if (bytes[i] == '\n') {
      end_line();
      continue;
    }
    too_long_ = too_long_ || used_ == sizeof line_ - 1;
    if (!too_long_) {
      line_[used_++] = bytes[i];
    }
  }
  return !done_;
}

// A line that does not fit is not the one: "SigPnd:" and its word fit in
// 64 bytes, and a longer line (the "Groups:" one) is skipped whole.
void StatusScan::end_line() noexcept {
  constexpr char kField[] = "SigPnd:";
  line_[used_] = '\0';
  if (!too_long_ && std::strncmp(line_, kField, sizeof kField - 1) == 0) {
    unsigned long long word = 0;
    if (parse_pending_word(line_ + sizeof kField - 1, word)) {
      answer_ = ((word >> (SIGPIPE - 1)) & 1U) != 0 ? ThreadPending::kYes : ThreadPending::kNo;
    }
    done_ = true;
  }
  used_ = 0;
  too_long_ = false;
}

ThreadPending StatusScan::answer() const noexcept { return answer_; }

// /proc/thread-self (Linux 3.17) names the thread's status in whatever
// pid namespace the mounted /proc belongs to; older kernels (Android 5
// devices run 3.10) only have the path by thread id.
ThreadPending read_thread_status() noexcept {
  int descriptor = raw_open("/proc/thread-self/status");
  if (descriptor < 0) {
    descriptor = open_status_by_thread_id();
  }
  if (descriptor < 0) {
    return ThreadPending::kUnreadable;
  }
  // Whatever stands at the path ends the read soon: a FIFO or a terminal
  // has nothing to read at once (O_NONBLOCK), a directory refuses, and a
  // device or file that never ends is read up to the scan's bound.
  StatusScan scan;
  char chunk[512];
  long got = 0;
  do {
    got = raw_read(descriptor, chunk, sizeof chunk);
  } while (got > 0 && scan.feed(chunk, static_cast<std::size_t>(got)));
  raw_close(descriptor);
  return scan.answer();
}

// A write to a pipe with no reader fails with EPIPE and raises SIGPIPE at
// the writing thread; its default action ends the process, and a log call
// must return whatever its sinks do. So SIGPIPE is blocked for this thread
// while the writes run, and afterwards exactly the one that they raised is
// taken off the pending set, before the mask is put back as it was:
// - a SIGPIPE sent to the process from outside, before or during the call,
//   is process-directed and stays (delivered once the mask is back, or
//   left pending for a caller that blocks it);
// - sigtimedwait takes a thread-directed signal before a process-directed
//   one, so the one discarded is the writes' own;
// - if one was already pending on this thread (a caller that blocks
//   SIGPIPE and raised one itself), the writes' one merged into it, and
//   nothing is discarded.
// What is known without asking /proc: a caller that did not block SIGPIPE
// had none pending (it would have been delivered); one that blocks it but
// for which sigpending shows none had none either; a write that reported
// EPIPE raised one on this thread, and one that failed otherwise raised
// none. So the thread's own pending set is read only when the caller
// blocks SIGPIPE and one is pending before the call, and, with a
// system-log sink that hides its write errors, when one is pending after
// it. Where that set cannot be read, the guard takes the side that cannot
// end the process: it assumes none was this thread's before, and that one
// pending after a hidden write is the call's own, and takes it.
// The common call pays two system calls, the block and the restore (a
// caller that blocks SIGPIPE itself pays a sigpending instead of the
// restore); with a sink that hides its errors, one sigpending more.
SigpipeGuard::SigpipeGuard(bool sink_hides_errors) noexcept
    : sink_hides_errors_(sink_hides_errors) {
  sigset_t sigpipe;
  sigemptyset(&sigpipe);
  sigaddset(&sigpipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &sigpipe, &caller_mask_);
  caller_blocks_ = sigismember(&caller_mask_, SIGPIPE) == 1;
  if (caller_blocks_) {
    thread_pending_before_ = sigpipe_pending_anywhere() && thread_has_sigpipe_pending(false);
  }
}

void SigpipeGuard::note_failure(int error) noexcept {
  if (error == EPIPE) {
    broken_pipe_ = true;
  }
}

void SigpipeGuard::finish() noexcept {
  if (!thread_pending_before_ && raised_one()) {
    sigset_t sigpipe;
    sigemptyset(&sigpipe);
    sigaddset(&sigpipe, SIGPIPE);
    const timespec no_wait{};
    sigtimedwait(&sigpipe, nullptr, &no_wait);
  }
  if (!caller_blocks_) {
    pthread_sigmask(SIG_SETMASK, &caller_mask_, nullptr);
  }
}

bool SigpipeGuard::raised_one() const noexcept {
  if (broken_pipe_) {
    return true;
  }
  return sink_hides_errors_ && sigpipe_pending_anywhere() && thread_has_sigpipe_pending(true);
}

}  // namespace zelq_sigpipe
