// The C library's formatter, copy, fill and comparison under the library's
// names. Each forwards its arguments untouched, so the compiler turns the
// fixed-argument ones into plain tail calls.
#include "zelq_platform.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

extern "C" {

int zelq_printf(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int written = std::vprintf(format, arguments);
  va_end(arguments);
  return written;
}

int zelq_snprintf(char *buffer, size_t size, const char *format, ...) noexcept {
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(buffer, size, format, arguments);
  va_end(arguments);
  return length;
}

void *zelq_memcpy(void *destination, const void *source, size_t count) noexcept {
  return std::memcpy(destination, source, count);
}

void *zelq_memset(void *destination, int value, size_t count) noexcept {
  return std::memset(destination, value, count);
}

int zelq_strcmp(const char *left, const char *right) noexcept { return std::strcmp(left, right); }

}  // extern "C"
