// Counting semaphores: blocking, multi-unit release, the maximum, refused
// creation and interrupted waits (many threads at once: stress_test.cpp).
#include <gtest/gtest.h>

#include <pthread.h>
#include <semaphore.h>
#include <signal.h>

#include <atomic>
#include <climits>
#include <thread>
#include <vector>

#include "support/deadline.h"
#include "support/interrupting_signal.h"
#include "zelq_platform.h"

namespace {

using zelq_test::BackgroundCall;

// Deletes at scope exit, so that a failing assertion leaks nothing.
struct SemaphoreOwner {
  explicit SemaphoreOwner(int count) : handle(zelq_sem_create(count)) {}
  ~SemaphoreOwner() { zelq_sem_delete(handle); }
  zelq_sem *handle;
};

// A new semaphore gives its initial count at once; the next acquire
// blocks until another thread releases, then takes that unit.
TEST(SemaphoreAcquire, TheInitialCountIsTakenAtOnceAndTheNextBlocksUntilARelease) {
  for (const int initial : {0, 3}) {
    SCOPED_TRACE(initial);
    SemaphoreOwner semaphore(initial);
    ASSERT_NE(semaphore.handle, nullptr);
    EXPECT_EQ(zelq_sem_getvalue(semaphore.handle), initial);
    int taken = 0;
    {
      BackgroundCall units("the initial units' acquires", [&] {
        for (int unit = 0; unit < initial; ++unit) {
          taken += zelq_sem_acquire(semaphore.handle) == 0;
        }
      });
      ASSERT_TRUE(units.returned_in_time());
    }
    EXPECT_EQ(taken, initial);
    int result = -2;
    BackgroundCall next("the acquire past the initial count",
                        [&] { result = zelq_sem_acquire(semaphore.handle); });
    EXPECT_TRUE(next.still_blocked());
    zelq_sem_release(semaphore.handle, 1);
    ASSERT_TRUE(next.returned_in_time());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(zelq_sem_getvalue(semaphore.handle), 0);
  }
}

TEST(SemaphoreRelease, PostsExactlyCountUnitsAndNothingForZeroOrLess) {
  struct Case {
    int count;
    int value_after;
  };
  const Case cases[] = {{5, 5}, {1, 1}, {1000, 1000}, {0, 0}, {-1, 0}, {-1000, 0}, {INT_MIN, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.count);
    SemaphoreOwner semaphore(0);
    zelq_sem_release(semaphore.handle, c.count);
    EXPECT_EQ(zelq_sem_getvalue(semaphore.handle), c.value_after);
  }
}

TEST(SemaphoreRelease, FiveWithTwoWaitersWakesBothAndSettlesAtThree) {
  SemaphoreOwner semaphore(0);
  std::atomic<int> woken{0};
  {
    BackgroundCall first("the first waiter",
                         [&] { woken += zelq_sem_acquire(semaphore.handle) == 0; });
    BackgroundCall second("the second waiter",
                          [&] { woken += zelq_sem_acquire(semaphore.handle) == 0; });
    EXPECT_TRUE(first.still_blocked());
    EXPECT_TRUE(second.still_blocked());
    zelq_sem_release(semaphore.handle, 5);
    EXPECT_TRUE(first.returned_in_time());
    EXPECT_TRUE(second.returned_in_time());
  }
  EXPECT_EQ(woken.load(), 2);
  EXPECT_EQ(zelq_sem_getvalue(semaphore.handle), 3);
}

TEST(SemaphoreRelease, PastTheSystemMaximumReturnsAndStopsAtTheMaximum) {
  SemaphoreOwner semaphore(SEM_VALUE_MAX - 2);
  ASSERT_NE(semaphore.handle, nullptr);
  zelq_sem_release(semaphore.handle, 5);
  EXPECT_EQ(zelq_sem_getvalue(semaphore.handle), SEM_VALUE_MAX);
  zelq_sem_release(semaphore.handle, 1000);
  EXPECT_EQ(zelq_sem_getvalue(semaphore.handle), SEM_VALUE_MAX);
  EXPECT_EQ(zelq_sem_acquire(semaphore.handle), 0);
  EXPECT_EQ(zelq_sem_getvalue(semaphore.handle), SEM_VALUE_MAX - 1);
}

TEST(SemaphoreCreate, RefusesCountsOutsideZeroToTheMaximumWithANullHandle) {
  // SEM_VALUE_MAX is the C library's: INT_MAX on glibc, where no int lies
  // above it. A count above it is refused by sem_init, as on bionic (whose
  // maximum is 0x3fffffff): semaphore_storage_test's refused row.
  struct Case {
    int count;
    bool accepted;
  };
  const Case cases[] = {
      {INT_MIN, false}, {-1, false}, {0, true}, {1, true}, {SEM_VALUE_MAX, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.count);
    zelq_sem *handle = zelq_sem_create(c.count);
    EXPECT_EQ(handle != nullptr, c.accepted);
    if (handle != nullptr) {
      EXPECT_EQ(zelq_sem_getvalue(handle), c.count);
    }
    zelq_sem_delete(handle);  // NULL from a refused creation is safe to give back
  }
}

TEST(SemaphoreAcquire, InterruptedBySignalReturnsMinusOneAndTakesNoUnit) {
  ASSERT_TRUE(zelq_test::install_interrupting_handler(SIGUSR1));
  SemaphoreOwner semaphore(0);
  std::atomic<bool> waiting{false};
  int result = 0;
  int error_number = 0;
  {
    BackgroundCall waiter("the signalled acquire", [&] {
      waiting = true;
      result = zelq_sem_acquire(semaphore.handle);
      error_number = errno;
    });
    while (!waiting) {
      std::this_thread::yield();
    }
    // Keep signalling until the wait gives up: the first signal may arrive
    // before the thread has gone to sleep. A wait that retries after EINTR
    // never gives up, and the deadline ends the test.
    const auto give_up = std::chrono::steady_clock::now() + zelq_test::call_deadline();
    while (!waiter.returned_within(std::chrono::milliseconds(20)) &&
           std::chrono::steady_clock::now() < give_up) {
      pthread_kill(waiter.native_handle(), SIGUSR1);
    }
  }
  EXPECT_EQ(result, -1);
  EXPECT_EQ(error_number, EINTR);
  zelq_sem_release(semaphore.handle, 1);
  EXPECT_EQ(zelq_sem_getvalue(semaphore.handle), 1);
}

}  // namespace
