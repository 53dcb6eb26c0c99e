// The diagnostic log: one switch and one call that writes a message to
// standard output and to the Android system log.
#include "zelq_platform.h"

#include "log_texts.h"
#include "sigpipe_guard.h"

#include <android/log.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace {

// Only its truth value is shared, with no ordering against other data, so
// relaxed loads and stores are enough. Zero-initialised: off at load.
std::atomic<bool> runtime_log_enabled{false};
// The header's "signal handler: yes" for the switch rests on this.
static_assert(std::atomic<bool>::is_always_lock_free, "the switch must be lock-free");

using zelq_log_texts::kLogSevereHeader;
using zelq_log_texts::kStdoutSevereHeader;
using zelq_log_texts::kTag;

constexpr int kSevereSeverity = 2;

// Every record goes out at ERROR, whatever the message's severity.
constexpr int kPriority = ANDROID_LOG_ERROR;

// Whether the system log may report success for a write that failed.
// Android's liblog reports failures up to Android 10; from Android 11 on
// its calls return 1 (or -EPERM for a record that is not loggable),
// whatever the write did, and a library built for API 21 runs on both.
// Off Android the build says which sink answers (cmake/log_sink.cmake).
#if defined(__ANDROID__)
constexpr bool kSystemLogHidesWriteErrors = true;
#else
#ifndef ZELQ_SYSTEM_LOG_HIDES_WRITE_ERRORS
#define ZELQ_SYSTEM_LOG_HIDES_WRITE_ERRORS 0
#endif
constexpr bool kSystemLogHidesWriteErrors = ZELQ_SYSTEM_LOG_HIDES_WRITE_ERRORS != 0;
#endif

// Runs the writes of one call: each starts with the caller's errno in
// place, so that %m formats it on both sinks, and each failure is shown
// to the guard. The caller's errno is back when the call returns: a
// diagnostic call must not change the error its caller is about to report.
class Writes {
 public:
  Writes() noexcept : caller_errno_(errno), guard_(kSystemLogHidesWriteErrors) {}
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
  // A log library that reports a failure (Android's up to Android 10, the
  // fallback sink) gives its negative errno value.
  void log_result(int result) noexcept {
    if (result < 0) {
      guard_.note_failure(-result);
    }
  }

 private:
  int caller_errno_;
  zelq_sigpipe::SigpipeGuard guard_;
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
  // The switched-off call is the common one and must stay short: on 32-bit
  // ARM a test, a load and a return; AArch64 and x86-64 save the variadic
  // registers before them (benchmarks/instructions/ holds the counts).
  // Everything else lives out of line in write_message.
  if (always == 0 && !runtime_log_enabled.load(std::memory_order_relaxed)) {
    return;
  }
  va_list arguments;
  va_start(arguments, format);
  write_message(file, line, severity, format, arguments);
  va_end(arguments);
}

}  // extern "C"
