/*
 * Puts a nameless temporary file behind descriptor 1 and keeps a duplicate of the old one, which
 * the destructor puts back after a last flush.
 */
#include "stdout_capture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace zelq_test {

StdoutCapture::StdoutCapture() {
  std::fflush(stdout);
  char name[] = "/tmp/zelq_stdout_XXXXXX";
  capture_ = mkstemp(name);
  if (capture_ < 0) {
    std::abort();
  }
  unlink(name);
  saved_stdout_ = dup(STDOUT_FILENO);
  dup2(capture_, STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture() {
  std::fflush(stdout);
  dup2(saved_stdout_, STDOUT_FILENO);
  close(saved_stdout_);
  close(capture_);
}

std::string StdoutCapture::written() const {
  std::string bytes;
  char chunk[4096];
  off_t offset = 0;
  ssize_t got = 0;
  // pread leaves alone the file offset that descriptor 1 shares through dup2, so reading never
  // moves the next write.
  while ((got = pread(capture_, chunk, sizeof chunk, offset)) > 0) {
    bytes.append(chunk, static_cast<size_t>(got));
    offset += got;
  }
  return bytes;
}

std::string StdoutCapture::flushed() {
  std::fflush(stdout);
  return written();
}

}  // namespace zelq_test
