#include "fake_pthread_create.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>

namespace zelq_test {
namespace {

std::atomic<int> refusal{0};

using CreateFunction = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);

CreateFunction real_pthread_create() {
  static const auto function = reinterpret_cast<CreateFunction>(dlsym(RTLD_NEXT, "pthread_create"));
  return function;
}

}  // namespace

void refuse_thread_creation_with(int error_number) { refusal.store(error_number); }

}  // namespace zelq_test

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attributes,
                              void *(*start)(void *), void *argument) noexcept {
  const int error_number = zelq_test::refusal.load();
  if (error_number != 0) {
    return error_number;
  }
  return zelq_test::real_pthread_create()(thread, attributes, start, argument);
}
