#include "sigpipe_guard.h"

#include <fcntl.h>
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

// Whether a SIGPIPE is pending for the calling thread, on either queue;
// unknown where the kernel refuses to say.
enum class Pending { kNo, kYes, kUnknown };
Pending sigpipe_state() noexcept {
  sigset_t pending;
  sigemptyset(&pending);
  if (sigpending(&pending) != 0) {
    return Pending::kUnknown;
  }
  return sigismember(&pending, SIGPIPE) == 1 ? Pending::kYes : Pending::kNo;
}

bool sigpipe_pending() noexcept { return sigpipe_state() == Pending::kYes; }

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

// Takes a pending SIGPIPE without waiting. The kernel hands out the
// thread's before the process's. By system call: bionic declares
// sigtimedwait only from Android 6.0 (API 23) on.
bool take_sigpipe(siginfo_t &info) noexcept {
  const KernelSignalSet set = kKernelSigpipe;
  const KernelTimeout no_wait{0, 0};
  return syscall(SYS_rt_sigtimedwait, &set, &info, &no_wait, sizeof set) == SIGPIPE;
}

// Which queues hold a SIGPIPE, as the kernel shows them in the thread's
// status file: SigPnd (the thread's) and ShdPnd (the process's).
struct Queues {
  bool shown = false;
  bool thread = false;
  bool process = false;
};

// Reads one field's hexadecimal signal set; false where there is none.
bool read_set(const char *text, const char *name, KernelSignalSet &set) noexcept {
  for (const char *line = text; *line != '\0';) {
    const char *field = name;
    const char *at = line;
    while (*field != '\0' && *at == *field) {
      ++field;
      ++at;
    }
    if (*field == '\0') {
      set = 0;
      for (; *at == '\t' || *at == ' '; ++at) {
      }
      bool any = false;
      for (;; ++at) {
        const char c = *at;
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) {
          return any;
        }
        set = set << 4 | static_cast<KernelSignalSet>(digit);
        any = true;
      }
    }
    while (*line != '\0' && *line != '\n') {
      ++line;
    }
    if (*line == '\n') {
      ++line;
    }
  }
  return false;
}

// /proc/self/task/TID/status, which every kernel this library runs on
// has. By system call, as the display query opens its device, so that
// nothing on the way is a cancellation point; read-only and close-on-exec.
Queues shown_queues(long tid) noexcept {
  char path[64] = "/proc/self/task/";
  char *end = path + sizeof "/proc/self/task/" - 1;
  char digits[24];
  int count = 0;
  for (unsigned long rest = static_cast<unsigned long>(tid); rest != 0 || count == 0; rest /= 10) {
    digits[count++] = static_cast<char>('0' + rest % 10);
  }
  while (count > 0) {
    *end++ = digits[--count];
  }
  for (const char *suffix = "/status"; *suffix != '\0'; ++suffix) {
    *end++ = *suffix;
  }
  *end = '\0';
  Queues queues;
  const long descriptor = syscall(SYS_openat, AT_FDCWD, path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) {
    return queues;
  }
  char text[4096];
  unsigned long length = 0;
  while (length < sizeof text - 1) {
    const long got = syscall(SYS_read, descriptor, text + length, sizeof text - 1 - length);
    if (got <= 0) {
      break;
    }
    length += static_cast<unsigned long>(got);
  }
  syscall(SYS_close, descriptor);
  text[length] = '\0';
  KernelSignalSet thread = 0;
  KernelSignalSet process = 0;
  if (read_set(text, "SigPnd:", thread) && read_set(text, "ShdPnd:", process)) {
    queues.shown = true;
    queues.thread = (thread & kKernelSigpipe) != 0;
    queues.process = (process & kKernelSigpipe) != 0;
  }
  return queues;
}

// The kernel raises a write's SIGPIPE as if the writer's process had
// sent it to the writing thread with kill(): SI_USER, the writer's pid.
bool is_a_writes(const siginfo_t &info, const OwnIds &ids) noexcept {
  return info.si_code == SI_USER && info.si_pid == ids.pid;
}

// The queue a taken SIGPIPE came from, where its siginfo tells: tgkill()
// sends at a thread (SI_TKILL), kill() at the process (SI_USER; the guard
// has discarded a write's before it asks). Any other (a sigqueue() or a
// pthread_sigqueue(), SI_QUEUE alike) goes back to the calling thread,
// where no other thread can take it.
Queue queue_told_by(const siginfo_t &info) noexcept {
  return info.si_code == SI_USER ? Queue::kProcess : Queue::kThread;
}

