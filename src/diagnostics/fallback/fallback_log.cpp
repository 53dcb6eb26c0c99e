// A stand-in for the Android log library, built only where no liblog is
// found. It keeps liblog's record boundaries (one call, one record of
// priority, tag and text) and its limit on a record's text, and prints each
// record as a logcat "brief" line on standard error. Hidden, like
// everything in the library that is not a zelq_ function, so it never
// shadows a real liblog elsewhere in the process.
#include <android/log.h>

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace {

// liblog formats a record into a buffer of this size and drops what does
// not fit; so does this sink.
constexpr int kRecordBufferSize = 1024;

char priority_letter(int priority) {
  // Indexed by android_LogPriority: UNKNOWN, DEFAULT, VERBOSE ... SILENT.
  static constexpr char kLetters[] = "??VDIWEFS";
  if (priority < 0 || priority >= static_cast<int>(sizeof kLetters) - 1) {
    return '?';
  }
  return kLetters[priority];
}

// The part of a snprintf result that is in the buffer.
size_t stored_length(int length, size_t buffer_size) {
  return length < 0 ? 0 : std::min(static_cast<size_t>(length), buffer_size - 1);
}

}  // namespace

extern "C" {

int __android_log_vprint(int priority, const char *tag, const char *format, va_list arguments) {
  char prefix[96];
  const int prefix_length =
      std::snprintf(prefix, sizeof prefix, "%c/%s(%5d): ", priority_letter(priority),
                    tag != nullptr ? tag : "", static_cast<int>(getpid()));
  char text[kRecordBufferSize];
  const int text_length = std::vsnprintf(text, sizeof text, format, arguments);
  char newline[] = "\n";
  // One writev per record: a record is never split by another thread's.
  iovec parts[] = {
      {prefix, stored_length(prefix_length, sizeof prefix)},
      {text, stored_length(text_length, sizeof text)},
      {newline, 1},
  };
  // As Android's liblog did up to Android 10, a failure is reported as the
  // negative errno value.
  const ssize_t written = writev(STDERR_FILENO, parts, 3);
  return written < 0 ? -errno : static_cast<int>(written);
}

int __android_log_print(int priority, const char *tag, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int written = __android_log_vprint(priority, tag, format, arguments);
  va_end(arguments);
  return written;
}

}  // extern "C"
