#include "sigpipe_guard.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace zelq_sigpipe {
namespace {

// The kernel's own signal set is 64 bits on every ABI this library builds
// for, whatever the C library's sigset_t is (bionic's 32-bit one is 4
// bytes).
using KernelSignalSet = unsigned long long;
constexpr KernelSignalSet kKernelSigpipe = 1ULL << (SIGPIPE - 1);

// rt_sigtimedwait's time-out on every ABI: two longs (on 32-bit ABIs the
// call takes the 32-bit timespec, whatever time_t the C library uses).
struct KernelTimeout {
  long seconds;
  long nanoseconds;
};

static_assert(sizeof(siginfo_t) == 128, "the kernel writes 128 bytes of siginfo");

sigset_t only_sigpipe() noexcept {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

bool sigpipe_pending() noexcept {
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

// The ids a put-back is sent by, as the C library reports them. A refused
// call gives none (glibc returns -1 for a seccomp filter's EPERM, the raw
// -38 for ENOSYS); a signal sent by either would reach other processes
// (kill(-1) reaches every one the caller may signal) or no one.
OwnIds own_ids() noexcept {
  OwnIds ids;
  ids.pid = getpid();
  ids.tid = gettid();
  ids.known = ids.pid > 0 && ids.tid > 0;
  return ids;
}

// Takes a pending SIGPIPE without waiting, the thread's own before the
// process's. By system call: bionic declares sigtimedwait only from
// Android 6.0 (API 23) on.
bool take_sigpipe(siginfo_t &info) noexcept {
  const KernelSignalSet set = kKernelSigpipe;
  const KernelTimeout no_wait{0, 0};
  return syscall(SYS_rt_sigtimedwait, &set, &info, &no_wait, sizeof set) == SIGPIPE;
}

// Makes a taken SIGPIPE pending again on the calling thread, or on the
// process, with its siginfo as it was: the kernel allows any si_code for
// the caller's own process. Where it refuses (a seccomp filter, say), a
// plain signal keeps the SIGPIPE without its siginfo.
enum class Queue { kThread, kProcess };
void put_back(siginfo_t &info, Queue queue, const OwnIds &ids) noexcept {
  if (queue == Queue::kThread) {
    if (syscall(SYS_rt_tgsigqueueinfo, ids.pid, ids.tid, SIGPIPE, &info) != 0) {
      syscall(SYS_tgkill, ids.pid, ids.tid, SIGPIPE);
    }
  } else if (syscall(SYS_rt_sigqueueinfo, ids.pid, SIGPIPE, &info) != 0) {
    syscall(SYS_kill, ids.pid, SIGPIPE);
  }
}

// The kernel raises a write's SIGPIPE as if the writer's process had
// sent it to the writing thread with kill(): SI_USER, the writer's pid.
bool is_a_writes(const siginfo_t &info, const OwnIds &ids) noexcept {
  return info.si_code == SI_USER && info.si_pid == ids.pid;
}

// A thread cancelled inside a write would leave with SIGPIPE blocked and
// the write's SIGPIPE pending, so the call is no cancellation point; a
// request made meanwhile acts at the thread's next one. Bionic has no
// cancellation.
int defer_cancellation() noexcept {
  int caller_state = 0;
#if !defined(__BIONIC__)
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &caller_state);
#endif
  return caller_state;
}

void restore_cancellation(int caller_state) noexcept {
#if !defined(__BIONIC__)
  int unused = 0;
  pthread_setcancelstate(caller_state, &unused);
#else
  (void)caller_state;
#endif
}

}  // namespace

// A write to a pipe with no reader fails with EPIPE and raises SIGPIPE at
// the writing thread. Its default action ends the process, and a log call
// must return whatever its sinks do, so SIGPIPE is blocked while the
// writes run. A caller that did not block it has none pending (it would
// have been delivered). A caller that blocks it may have one pending: that
// one is taken and held aside, so that the writes' own cannot merge into it.
// After the writes, a SIGPIPE is taken where one of them may have raised
// one (an EPIPE, or one pending after a sink that hides its errors). The
// kernel hands out the thread's before the process's, and a write's is the
// thread's, so the one taken is discarded only if its siginfo is a write's.
// The held one goes back first, then any other taken, so that what merges
// is what would have merged without the call.
SigpipeGuard::SigpipeGuard(bool sink_hides_errors) noexcept
    : caller_cancel_state_(defer_cancellation()), sink_hides_errors_(sink_hides_errors) {
  const sigset_t sigpipe = only_sigpipe();
  // Refused (a seccomp filter, say), the block leaves the mask unknown:
  // the guard then touches nothing.
  blocked_ = pthread_sigmask(SIG_BLOCK, &sigpipe, &caller_mask_) == 0;
  caller_blocks_ = blocked_ && sigismember(&caller_mask_, SIGPIPE) == 1;
  if (caller_blocks_ && sigpipe_pending() && knows_own_ids()) {
    holding_ = take_sigpipe(held_);
  }
}

void SigpipeGuard::note_failure(int error) noexcept {
  if (error == EPIPE) {
    broken_pipe_ = true;
  }
}

void SigpipeGuard::finish() noexcept {
  if (blocked_) {
    // With one held, any other that arrived meanwhile is taken too, so that
    // the held one, put back, cannot merge into it.
    siginfo_t taken{};
    const bool writes_may_have_raised_one = may_have_raised_one();
    const bool other_taken = (writes_may_have_raised_one || holding_) && knows_own_ids() &&
                             take_sigpipe(taken) &&
                             !(writes_may_have_raised_one && is_a_writes(taken, ids_));
    if (holding_) {
      put_back(held_, Queue::kThread, ids_);
    }
    // The held one was the thread's if the thread had one (the kernel hands
    // out the thread's first), and the one taken now may be either's. Put
    // back beside the held one it would merge into it, so it waits on the
    // process instead: both stay pending, though perhaps not each where it
    // was sent.
    if (other_taken) {
      put_back(taken, holding_ ? Queue::kProcess : Queue::kThread, ids_);
    }
    if (!caller_blocks_) {
      pthread_sigmask(SIG_SETMASK, &caller_mask_, nullptr);
    }
  }
  restore_cancellation(caller_cancel_state_);
}

// Asked once, before the first take: the guard takes no SIGPIPE that it
// could not put back.
bool SigpipeGuard::knows_own_ids() noexcept {
  if (!ids_asked_) {
    ids_ = own_ids();
    ids_asked_ = true;
  }
  return ids_.known;
}

bool SigpipeGuard::may_have_raised_one() const noexcept {
  return broken_pipe_ || (sink_hides_errors_ && sigpipe_pending());
}

}  // namespace zelq_sigpipe
