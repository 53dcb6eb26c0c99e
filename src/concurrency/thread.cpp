// Threads: pthread_create and pthread_join, nothing kept in between.
#include "zelq_platform.h"

#include <pthread.h>

#include <cerrno>

namespace {
// glibc and bionic never hand out 0 as a thread identifier (theirs are
// addresses of thread control blocks), so 0 can stand for "no thread".
constexpr pthread_t kNoThread = 0;
}  // namespace

extern "C" {

pthread_t zelq_thread_create(void *(*start)(void *), void *argument) noexcept {
  pthread_t thread = kNoThread;
  if (pthread_create(&thread, nullptr, start, argument) != 0) {
    // The value left in `thread` after a failure is unspecified; joining it
    // would be undefined, so hand out the identifier that names no thread.
    return kNoThread;
  }
  return thread;
}

int zelq_thread_destroy(pthread_t thread) {
  if (thread == kNoThread) {
    return ESRCH;
  }
  return pthread_join(thread, nullptr);
}

}  // extern "C"