// Makes a taken SIGPIPE pending again where it waited, with its siginfo as
// it was: the kernel allows any si_code for the caller's own process.
// Where it refuses (a seccomp filter, say), a tgkill() at the calling
// thread keeps the SIGPIPE (SI_TKILL, the caller's pid), for a SIGPIPE of
// the process's queue too: a kill() would look like a write's.
void put_back(siginfo_t &info, Queue queue, const OwnIds &ids) noexcept {
  if (queue == Queue::kProcess && syscall(SYS_rt_sigqueueinfo, ids.pid, SIGPIPE, &info) == 0) {
    return;
  }
  if (syscall(SYS_rt_tgsigqueueinfo, ids.pid, ids.tid, SIGPIPE, &info) != 0) {
    syscall(SYS_tgkill, ids.pid, ids.tid, SIGPIPE);
  }
}

// A thread cancelled inside a write would leave with SIGPIPE blocked and
// the write's SIGPIPE pending, so the call is no cancellation point; a
// request made meanwhile acts at the thread's next one (on bionic there is
// none, as the header says).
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
// one is taken and held aside, so that the writes' own cannot merge into
// it. After the writes, a SIGPIPE is taken where one of them may have
// raised one (an EPIPE, or one pending after a sink that hides its
// errors), and is discarded only if its siginfo is a write's. Each other
// goes back to the queue it was taken from, the held one first.
SigpipeGuard::SigpipeGuard(bool sink_hides_errors) noexcept
    : caller_cancel_state_(defer_cancellation()), sink_hides_errors_(sink_hides_errors) {
  const sigset_t sigpipe = only_sigpipe();
  // Refused (a seccomp filter, say), the block leaves the mask unknown:
  // the guard then touches nothing.
  blocked_ = pthread_sigmask(SIG_BLOCK, &sigpipe, &caller_mask_) == 0;
  caller_blocks_ = blocked_ && sigismember(&caller_mask_, SIGPIPE) == 1;
  if (caller_blocks_) {
    // Not knowing whether the caller had one pending, the guard cannot tell
    // a write's from the caller's: it takes none.
    const Pending before = sigpipe_state();
    callers_unknown_ = before == Pending::kUnknown;
    if (before == Pending::kYes && knows_own_ids()) {
      hold_the_callers();
    }
  }
}

// The held one is the thread's where the thread had one (take_sigpipe).
// Which queues had one, the thread's status shows. Where it cannot be
// read, or shows neither, one still pending after the take is the
// process's, and the held one was the thread's; else the held one's
// siginfo tells.
void SigpipeGuard::hold_the_callers() noexcept {
  const Queues queues = shown_queues(ids_.tid);
  queues_shown_ = queues.shown && (queues.thread || queues.process);
  holding_ = take_sigpipe(held_);
  if (!holding_) {
    return;
  }
  if (queues_shown_) {
    process_left_ = queues.thread && queues.process;
    held_queue_ = queues.thread ? Queue::kThread : Queue::kProcess;
  } else {
    process_left_ = sigpipe_pending();
    held_queue_ = process_left_ || is_a_writes(held_, ids_) ? Queue::kThread : queue_told_by(held_);
  }
}

void SigpipeGuard::note_failure(int error) noexcept {
  if (error == EPIPE) {
    broken_pipe_ = true;
  }
}

void SigpipeGuard::finish() noexcept {
  if (blocked_) {
    const bool writes_may_have_raised_one = may_have_raised_one();
    // The thread's one, and, with one held for the process's queue, the
    // process's, each taken before the held one goes back, so that the held
    // one does not merge into them. Put back after it, one of its queue
    // merges into it, as it would have without the call.
    siginfo_t taken[2]{};
    Queue taken_queue[2]{Queue::kThread, Queue::kProcess};
    bool keep[2]{false, false};
    if ((writes_may_have_raised_one || holding_) && !callers_unknown_ && knows_own_ids()) {
      const Queues queues = holding_ && queues_shown_ ? shown_queues(ids_.tid) : Queues{};
      if (queues.shown) {
        keep[0] = queues.thread && take_sigpipe(taken[0]) &&
                  !(writes_may_have_raised_one && is_a_writes(taken[0], ids_));
        keep[1] = queues.process && held_queue_ == Queue::kProcess && take_sigpipe(taken[1]);
      } else if (take_sigpipe(taken[0])) {
        // Where the process's queue had one more than the held one, one
        // still pending now shows that this one was the thread's; none,
        // that it was the process's (the thread's was empty).
        const bool from_thread = !process_left_ || sigpipe_pending();
        const bool a_writes = writes_may_have_raised_one && is_a_writes(taken[0], ids_);
        keep[0] = !(from_thread && a_writes);
        taken_queue[0] = !from_thread    ? Queue::kProcess
                         : process_left_ ? Queue::kThread
                                         : queue_told_by(taken[0]);
      }
    }
    if (holding_) {
      put_back(held_, held_queue_, ids_);
    }
    for (int i = 0; i < 2; ++i) {
      if (keep[i]) {
        put_back(taken[i], taken_queue[i], ids_);
      }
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
