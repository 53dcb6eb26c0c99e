// Redirects the process's standard output into a temporary file for the
// lifetime of the object, so tests can read back the exact bytes written.
#pragma once

#include <string>

namespace zelq_test {

class StdoutCapture {
 public:
  StdoutCapture();
  ~StdoutCapture();
  StdoutCapture(const StdoutCapture &) = delete;
  StdoutCapture &operator=(const StdoutCapture &) = delete;

  // Bytes that have reached the file descriptor so far, without flushing.
  std::string written() const;
  // Flushes the stdio buffer first.
  std::string flushed();

 private:
  int saved_stdout_;
  int capture_;
};

}  // namespace zelq_test
