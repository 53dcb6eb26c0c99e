#include "fake_pthread.h"
#include "next_definition.h"

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace zelq_test {

const pthread_t kPoisonThread = static_cast<pthread_t>(std::uintptr_t{0x5a5a5a50});

namespace {

std::atomic<int> refusal{0};

using CreateFunction = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);

CreateFunction real_pthread_create() {
  static const auto function = next_definition<CreateFunction>("pthread_create");
  return function;
}

}  // namespace

void refuse_thread_creation_with(int error_number) { refusal.store(error_number); }

}  // namespace zelq_test

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attributes,
                              void *(*start)(void *), void *argument) noexcept {
  const int error_number = zelq_test::refusal.load();
  if (error_number != 0) {
    *thread = zelq_test::kPoisonThread;
    return error_number;
  }
  return zelq_test::real_pthread_create()(thread, attributes, start, argument);
}

// Joining an identifier that names no thread is undefined: glibc answers
// ESRCH for 0 and crashes on most other values (the poison one among
// them); bionic answers ESRCH, or aborts in an app whose target SDK is 26
// or higher. This fake aborts for both, so a caller that joins the
// identifier of a refused creation shows.
extern "C" int pthread_join(pthread_t thread, void **result) {
  if (thread == pthread_t{} || thread == zelq_test::kPoisonThread) {
    std::fputs("pthread_join of an identifier that names no thread\n", stderr);
    std::abort();
  }
  using JoinFunction = int (*)(pthread_t, void **);
  static const auto real_join = zelq_test::next_definition<JoinFunction>("pthread_join");
  return real_join(thread, result);
}
