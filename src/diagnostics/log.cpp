// The diagnostic log: one switch and one call that writes a message to
// standard output and to the Android system log.
#include "zelq_platform.h"

#include "log_texts.h"

#include <android/log.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Only its truth value is shared, with no ordering against other data, so
// relaxed loads and stores are enough. Zero-initialised: off at load.
std::atomic<bool> runtime_log_enabled{false};

using zelq_log_texts::kLogSevereHeader;
using zelq_log_texts::kStdoutSevereHeader;
using zelq_log_texts::kTag;

constexpr int kSevereSeverity = 2;

// Every record goes out at ERROR, whatever the message's severity.
constexpr int kPriority = ANDROID_LOG_ERROR;

// The system calls themselves, for the status file: glibc's open, read and
// close are cancellation points, and a thread cancelled in one of them,
// with no unwinding through this code (-fno-exceptions), would leave the
// descriptor open. None of the three system calls is one.
int raw_open(const char *path) noexcept {
  return static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, O_RDONLY | O_CLOEXEC));
}
long raw_read(int descriptor, char *buffer, std::size_t size) noexcept {
  return syscall(SYS_read, descriptor, buffer, size);
}
void raw_close(int descriptor) noexcept { syscall(SYS_close, descriptor); }

// The status file of the calling thread. /proc/thread-self (Linux 3.17)
// names it in whatever pid namespace the mounted /proc belongs to; older
// kernels (Android 5 devices run 3.10) only have the path by thread id,
// which is right only where that /proc is of the caller's namespace.
int open_thread_status() noexcept {
  const int descriptor = raw_open("/proc/thread-self/status");
  if (descriptor >= 0) {
    return descriptor;
  }
  char path[48];
  std::snprintf(path, sizeof path, "/proc/self/task/%ld/status", static_cast<long>(gettid()));
  return raw_open(path);
}

// Reads the "SigPnd:" line of a status file into `pending`, however long
// the lines before it are (the "Groups:" line of a caller in hundreds of
// groups runs to kilobytes). Lines longer than `line` are not the one.
bool read_thread_pending(int descriptor, unsigned long long &pending) noexcept {
  constexpr char kField[] = "SigPnd:";
  char line[64];
  std::size_t used = 0;
  bool too_long = false;
  char chunk[512];
  for (;;) {
    const long got = raw_read(descriptor, chunk, sizeof chunk);
    if (got <= 0) {
      return false;
    }
    for (long i = 0; i < got; ++i) {
      const char c = chunk[i];
      if (c != '\n') {
        too_long = too_long || used == sizeof line - 1;
        if (!too_long) {
          line[used++] = c;
        }
        continue;
      }
      line[used] = '\0';
      if (!too_long && std::strncmp(line, kField, sizeof kField - 1) == 0) {
        pending = std::strtoull(line + sizeof kField - 1, nullptr, 16);
        return true;
      }
      used = 0;
      too_long = false;
    }
  }
}

// Whether this thread (not the process) has a SIGPIPE pending: the
// kernel's own per-thread set, which sigpending cannot tell apart from the
// process-wide one. Asked only on the rare paths below. Where it cannot be
// read (no /proc, a full descriptor table, an open refused) the answer is
// `otherwise`: each caller says which mistake is the safe one.
bool thread_has_sigpipe_pending(bool otherwise) noexcept {
  const int descriptor = open_thread_status();
  if (descriptor < 0) {
    return otherwise;
  }
  unsigned long long pending = 0;
  const bool found = read_thread_pending(descriptor, pending);
  raw_close(descriptor);
  if (!found) {
    return otherwise;
  }
  return ((pending >> (SIGPIPE - 1)) & 1U) != 0;
}

bool sigpipe_pending_anywhere() noexcept {
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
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
// EPIPE raised one on this thread. So the thread's own pending set is read
// only when the caller blocks SIGPIPE and one is pending before the call,
// and, with a system-log sink that hides its write errors (Debian's liblog
// reports success whatever happened), when one is pending after it. Where
// that set cannot be read, the guard takes the side that cannot end the
// process: it assumes none was this thread's before, and that one pending
// after a hidden write is the call's own, and takes it.
// The common call pays two system calls, the block and the restore (a
// caller that blocks SIGPIPE itself pays a sigpending instead of the
// restore); with a sink that hides its errors, one sigpending more.
class SigpipeGuard {
 public:
  SigpipeGuard() noexcept {
    sigset_t sigpipe;
    sigemptyset(&sigpipe);
    sigaddset(&sigpipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &sigpipe, &caller_mask_);
    caller_blocks_ = sigismember(&caller_mask_, SIGPIPE) == 1;
    if (caller_blocks_) {
      thread_pending_before_ = sigpipe_pending_anywhere() && thread_has_sigpipe_pending(false);
    }
  }
  SigpipeGuard(const SigpipeGuard &) = delete;
  SigpipeGuard &operator=(const SigpipeGuard &) = delete;

  // Called with each write's failure; errno is what the write left.
  void note_failure(int error) noexcept {
    if (error == EPIPE) {
      broken_pipe_ = true;
    }
  }

  // Takes the call's own SIGPIPE, if it raised one, and puts the caller's
  // mask back. May change errno.
  void finish() noexcept {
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

 private:
  bool raised_one() const noexcept {
    if (broken_pipe_) {
      return true;
    }
#if ZELQ_SYSTEM_LOG_HIDES_WRITE_ERRORS
    return sigpipe_pending_anywhere() && thread_has_sigpipe_pending(true);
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
  // The guard's last system calls come before errno is put back.
  ~Writes() {
    guard_.finish();
    errno = caller_errno_;
  }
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
