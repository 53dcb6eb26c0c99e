// Redirects standard output (or standard error) into a temporary file for
// the lifetime of the object, so tests can read back the exact bytes.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "descriptor_swap.h"

namespace zelq_test {

class OutputCapture {
 public:
  // `stream` is stdout or stderr.
  explicit OutputCapture(std::FILE *stream = stdout);
  ~OutputCapture();
  OutputCapture(const OutputCapture &) = delete;
  OutputCapture &operator=(const OutputCapture &) = delete;

  // Bytes that have reached the file descriptor so far, without flushing.
  std::string written() const;
  // Flushes the stream's buffer first.
  std::string flushed();

 private:
  // Made in the constructor's body, once the stream is flushed and the
  // file is open.
  static int open_capture_file();

  std::FILE *stream_;
  int capture_;
  std::unique_ptr<DescriptorSwap> swap_;
};

}  // namespace zelq_test
