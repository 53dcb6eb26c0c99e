// The diagnostic log: one switch and one call that writes a message to
// standard output and to the Android system log.
#include "zelq_platform.h"

#include <android/log.h>

#include <signal.h>
#include <time.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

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
void write_severe_header(const char *file, int line) {
  // %s with a null pointer is undefined; print what glibc would print.
  const char *shown = file != nullptr ? file : "(null)";
  std::printf("\n*** Severe Error Below, File: %s, Line: %d:\n", shown, line);
  __android_log_print(kPriority, kTag, "\n*** Severe Error Below, File: %s, Line: %d\n", shown,
                      line);
}

// A write to a pipe with no reader raises SIGPIPE, whose default action
// ends the process; a log call must return whatever its sinks do. While
// the writes run, SIGPIPE is blocked for this thread only; afterwards one
// that they raised is taken off the pending set, and the mask is put back
// exactly as it was. A SIGPIPE already pending before the call (possible
// only if the caller had it blocked) is left alone.
class SigpipeHeldBack {
 public:
  SigpipeHeldBack() noexcept {
    sigemptyset(&sigpipe_);
    sigaddset(&sigpipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &sigpipe_, &caller_mask_);
    // Unblocked before, it cannot have been pending: it would have been
    // delivered. Only a caller that blocks it needs the extra question.
    already_blocked_ = sigismember(&caller_mask_, SIGPIPE) == 1;
    if (already_blocked_) {
      sigset_t pending;
      sigpending(&pending);
      was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    }
  }
  ~SigpipeHeldBack() {
    if (!was_pending_) {
      const timespec no_wait{};
      sigtimedwait(&sigpipe_, nullptr, &no_wait);
    }
    if (!already_blocked_) {
      pthread_sigmask(SIG_SETMASK, &caller_mask_, nullptr);
    }
  }
  SigpipeHeldBack(const SigpipeHeldBack &) = delete;
  SigpipeHeldBack &operator=(const SigpipeHeldBack &) = delete;

 private:
  sigset_t sigpipe_{};
  sigset_t caller_mask_{};
  bool already_blocked_ = false;
  bool was_pending_ = false;
};

// Everything after the switch: the header for severity 2, then the message
// and the newline on each sink. Each sink walks the arguments from the
// start, from a copy of its own: a va_list that one v*printf has read is
// indeterminate afterwards. On x86-64 it points to state that the read
// consumes; on 32-bit ARM it is a struct holding a pointer, passed by
// value, so reuse happens to work there, and a test on one ABI cannot
// vouch for the other.
//
// The format attribute lets the compiler treat `format` as the caller's
// checked printf format on its way to the v*printf calls.
__attribute__((noinline, format(printf, 4, 0))) void write_message(const char *file, int line,
                                                                   int severity, const char *format,
                                                                   va_list arguments) {
  const SigpipeHeldBack sigpipe_held_back;
  if (severity == kSevereSeverity) {
    write_severe_header(file, line);
  }
  va_list for_stdout;
  va_copy(for_stdout, arguments);
  std::vprintf(format, for_stdout);
  va_end(for_stdout);
  __android_log_vprint(kPriority, kTag, format, arguments);

  std::putchar('\n');
  __android_log_print(kPriority, kTag, "\n");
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
