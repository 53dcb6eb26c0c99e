// A C++ thread cancelled inside each call that holds a cancellation point
// (zelq_sem_acquire, zelq_thread_destroy, zelq_printf) unwinds through it:
// the destructors of its objects and its cleanup handlers run, as they do
// around the C library call behind it. Each caller names the call directly,
// as a client does, so that the compiler sees the call's declaration; a
// call through a function pointer would hide a noexcept. The cancellation
// is requested once the thread is about to make the call, and acts at the
// call's cancellation point, where the thread blocks until it does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "support/descriptor_swap.h"
#include "zelq_platform.h"

namespace {

struct Marks {
  bool destructor_ran = false;
  bool cleanup_ran = false;
  bool returned = false;
};

class MarkOnDestruction {
 public:
  explicit MarkOnDestruction(bool &mark) : mark_(mark) {}
  ~MarkOnDestruction() { mark_ = true; }
  MarkOnDestruction(const MarkOnDestruction &) = delete;
  MarkOnDestruction &operator=(const MarkOnDestruction &) = delete;

 private:
  bool &mark_;
};

void mark(void *flag) { *static_cast<bool *>(flag) = true; }

// What a cancelled thread is handed: where to mark, the semaphore it posts
// before the call, and what the call blocks on.
struct Call {
  Marks marks;
  sem_t about_to_call;
  zelq_sem *library_semaphore = nullptr;
  sem_t direct_semaphore;
  pthread_t never_ending{};
};

// One caller per call; each is the same frame around a different call.
#define ZELQ_CANCELLED_CALLER(name, call_expression)       \
  void *name(void *argument) {                             \
    Call &c = *static_cast<Call *>(argument);              \
    MarkOnDestruction destruction(c.marks.destructor_ran); \
    pthread_cleanup_push(mark, &c.marks.cleanup_ran);      \
    sem_post(&c.about_to_call);                            \
    call_expression;                                       \
    c.marks.returned = true;                               \
    pthread_cleanup_pop(0);                                \
    return nullptr;                                        \
  }

ZELQ_CANCELLED_CALLER(in_sem_acquire, zelq_sem_acquire(c.library_semaphore))
ZELQ_CANCELLED_CALLER(in_sem_wait, sem_wait(&c.direct_semaphore))
ZELQ_CANCELLED_CALLER(in_thread_destroy, zelq_thread_destroy(c.never_ending))
ZELQ_CANCELLED_CALLER(in_pthread_join, pthread_join(c.never_ending, nullptr))
ZELQ_CANCELLED_CALLER(in_zelq_printf, zelq_printf("cancelled %d\n", 1))
ZELQ_CANCELLED_CALLER(in_printf, std::printf("cancelled %d\n", 1))
#undef ZELQ_CANCELLED_CALLER

void *wait_for_release(void *semaphore) {
  sem_wait(static_cast<sem_t *>(semaphore));
  return nullptr;
}

// Runs CALLER in a thread, cancels it once it is about to make its call,
// and returns what it marked.
Marks cancel_in(void *(*caller)(void *), Call &call) {
  sem_init(&call.about_to_call, 0, 0);
  pthread_t thread;
  EXPECT_EQ(pthread_create(&thread, nullptr, caller, &call), 0);
  while (sem_wait(&call.about_to_call) != 0) {
  }
  EXPECT_EQ(pthread_cancel(thread), 0);
  void *result = nullptr;
  EXPECT_EQ(pthread_join(thread, &result), 0);
  EXPECT_EQ(result, PTHREAD_CANCELED) << "the thread was not cancelled";
  sem_destroy(&call.about_to_call);
  return call.marks;
}

struct Row {
  const char *name;
  void *(*library_caller)(void *);
  void *(*direct_caller)(void *);
};

struct Outcome {
  Marks around_the_call;
  Marks around_the_c_library;
};

// Both calls of a row, each in a thread cancelled in it.
Outcome run_row(const Row &row, sem_t &release) {
  Call direct;
  Call library;
  sem_init(&direct.direct_semaphore, 0, 0);
  library.library_semaphore = zelq_sem_create(0);
  pthread_t never_ending;
  if (library.library_semaphore == nullptr ||
      pthread_create(&never_ending, nullptr, wait_for_release, &release) != 0) {
    std::abort();
  }
  direct.never_ending = never_ending;
  library.never_ending = never_ending;
  Outcome outcome;
  outcome.around_the_c_library = cancel_in(row.direct_caller, direct);
  outcome.around_the_call = cancel_in(row.library_caller, library);
  sem_post(&release);
  pthread_join(never_ending, nullptr);
  zelq_sem_delete(library.library_semaphore);
  sem_destroy(&direct.direct_semaphore);
  return outcome;
}

TEST(Cancellation, ACancelledCallerUnwindsThroughEachCallThatIsACancellationPoint) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer's pthread_join interceptor does not survive a cancellation "
                  "inside it";
#endif
  const Row rows[] = {
      {"zelq_sem_acquire (sem_wait)", in_sem_acquire, in_sem_wait},
      {"zelq_thread_destroy (pthread_join)", in_thread_destroy, in_pthread_join},
      {"zelq_printf (the write)", in_zelq_printf, in_printf},
  };
  constexpr int kRows = sizeof rows / sizeof rows[0];
  const bool under_user_mode_emulation = std::getenv("ZELQ_USER_MODE_EMULATION") != nullptr;
  Outcome outcomes[kRows];
  sem_t release;
  sem_init(&release, 0, 0);
  {
    // stdout unbuffered into a full pipe that nobody reads, so that each
    // printf blocks in the write, its cancellation point, until the
    // cancellation acts; the outcomes are judged once stdout is back.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const int flags = fcntl(ends[1], F_GETFL);
    ASSERT_EQ(fcntl(ends[1], F_SETFL, flags | O_NONBLOCK), 0);
    const char filler[512] = {};
    while (write(ends[1], filler, sizeof filler) > 0) {
    }
    while (write(ends[1], filler, 1) > 0) {
    }
    ASSERT_EQ(fcntl(ends[1], F_SETFL, flags), 0);
    std::fflush(stdout);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    zelq_test::DescriptorSwap quiet(STDOUT_FILENO, ends[1]);
    for (int index = 0; index < kRows; ++index) {
      outcomes[index] = run_row(rows[index], release);
    }
    close(ends[0]);
    close(ends[1]);
  }
  sem_destroy(&release);
  for (int index = 0; index < kRows; ++index) {
    SCOPED_TRACE(rows[index].name);
    const Outcome &outcome = outcomes[index];
    EXPECT_FALSE(outcome.around_the_call.returned) << "the call returned instead";
    // Under user-mode emulation (qemu 7.2) glibc's own pthread_join and
    // printf skip them in some runs and not in others, and so do the
    // library's calls: there the rows are reported, not judged.
    if (under_user_mode_emulation) {
      std::printf("note: %s under user-mode emulation: destructors %s, cleanup %s\n",
                  rows[index].name, outcome.around_the_call.destructor_ran ? "ran" : "skipped",
                  outcome.around_the_call.cleanup_ran ? "ran" : "skipped");
      continue;
    }
    // What the C library's own call does, the library's must do too.
    EXPECT_EQ(outcome.around_the_call.destructor_ran, outcome.around_the_c_library.destructor_ran)
        << "destructors";
    EXPECT_EQ(outcome.around_the_call.cleanup_ran, outcome.around_the_c_library.cleanup_ran)
        << "cleanup handlers";
    // 32-bit ARM glibc's own pthread_join and printf skip them (seen on a
    // real kernel, in the emulated ARM machine): there the row shows that
    // the library does the same, no worse.
    if (!outcome.around_the_c_library.destructor_ran || !outcome.around_the_c_library.cleanup_ran) {
      std::printf("note: %s: the C library's own call skips them here\n", rows[index].name);
    }
  }
}

}  // namespace
