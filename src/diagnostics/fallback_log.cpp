// A stand-in for the Android log library, built only where no liblog is
// found. It keeps liblog's record boundaries (one call, one record of
// priority, tag and text) and prints each record as a logcat "brief" line on
// standard error. Hidden, like everything in the library that is not a zelq_
// function, so it never shadows a real liblog elsewhere in the process.
#include <android/log.h>

#include <unistd.h>

#include <cstdarg>
#include <cstdio>

namespace {

char priority_letter(int priority) {
  // Indexed by android_LogPriority: UNKNOWN, DEFAULT, VERBOSE ... SILENT.
  static constexpr char kLetters[] = "??VDIWEFS";
  if (priority < 0 || priority >= static_cast<int>(sizeof kLetters) - 1) {
    return '?';
  }
  return kLetters[priority];
}

}  // namespace

extern "C" {

int __android_log_vprint(int priority, const char *tag, const char *format, va_list arguments) {
  // One fprintf per part would let another thread's record land in between;
  // flockfile keeps the line whole.
  flockfile(stderr);
  std::fprintf(stderr, "%c/%s(%5d): ", priority_letter(priority), tag != nullptr ? tag : "",
               static_cast<int>(getpid()));
  const int written = std::vfprintf(stderr, format, arguments);
  std::fputc('\n', stderr);
  funlockfile(stderr);
  return written;
}

int __android_log_print(int priority, const char *tag, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int written = __android_log_vprint(priority, tag, format, arguments);
  va_end(arguments);
  return written;
}

}  // extern "C"
