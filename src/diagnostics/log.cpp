// The diagnostic log: one switch and one call that writes a message to
// standard output and to the Android system log.
#include "zelq_platform.h"

#include <android/log.h>

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Only its truth value is shared, with no ordering against other data, so
// relaxed loads and stores are enough. Zero-initialised: off at load.
std::atomic<bool> runtime_log_enabled{false};

constexpr const char kTag[] = "zelq_manager_debug";
constexpr int kSevereSeverity = 2;

// Every record goes out at ERROR, whatever the message's severity.
constexpr int kPriority = ANDROID_LOG_ERROR;

// The two header texts differ on purpose: the standard-output form has a
// colon after the line number, the system-log form has none. Readers of
// these logs match both byte for byte, so neither may be "tidied".
constexpr const char kStdoutSevereHeader[] = "\n*** Severe Error Below, File: %s, Line: %d:\n";
constexpr const char kLogSevereHeader[] = "\n*** Severe Error Below, File: %s, Line: %d\n";

// Whether this thread (not the process) has a SIGPIPE pending: the
// kernel's own per-thread set, which sigpending cannot tell apart from the
// process-wide one. Read only on the rare paths below. Where /proc cannot
// be read the answer is `otherwise`: each caller says which mistake is
// the safe one.
bool thread_has_sigpipe_pending(bool otherwise) noexcept {
  char path[48];
  std::snprintf(path, sizeof path, "/proc/self/task/%ld/status", static_cast<long>(gettid()));
  const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    return otherwise;
  }
  char status[4096];
  const ssize_t length = read(descriptor, status, sizeof status - 1);
  close(descriptor);
  if (length <= 0) {
    return otherwise;
  }
  status[length] = '\0';
  const char *line = std::strstr(status, "\nSigPnd:");
  if (line == nullptr) {
    return otherwise;
  }
  const unsigned long long pending = std::strtoull(line + 8, nullptr, 16);
  return ((pending >> (SIGPIPE - 1)) & 1U) != 0;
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
// The common call pays two system calls, the block and the restore (a
// caller that blocks SIGPIPE itself pays a sigpending instead of the
// restore). The thread's own pending set is read only when a write failed
// with EPIPE, or when one is pending. With a system-log sink that hides
// its write errors (Debian's liblog reports success whatever happened),
// every call asks sigpending once more, so that its SIGPIPE is found too.
class SigpipeGuard {
 public:
  SigpipeGuard() noexcept {
    sigset_t sigpipe;
    sigemptyset(&sigpipe);
    sigaddset(&sigpipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &sigpipe, &caller_mask_);
    // Unblocked before, it cannot have been pending: it would have been
    // delivered. Only a caller that blocks it needs the extra questions.
    caller_blocks_ = sigismember(&caller_mask_, SIGPIPE) == 1;
    if (caller_blocks_) {
      sigset_t pending;
      sigemptyset(&pending);
      sigpending(&pending);
      thread_pending_before_ =
          sigismember(&pending, SIGPIPE) == 1 && thread_has_sigpipe_pending(true);
    }
  }
  ~SigpipeGuard() {
    // Unsure, one is taken: a SIGPIPE from outside lost is better than a
    // process ended by the call's own.
    if (may_have_raised() && !thread_pending_before_ && thread_has_sigpipe_pending(true)) {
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
  SigpipeGuard(const SigpipeGuard &) = delete;
  SigpipeGuard &operator=(const SigpipeGuard &) = delete;

  // Called with each write's failure; errno is what the write left.
  void note_failure(int error) noexcept { broken_pipe_ = broken_pipe_ || error == EPIPE; }

 private:
  bool may_have_raised() const noexcept {
    if (broken_pipe_) {
      return true;
    }
#if ZELQ_SYSTEM_LOG_HIDES_WRITE_ERRORS
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
#else
    return false;
#endif
  }

  sigset_t caller_mask_{};
  bool caller_blocks_ = false;
  bool thread_pending_before_ = false;
  bool broken_pipe_ = false;
};

// Runs the writes of one call: each starts with the caller's errno in
// place, so that %m formats it on both sinks, and each failure is shown
// to the guard. The caller's errno is back when the call returns: a
// diagnostic call must not change the error its caller is about to report.
class Writes {
 public:
  Writes() noexcept : caller_errno_(errno) {}
  ~Writes() { errno = caller_errno_; }
  Writes(const Writes &) = delete;
  Writes &operator=(const Writes &) = delete;

  void prepare() noexcept { errno = caller_errno_; }
  // stdio reports a failure with a negative result (EOF) and errno.
  void stdout_result(int result) noexcept {
    if (result < 0) {
      guard_.note_failure(errno);
    }
  }
  // liblog reports one with a negative errno value (the fallback sink too).
  void log_result(int result) noexcept {
    if (result < 0) {
      guard_.note_failure(-result);
    }
  }

 private:
  int caller_errno_;
  SigpipeGuard guard_;
};

// Everything after the switch: the header for severity 2, then the message
// and the newline on each sink. The stdout sink reads the arguments from a
// copy, so that the system-log sink reads them from the start: a va_list
// that one v*printf has read is indeterminate afterwards. On x86-64 it
// points to state that the read consumes; on 32-bit ARM it is a struct
// holding a pointer, passed by value, so reuse happens to work there, and
// a test on one ABI cannot vouch for the other.
//
// The format attribute lets the compiler treat `format` as the caller's
// checked printf format on its way to the v*printf calls.
__attribute__((noinline, format(printf, 4, 0))) void write_message(const char *file, int line,
                                                                   int severity, const char *format,
                                                                   va_list arguments) {
  Writes writes;
  if (severity == kSevereSeverity) {
    // %s with a null pointer is undefined; print what glibc would print.
    const char *shown = file != nullptr ? file : "(null)";
    writes.prepare();
    writes.stdout_result(std::printf(kStdoutSevereHeader, shown, line));
    writes.prepare();
    writes.log_result(__android_log_print(kPriority, kTag, kLogSevereHeader, shown, line));
  }
  va_list for_stdout;
  va_copy(for_stdout, arguments);
  writes.prepare();
  writes.stdout_result(std::vprintf(format, for_stdout));
  va_end(for_stdout);
  writes.prepare();
  writes.log_result(__android_log_vprint(kPriority, kTag, format, arguments));

  writes.prepare();
  writes.stdout_result(std::putchar('\n'));
  writes.prepare();
  writes.log_result(__android_log_print(kPriority, kTag, "\n"));
}

}  // namespace

extern "C" {

void zelq_enable_runtime_log(void) noexcept {
  runtime_log_enabled.store(true, std::memory_order_relaxed);
}

void zelq_disable_runtime_log(void) noexcept {
  runtime_log_enabled.store(false, std::memory_order_relaxed);
}

// No stack protector: this frame holds no buffer, only the va_list that
// va_start fills, and the canary would triple the switched-off call, the
// common one. write_message keeps its own.
__attribute__((no_stack_protector)) void zelq_platform_log(int always, const char *file, int line,
                                                           int severity, const char *format,
                                                           ...) noexcept {
  // The switched-off call is the common one and must stay a test, a load
  // and a return: everything else lives out of line in write_message.
  if (always == 0 && !runtime_log_enabled.load(std::memory_order_relaxed)) {
    return;
  }
  va_list arguments;
  va_start(arguments, format);
  write_message(file, line, severity, format, arguments);
  va_end(arguments);
}

}  // extern "C"
