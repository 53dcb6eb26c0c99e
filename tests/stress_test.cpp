// Load, faults and repetition: counts that must come out exact, resources
// that must return to where they started. Loop counts scale with
// ZELQ_STRESS_SCALE (smaller under emulation and ThreadSanitizer); every test
// has a deadline that fails it, naming the run, instead of letting it hang.
#include <gtest/gtest.h>

#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <thread>
#include <vector>

#include "support/deadline.h"
#include "support/fake_framebuffer.h"
#include "support/interrupting_signal.h"
#include "support/process_counts.h"
#include "support/stress_scale.h"
#include "zelq_platform.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <malloc.h>

namespace {

using namespace std::chrono_literals;
using zelq_test::Deadline;
using zelq_test::scaled;

TEST(Stress, SixteenThreadsGuardingACounterKeepItAndTheCountExact) {
  const Deadline deadline("the guarded-counter run");
  constexpr int kThreads = 16;
  const long pairs = scaled(100000);
  zelq_sem *guard = zelq_sem_create(1);
  long counter = 0;  // plain on purpose: the semaphore is its only guard
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (long pair = 0; pair < pairs; ++pair) {
        ASSERT_EQ(zelq_sem_acquire(guard), 0);
        ++counter;
        zelq_sem_release(guard, 1);
      }
    });
  }
  for (std::thread &thread : threads) {
    thread.join();
  }
  EXPECT_EQ(counter, kThreads * pairs);
  EXPECT_EQ(zelq_sem_getvalue(guard), 1);
  zelq_sem_delete(guard);
}

TEST(Stress, PingPongRoundTripsAreNeverLost) {
  const Deadline deadline("the ping-pong run");
  const long round_trips = scaled(1000000);
  zelq_sem *ping = zelq_sem_create(0);
  zelq_sem *pong = zelq_sem_create(0);
  long ball = 0;  // handed back and forth under the two semaphores
  std::thread partner([&] {
    for (long trip = 0; trip < round_trips; ++trip) {
      zelq_sem_acquire(ping);
      ++ball;
      zelq_sem_release(pong, 1);
    }
  });
  long mismatches = 0;
  for (long trip = 0; trip < round_trips; ++trip) {
    ++ball;
    zelq_sem_release(ping, 1);
    zelq_sem_acquire(pong);
    mismatches += ball != 2 * (trip + 1);
  }
  partner.join();
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(ball, 2 * round_trips);
  EXPECT_EQ(zelq_sem_getvalue(ping), 0);
  EXPECT_EQ(zelq_sem_getvalue(pong), 0);
  zelq_sem_delete(ping);
  zelq_sem_delete(pong);
}

// Four producers and four consumers on one semaphore: every unit posted
// is either taken or still counted, and every wait takes exactly one.
TEST(Stress, ConcurrentReleasesAndAcquiresBalance) {
  const Deadline deadline("the concurrent release and acquire rounds");
  constexpr int kPairs = 4;
  const long rounds = scaled(5000);
  zelq_sem *const semaphore = zelq_sem_create(2);
  ASSERT_NE(semaphore, nullptr);
  std::atomic<long> released{0};
  std::atomic<long> acquired{0};
  std::vector<std::thread> threads;
  for (int pair = 0; pair < kPairs; ++pair) {
    // Producers post 1 to 3 units per call, so they always post at least as
    // much as the consumers take and nobody waits for ever.
    threads.emplace_back([&, pair] {
      for (long round = 0; round < rounds; ++round) {
        const int units = 1 + static_cast<int>((round + pair) % 3);
        zelq_sem_release(semaphore, units);
        released += units;
      }
    });
    threads.emplace_back([&] {
      for (long round = 0; round < rounds; ++round) {
        acquired += zelq_sem_acquire(semaphore) == 0;
      }
    });
  }
  for (std::thread &thread : threads) {
    thread.join();
  }
  EXPECT_EQ(acquired.load(), kPairs * rounds);
  EXPECT_EQ(2 + released.load(), acquired.load() + zelq_sem_getvalue(semaphore));
  zelq_sem_delete(semaphore);
}

// The waiter deletes the semaphore the moment its wait returns, while the
// releasing thread may still be inside the post: AddressSanitizer reports
// any touch of the freed storage.
TEST(Stress, DeletingRightAfterTheWaitReturnsIsSafe) {
  const Deadline deadline("the release-then-delete rounds");
  const long rounds = scaled(1000);
  for (long round = 0; round < rounds; ++round) {
    zelq_sem *semaphore = zelq_sem_create(0);
    const pthread_t worker = zelq_thread_create(
        [](void *argument) -> void * {
          zelq_sem_release(static_cast<zelq_sem *>(argument), 1);
          return nullptr;
        },
        semaphore);
    ASSERT_EQ(zelq_sem_acquire(semaphore), 0);
    zelq_sem_delete(semaphore);
    ASSERT_EQ(zelq_thread_destroy(worker), 0);
  }
}

