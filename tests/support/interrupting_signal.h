// A signal whose only effect is to interrupt a blocking call in the thread
// it is sent to.
#pragma once

#include <signal.h>

namespace zelq_test {

inline void handle_and_do_nothing(int) {}

// Installs a handler that does nothing, without SA_RESTART: with it (or
// with signal(), which sets it) the kernel restarts an interrupted wait and
// the interruption is never seen. True when installed.
inline bool install_interrupting_handler(int signal_number) {
  struct sigaction action {};
  action.sa_handler = handle_and_do_nothing;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  return sigaction(signal_number, &action, nullptr) == 0;
}

}  // namespace zelq_test
