#include "output_capture.h"

#include <unistd.h>

#include <cstdlib>

namespace zelq_test {

OutputCapture::OutputCapture(std::FILE *stream) : stream_(stream), descriptor_(fileno(stream)) {
  std::fflush(stream_);
  char name[] = "/tmp/zelq_output_XXXXXX";
  capture_ = mkstemp(name);
  if (capture_ < 0) {
    std::abort();
  }
  unlink(name);
  saved_ = dup(descriptor_);
  dup2(capture_, descriptor_);
}

OutputCapture::~OutputCapture() {
  std::fflush(stream_);
  dup2(saved_, descriptor_);
  close(saved_);
  close(capture_);
}

std::string OutputCapture::written() const {
  std::string bytes;
  char chunk[4096];
  off_t offset = 0;
  ssize_t got = 0;
  while ((got = pread(capture_, chunk, sizeof chunk, offset)) > 0) {
    bytes.append(chunk, static_cast<size_t>(got));
    offset += got;
  }
  return bytes;
}

std::string OutputCapture::flushed() {
  std::fflush(stream_);
  return written();
}

}  // namespace zelq_test
