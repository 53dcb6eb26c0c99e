/*
 * Points a stdio stream at a nameless temporary file and reads the bytes back from its start,
 * leaving earlier output out.
 */
#include "output_capture.h"

#include <unistd.h>

#include <cstdlib>

namespace zelq_test {

int OutputCapture::open_capture_file() {
  char name[] = "/tmp/zelq_output_XXXXXX";
  const int file = mkstemp(name);
  if (file < 0) {
    std::abort();
  }
  unlink(name);
  return file;
}

OutputCapture::OutputCapture(std::FILE *stream) : stream_(stream), capture_(open_capture_file()) {
  // Text buffered before the capture must leave first, or it would land in the file.
  std::fflush(stream_);
  swap_ = std::make_unique<DescriptorSwap>(fileno(stream_), capture_);
}

OutputCapture::~OutputCapture() {
  // Flushed before the swap ends, so late text stays in the capture.
  std::fflush(stream_);
  swap_.reset();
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