TEST(Stress, ThreadCyclesLeaveNoThreadOrDescriptorBehind) {
  const Deadline deadline("the thread create/destroy cycles");
  const long cycles = scaled(10000);
  const int threads_before = zelq_test::thread_count();
  const int descriptors_before = zelq_test::open_descriptor_count();
  std::atomic<long> ran{0};
  long failed_destroys = 0;
  for (long cycle = 0; cycle < cycles; ++cycle) {
    const pthread_t thread = zelq_thread_create(
        [](void *counter) -> void * {
          static_cast<std::atomic<long> *>(counter)->fetch_add(1);
          return nullptr;
        },
        &ran);
    failed_destroys += zelq_thread_destroy(thread) != 0;
  }
  EXPECT_EQ(failed_destroys, 0);
  EXPECT_EQ(ran.load(), cycles);
  EXPECT_EQ(zelq_test::settled_count(zelq_test::thread_count, threads_before), threads_before);
  EXPECT_EQ(zelq_test::settled_count(zelq_test::open_descriptor_count, descriptors_before),
            descriptors_before);
}

// The bytes the program has allocated and not freed: the sanitizers bring
// allocators of their own, which glibc's mallinfo2 does not see. Both
// runtimes answer this call; GCC ships no header that declares it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif
size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

TEST(Stress, SemaphoreCyclesWithRefusalsLeakNothing) {
  const Deadline deadline("the semaphore create/delete cycles");
  const long cycles = scaled(100000);
  const int refused_counts[] = {-1, INT_MIN};
  const size_t heap_before = heap_in_use();
  long wrong = 0;
  for (long cycle = 0; cycle < cycles; ++cycle) {
    const bool refuse = cycle % 4 == 3;
    // Refusals fall on every fourth cycle; they alternate between the two
    // refused counts (cycle / 4 counts them).
    const int count = refuse ? refused_counts[(cycle / 4) % 2] : static_cast<int>(cycle % 7);
    zelq_sem *semaphore = zelq_sem_create(count);
    wrong += refuse ? semaphore != nullptr
                    : semaphore == nullptr || zelq_sem_getvalue(semaphore) != count;
    zelq_sem_delete(semaphore);
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(heap_in_use(), heap_before);
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

TEST(Stress, FailingDisplayQueriesLeaveNoDescriptorOpen) {
  const Deadline deadline("the failing display queries");
  const long queries = scaled(10000);
  const int descriptors_before = zelq_test::open_descriptor_count();
  int width = 11;
  int height = 22;
  // Opened, then refused: the path that must close what it opened.
  zelq_test::install_fake_framebuffers(zelq_test::refusing_fixed_query(),
                                       zelq_test::refusing_variable_query());
  for (long query = 0; query < queries; ++query) {
    zelq_queryScreenDims(&width, &height, static_cast<int>(query % 2));
  }
  // No device at all: the open itself fails.
  zelq_test::install_fake_framebuffers(zelq_test::absent(), zelq_test::absent());
  for (long query = 0; query < queries; ++query) {
    zelq_queryScreenDims(&width, &height, static_cast<int>(query % 3));
  }
  zelq_test::remove_fake_framebuffers();
  EXPECT_EQ(width, 11);
  EXPECT_EQ(height, 22);
  EXPECT_EQ(zelq_test::open_fake_descriptors(), 0);
  EXPECT_EQ(zelq_test::open_descriptor_count(), descriptors_before);
}

// A waiter takes units that posters hand out slowly, while its thread is
// hit by signals: interrupted waits return -1 and take nothing, so every
// unit posted is taken exactly once.
TEST(Stress, SignalledWaitsUnderLoadTakeNoUnitAndConserveTheCount) {
  const Deadline deadline("the signalled waits");
  ASSERT_TRUE(zelq_test::install_interrupting_handler(SIGUSR2));

  constexpr int kPosters = 3;
  const long units_per_poster = std::max(200L, scaled(2000));
  const long units = kPosters * units_per_poster;
  zelq_sem *semaphore = zelq_sem_create(0);
  std::atomic<long> taken{0};
  std::atomic<long> interrupted{0};
  std::atomic<bool> done{false};
  // However the threads are scheduled, some signal must land in a wait:
  // once every unit is taken the waiter waits on an empty semaphore until
  // one does. A wait that took a unit for a signal ends the loop early
  // with one unit too many.
  const auto keep_waiting = [&] {
    return taken.load() < units || (taken.load() == units && interrupted.load() == 0);
  };
  std::thread waiter([&] {
    while (keep_waiting()) {
      if (zelq_sem_acquire(semaphore) == 0) {
        ++taken;
      } else if (errno == EINTR) {
        ++interrupted;
      }
    }
    done = true;
  });
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p) {
    posters.emplace_back([&] {
      for (long unit = 0; unit < units_per_poster; ++unit) {
        zelq_sem_release(semaphore, 1);
        std::this_thread::sleep_for(20us);
      }
    });
  }
  while (!done.load()) {
    pthread_kill(waiter.native_handle(), SIGUSR2);
    std::this_thread::sleep_for(50us);
  }
  waiter.join();
  for (std::thread &poster : posters) {
    poster.join();
  }
  EXPECT_GT(interrupted.load(), 0);
  EXPECT_EQ(taken.load(), units);
  EXPECT_EQ(zelq_sem_getvalue(semaphore), 0);
  zelq_sem_delete(semaphore);
}

}  // namespace
