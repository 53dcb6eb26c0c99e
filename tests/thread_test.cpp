// Threads: the argument passes through, destroy joins (never cancels), and
// a refused creation hands out a handle that destroy answers safely.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "support/deadline.h"
#include "support/fake_pthread.h"
#include "zelq_platform.h"

namespace {

using zelq_test::BackgroundCall;

// The routine's last act is the release, so once it has been taken the
// thread has nothing left to do but return: destroy joins it at once, and
// its result is discarded.
TEST(Thread, TheArgumentReachesTheRoutineAndDestroyOfAFinishedThreadReturnsZero) {
  struct Seen {
    void *argument = nullptr;
    zelq_sem *finished = zelq_sem_create(0);
  } seen;
  const pthread_t thread = zelq_thread_create(
      [](void *argument) -> void * {
        auto *seen_here = static_cast<Seen *>(argument);
        seen_here->argument = argument;
        zelq_sem_release(seen_here->finished, 1);
        return reinterpret_cast<void *>(std::uintptr_t{0xdead});
      },
      &seen);
  ASSERT_NE(thread, pthread_t{});
  ASSERT_EQ(zelq_sem_acquire(seen.finished), 0);
  int status = -1;
  {
    BackgroundCall destroy("zelq_thread_destroy of a finished thread",
                           [&] { status = zelq_thread_destroy(thread); });
    ASSERT_TRUE(destroy.returned_in_time());
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(seen.argument, &seen);
  zelq_sem_delete(seen.finished);
}

TEST(Thread, DestroyBlocksUntilTheHeldRoutineIsLetGo) {
  zelq_sem *let_go = zelq_sem_create(0);
  std::atomic<bool> returned{false};
  struct Held {
    zelq_sem *let_go;
    std::atomic<bool> *returned;
  } held{let_go, &returned};
  const pthread_t thread = zelq_thread_create(
      [](void *argument) -> void * {
        auto *h = static_cast<Held *>(argument);
        zelq_sem_acquire(h->let_go);
        h->returned->store(true);
        return nullptr;
      },
      &held);
  int status = -1;
  {
    BackgroundCall destroy("zelq_thread_destroy of the released thread",
                           [&] { status = zelq_thread_destroy(thread); });
    EXPECT_TRUE(destroy.still_blocked());
    EXPECT_FALSE(returned.load());  // joining did not stop it
    zelq_sem_release(let_go, 1);
    ASSERT_TRUE(destroy.returned_in_time());
  }
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(returned.load());
  zelq_sem_delete(let_go);
}

TEST(Thread, RefusedCreationGivesHandleZeroThatDestroyAnswersWithEsrch) {
  zelq_test::refuse_thread_creation_with(EAGAIN);
  std::atomic<bool> ran{false};
  const pthread_t refused = zelq_thread_create(
      [](void *flag) -> void * {
        static_cast<std::atomic<bool> *>(flag)->store(true);
        return nullptr;
      },
      &ran);
  zelq_test::refuse_thread_creation_with(0);
  EXPECT_EQ(refused, pthread_t{}) << "not the identifier the refused call left behind";
  EXPECT_EQ(zelq_thread_destroy(refused), ESRCH);
  EXPECT_FALSE(ran.load());
}

TEST(Thread, DestroyOfTheCallersOwnHandleReportsDeadlockWithoutHanging) {
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer's join interceptor records the failed self-join as a
  // join and trips its own consistency check; the plain builds cover this.
  GTEST_SKIP() << "self-join is not supported under ThreadSanitizer";
#endif
  int status = -1;
  {
    BackgroundCall self_join("zelq_thread_destroy(pthread_self())",
                             [&] { status = zelq_thread_destroy(pthread_self()); });
    ASSERT_TRUE(self_join.returned_in_time());
  }
  EXPECT_EQ(status, EDEADLK);
}

}  // namespace
