// What zelq_sem_create does when it cannot have its storage or the system
// refuses the semaphore: a null handle, and nothing left allocated.
#include <gtest/gtest.h>

#include "support/fake_semaphore_storage.h"
#include "zelq_platform.h"

namespace {

TEST(SemaphoreCreate, RefusedStorageOrInitialisationGivesNullAndLeavesNothingAllocated) {
  struct Case {
    const char *name;
    bool refuse_storage;
    int initialisations;
  };
  const Case cases[] = {
      {"storage cannot be had", true, 0},
      {"the system refuses the semaphore", false, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    zelq_test::start_watching_allocations();
    zelq_test::refuse_allocations(c.refuse_storage);
    zelq_test::refuse_semaphore_initialisation(!c.refuse_storage);
    zelq_sem *semaphore = zelq_sem_create(1);
    zelq_test::refuse_allocations(false);
    zelq_test::refuse_semaphore_initialisation(false);
    EXPECT_EQ(semaphore, nullptr);
    EXPECT_EQ(zelq_test::watched_blocks_still_allocated(), 0);
    EXPECT_EQ(zelq_test::semaphore_initialisations(), c.initialisations);
  }
}

TEST(SemaphoreCreate, AWorkingSemaphoreHasItsStorageAndIsProcessPrivate) {
  // The counterpart that makes the zero above mean something.
  zelq_test::start_watching_allocations();
  zelq_sem *semaphore = zelq_sem_create(1);
  ASSERT_NE(semaphore, nullptr);
  EXPECT_EQ(zelq_test::watched_blocks_still_allocated(), 1);
  // One system semaphore, shared between the threads of this process only
  // (pshared 0): a process-shared one may take a slower path, and on some
  // systems needs shared memory the storage is not.
  EXPECT_EQ(zelq_test::semaphore_initialisations(), 1);
  EXPECT_EQ(zelq_test::last_semaphore_sharing(), 0);
  zelq_sem_delete(semaphore);
  EXPECT_EQ(zelq_test::watched_blocks_still_allocated(), 0);
}

}  // namespace
