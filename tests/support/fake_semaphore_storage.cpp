#include "fake_semaphore_storage.h"
#include "next_definition.h"

#include <semaphore.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" void *__libc_malloc(size_t size);  // NOLINT: glibc's own name
extern "C" void __libc_free(void *block);     // NOLINT: glibc's own name

namespace zelq_test {
namespace {

std::atomic<bool> allocations_refused{false};
std::atomic<bool> initialisation_refused{false};
std::atomic<bool> watching{false};
std::atomic<int> watched_live{0};
std::atomic<int> initialisations{0};
std::atomic<int> last_sharing{-1};

// The blocks handed out while watching, so that a free of any other block
// leaves the count alone. Fixed storage: malloc itself must not allocate.
constexpr int kWatchedSlots = 64;
std::atomic<void *> watched_blocks[kWatchedSlots];

void remember(void *block) {
  for (std::atomic<void *> &slot : watched_blocks) {
    void *empty = nullptr;
    if (slot.compare_exchange_strong(empty, block)) {
      ++watched_live;
      return;
    }
  }
}

void forget(void *block) {
  for (std::atomic<void *> &slot : watched_blocks) {
    void *expected = block;
    if (slot.compare_exchange_strong(expected, nullptr)) {
      --watched_live;
      return;
    }
  }
}

}  // namespace

void refuse_allocations(bool refuse) { allocations_refused = refuse; }
void refuse_semaphore_initialisation(bool refuse) { initialisation_refused = refuse; }

void start_watching_allocations() {
  for (std::atomic<void *> &slot : watched_blocks) {
    slot = nullptr;
  }
  watched_live = 0;
  initialisations = 0;
  last_sharing = -1;
  watching = true;
}

int watched_blocks_still_allocated() { return watched_live.load(); }
int semaphore_initialisations() { return initialisations.load(); }
int last_semaphore_sharing() { return last_sharing.load(); }

}  // namespace zelq_test

extern "C" void *malloc(size_t size) {
  if (zelq_test::allocations_refused) {
    errno = ENOMEM;
    return nullptr;
  }
  void *block = __libc_malloc(size);
  if (block != nullptr && zelq_test::watching) {
    zelq_test::remember(block);
  }
  return block;
}

extern "C" void free(void *block) {
  if (block != nullptr && zelq_test::watching) {
    zelq_test::forget(block);
  }
  __libc_free(block);
}

extern "C" int sem_init(sem_t *semaphore, int shared, unsigned value) noexcept {
  ++zelq_test::initialisations;
  zelq_test::last_sharing = shared;
  if (zelq_test::initialisation_refused) {
    errno = EINVAL;
    return -1;
  }
  using InitFunction = int (*)(sem_t *, int, unsigned);
  static const auto real_init = zelq_test::next_definition<InitFunction>("sem_init");
  return real_init(semaphore, shared, value);
}
