// Counting semaphores: a heap box around one process-private POSIX semaphore.
#include "zelq_platform.h"

#include <semaphore.h>

#include <cstdlib>

// The handle type is opaque to callers; inside, it is exactly the semaphore.
struct zelq_sem {
  sem_t system_semaphore;
};

namespace {
constexpr int kProcessPrivate = 0;
}  // namespace

extern "C" {

zelq_sem *zelq_sem_create(int initial_count) noexcept {
  // sem_init takes an unsigned count; refuse negatives before they turn into
  // huge values. Counts above SEM_VALUE_MAX are refused by sem_init itself.
  if (initial_count < 0) {
    return nullptr;
  }
  // malloc, not new: nothing may throw across the C interface.
  auto *semaphore = static_cast<zelq_sem *>(std::malloc(sizeof(zelq_sem)));
  if (semaphore == nullptr) {
    return nullptr;
  }
  if (sem_init(&semaphore->system_semaphore, kProcessPrivate,
               static_cast<unsigned>(initial_count)) != 0) {
    std::free(semaphore);
    return nullptr;
  }
  return semaphore;
}

void zelq_sem_delete(zelq_sem *semaphore) noexcept {
  if (semaphore == nullptr) {
    return;
  }
  sem_destroy(&semaphore->system_semaphore);
  std::free(semaphore);
}

int zelq_sem_acquire(zelq_sem *semaphore) {
  // No EINTR loop, on purpose: a client interrupts a wait with a signal to
  // get its thread back, and a retry would swallow that.
  return sem_wait(&semaphore->system_semaphore);
}

void zelq_sem_release(zelq_sem *semaphore, int count) noexcept {
  // One post per unit, each waking at most one waiter. A post fails only
  // when the count is already at SEM_VALUE_MAX, where nobody can be
  // waiting; the loop still makes every post it was asked for, and the
  // units that do not fit are dropped.
  for (int posted = 0; posted < count; ++posted) {
    sem_post(&semaphore->system_semaphore);
  }
}

// No stack protector: the frame holds one int that the C library fills
// through a pointer of the right type, and no buffer, so there is nothing
// for a canary to guard; on 32-bit ARM it would be half the call.
__attribute__((no_stack_protector)) int zelq_sem_getvalue(zelq_sem *semaphore) noexcept {
  int value = 0;
  if (sem_getvalue(&semaphore->system_semaphore, &value) != 0) {
    return 0;
  }
  // POSIX lets a C library report waiters as a negative count; callers are
  // promised the count of units, which is then 0.
  return value < 0 ? 0 : value;
}

}  // extern "C"
