// The log's SIGPIPE guard on its own, built into this program over a
// faked kernel: the calling thread's mask (SIGPIPE, and SIGUSR2, which
// every caller here blocks), its own pending SIGPIPE and the process's,
// each with its siginfo, merged as the kernel merges a standard signal,
// the thread's status file that shows both queues, and a kernel that may
// refuse one kind of call. Each row names the
// caller's state, what happens during the writes, and what must be
// pending, and where, once the guard is done.
#include "sigpipe_guard.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "support/next_definition.h"

namespace {

using zelq_sigpipe::SigpipeGuard;

pid_t real_getpid();

// A pending SIGPIPE as the tests tell them apart: who sent it and how.
enum class Sender {
  kNone,
  kOwn,           // SI_USER, this process: a write's, or its own kill()'s
  kOwnTgkill,     // SI_TKILL, this process: its own tgkill()
  kForeignKill,   // another process's kill(): SI_USER, its pid
  kForeignTgkill  // another process's tgkill() at this thread: SI_TKILL
};

const char *name_of(Sender sender) {
  switch (sender) {
    case Sender::kNone:
      return "none";
    case Sender::kOwn:
      return "its own process's";
    case Sender::kOwnTgkill:
      return "its own tgkill";
    case Sender::kForeignKill:
      return "another's kill";
    case Sender::kForeignTgkill:
      return "another's tgkill";
  }
  return "?";
}

siginfo_t siginfo_of(Sender sender) {
  siginfo_t info;
  std::memset(&info, 0, sizeof info);
  info.si_signo = SIGPIPE;
  const bool foreign = sender == Sender::kForeignKill || sender == Sender::kForeignTgkill;
  const bool tgkill = sender == Sender::kForeignTgkill || sender == Sender::kOwnTgkill;
  info.si_code = tgkill ? SI_TKILL : SI_USER;
  info.si_pid = foreign ? real_getpid() + 1 : real_getpid();
  info.si_uid = 1000;
  return info;
}

// Which sender a siginfo came from; a siginfo changed on its way back
// (another code, pid or uid) is none of them.
Sender sender_of(const siginfo_t &info) {
  for (const Sender sender :
       {Sender::kOwn, Sender::kOwnTgkill, Sender::kForeignKill, Sender::kForeignTgkill}) {
    const siginfo_t expected = siginfo_of(sender);
    if (info.si_signo == expected.si_signo && info.si_code == expected.si_code &&
        info.si_pid == expected.si_pid && info.si_uid == expected.si_uid) {
      return sender;
    }
  }
  return Sender::kNone;
}

// One pending slot: the thread's or the process's. A standard signal
// arriving where one is pending merges into it; the first siginfo stays.
struct Slot {
  bool pending = false;
  siginfo_t info{};

  void raise(Sender from) {
    if (!pending) {
      pending = true;
      info = siginfo_of(from);
    }
  }
};

// What happens while the guard holds SIGPIPE back.
enum class Event {
  kBrokenPipe,        // a write fails with EPIPE and raises SIGPIPE
  kEpipeWithoutOne,   // a write fails with EPIPE, no SIGPIPE (MSG_NOSIGNAL)
  kClosedStream,      // a write fails with EBADF
  kHiddenBrokenPipe,  // a sink that hides errors raises SIGPIPE, reports none
  kSelfKill,          // the process kill()s itself
  kForeignKill,       // another process kill()s this one
  kForeignTgkill,     // another process tgkill()s this thread
  kSelfTgkill,        // a thread of this process tgkill()s this one
};

// The one kind of call a kernel refuses (a seccomp filter's EPERM, say).
// getpid and gettid answer with the id they are given, as glibc does:
// -1 for EPERM, the raw -38 for ENOSYS.
enum class Refused { kNothing, kBlock, kTake, kSigpending, kPutBack, kGetpid, kGettid };

// The thread's status file: read as the kernel writes it, refused, or read
// with neither queue shown, though sigpending says one is pending.
enum class Status { kShown, kRefused, kBlank };

struct Kernel {
  bool active = false;
  bool blocked = false;       // SIGPIPE in the thread's mask
  bool other_blocked = true;  // SIGUSR2 in the thread's mask
  Refused refused = Refused::kNothing;
  pid_t refused_id = -1;  // what a refused getpid or gettid returns
  Status status = Status::kShown;
  std::string status_text;  // of the open status file
  size_t status_offset = 0;
  int cancel_state = PTHREAD_CANCEL_ENABLE;
  Slot thread;
  Slot process;
  int sigmask_calls = 0;
  int sigpending_calls = 0;
  int waits = 0;
  int put_backs = 0;
  int status_reads = 0;
  int getpid_calls = 0;
  int gettid_calls = 0;
  std::vector<std::string> faults;
};
Kernel kernel;

// The ids as the C library gives them, past the fakes below.
pid_t real_getpid() {
  static const auto real = zelq_test::next_definition<pid_t (*)()>("getpid");
  return real();
}
pid_t real_gettid() {
  static const auto real = zelq_test::next_definition<pid_t (*)()>("gettid");
  return real();
}

// An id as the faked kernel gives it: counted, and the refused value where
// this call is the one refused.
pid_t faked_id(int &calls, Refused refusal, pid_t (*real)()) {
  if (!kernel.active) {
    return real();
  }
  ++calls;
  return kernel.refused == refusal ? kernel.refused_id : real();
}

}  // namespace

extern "C" pid_t getpid() { return faked_id(kernel.getpid_calls, Refused::kGetpid, real_getpid); }

extern "C" pid_t gettid() { return faked_id(kernel.gettid_calls, Refused::kGettid, real_gettid); }

// At global scope, so that each fake is the C library's function as the
// headers declare it; inactive, each passes the call on.
extern "C" int pthread_sigmask(int how, const sigset_t *set, sigset_t *old) {
  static const auto real =
      zelq_test::next_definition<int (*)(int, const sigset_t *, sigset_t *)>("pthread_sigmask");
  if (!kernel.active) {
    return real(how, set, old);
  }
  ++kernel.sigmask_calls;
  if (kernel.refused == Refused::kBlock && how == SIG_BLOCK) {
    return EPERM;
  }
  if (old != nullptr) {
    sigemptyset(old);
    if (kernel.blocked) {
      sigaddset(old, SIGPIPE);
    }
    if (kernel.other_blocked) {
      sigaddset(old, SIGUSR2);
    }
  }
  if (set != nullptr) {
    const bool named = sigismember(set, SIGPIPE) == 1;
    const bool other_named = sigismember(set, SIGUSR2) == 1;
    if (how == SIG_BLOCK) {
      kernel.blocked = kernel.blocked || named;
      kernel.other_blocked = kernel.other_blocked || other_named;
    } else if (how == SIG_UNBLOCK) {
      kernel.blocked = kernel.blocked && !named;
      kernel.other_blocked = kernel.other_blocked && !other_named;
    } else {
      kernel.blocked = named;
      kernel.other_blocked = other_named;
    }
  }
  return 0;
}

extern "C" int sigpending(sigset_t *set) {
  static const auto real = zelq_test::next_definition<int (*)(sigset_t *)>("sigpending");
  if (!kernel.active) {
    return real(set);
  }
  ++kernel.sigpending_calls;
  if (kernel.refused == Refused::kSigpending) {
    errno = EPERM;
    return -1;
  }
  sigemptyset(set);
  if (kernel.thread.pending || kernel.process.pending) {
    sigaddset(set, SIGPIPE);
  }
  return 0;
}

extern "C" int pthread_setcancelstate(int state, int *old) {
  static const auto real =
      zelq_test::next_definition<int (*)(int, int *)>("pthread_setcancelstate");
  if (!kernel.active) {
    return real(state, old);
  }
  if (old != nullptr) {
    *old = kernel.cancel_state;
  }
  kernel.cancel_state = state;
  return 0;
}

namespace {

// rt_sigtimedwait(set, info, timeout, set size): the thread's slot first.
long fake_wait(va_list arguments) {
  const auto *set = va_arg(arguments, const unsigned long long *);
  auto *info = va_arg(arguments, siginfo_t *);
  const auto *timeout = va_arg(arguments, const long *);
  const auto set_size = va_arg(arguments, unsigned long);
  ++kernel.waits;
  if (kernel.refused == Refused::kTake) {
    errno = EPERM;
    return -1;
  }
  if (*set != (1ULL << (SIGPIPE - 1)) || set_size != 8 || timeout == nullptr || timeout[0] != 0 ||
      timeout[1] != 0) {
    kernel.faults.push_back("rt_sigtimedwait asked for more than SIGPIPE, or may wait");
  }
  if (!kernel.blocked) {
    kernel.faults.push_back("rt_sigtimedwait with SIGPIPE unblocked");
  }
  Slot &slot = kernel.thread.pending ? kernel.thread : kernel.process;
  if (!slot.pending) {
    errno = EAGAIN;
    return -1;
  }
  *info = slot.info;
  slot = Slot{};
  return SIGPIPE;
}

// Makes SIGPIPE pending in a slot with the given siginfo, as the kernel
// queues a standard signal: into an empty slot only.
void queue_into(Slot &slot, const siginfo_t &info) {
  if (!slot.pending) {
    slot.pending = true;
    slot.info = info;
  }
}

// rt_tgsigqueueinfo(pid, tid, signal, info): to this thread's slot.
long fake_queue_to_thread(va_list arguments) {
  const long pid = va_arg(arguments, long);
  const long tid = va_arg(arguments, long);
  const long signal = va_arg(arguments, long);
  const auto *info = va_arg(arguments, const siginfo_t *);
  ++kernel.put_backs;
  if (pid != real_getpid() || tid != real_gettid() || signal != SIGPIPE) {
    kernel.faults.push_back("put back to another thread or as another signal");
    return -1;
  }
  if (kernel.refused == Refused::kPutBack) {
    errno = EPERM;
    return -1;
  }
  queue_into(kernel.thread, *info);
  return 0;
}

// rt_sigqueueinfo(pid, signal, info): to the process's slot.
long fake_queue_to_process(va_list arguments) {
  const long pid = va_arg(arguments, long);
  const long signal = va_arg(arguments, long);
  const auto *info = va_arg(arguments, const siginfo_t *);
  ++kernel.put_backs;
  if (pid != real_getpid() || signal != SIGPIPE) {
    kernel.faults.push_back("put back to another process or as another signal");
    return -1;
  }
  if (kernel.refused == Refused::kPutBack) {
    errno = EPERM;
    return -1;
  }
  queue_into(kernel.process, *info);
  return 0;
}

// tgkill(pid, tid, signal) and kill(pid, signal): a plain SIGPIPE from this
// process, to the thread or the process.
long fake_plain_signal(long number, va_list arguments) {
  const long pid = va_arg(arguments, long);
  const long tid = number == SYS_tgkill ? va_arg(arguments, long) : real_gettid();
  const long signal = va_arg(arguments, long);
  if (pid != real_getpid() || tid != real_gettid() || signal != SIGPIPE) {
    kernel.faults.push_back("a plain signal to another thread or of another kind");
    return -1;
  }
  if (number == SYS_tgkill) {
    queue_into(kernel.thread, siginfo_of(Sender::kOwnTgkill));
  } else {
    queue_into(kernel.process, siginfo_of(Sender::kOwn));
  }
  return 0;
}

constexpr int kStatusDescriptor = 1000;

// openat(AT_FDCWD, path, flags): the calling thread's status file alone,
// read-only, close-on-exec; its text shows the two slots as the kernel
// writes them (SigPnd the thread's, ShdPnd the process's).
long fake_open(va_list arguments) {
  // As the kernel reads them: the descriptor and the flags are ints.
  const auto directory = static_cast<int>(va_arg(arguments, long));
  const auto *path = va_arg(arguments, const char *);
  const auto flags = static_cast<int>(va_arg(arguments, long));
  ++kernel.status_reads;
  const std::string expected = "/proc/self/task/" + std::to_string(real_gettid()) + "/status";
  if (directory != AT_FDCWD || expected != path || (flags & O_ACCMODE) != O_RDONLY ||
      (flags & O_CLOEXEC) == 0) {
    kernel.faults.push_back(std::string("opened ") + path + " otherwise than to read its status");
    return -1;
  }
  if (kernel.status == Status::kRefused) {
    errno = EACCES;
    return -1;
  }
  const bool shown = kernel.status == Status::kShown;
  const char *const thread =
      shown && kernel.thread.pending ? "0000000000001000" : "0000000000000000";
  const char *const process =
      shown && kernel.process.pending ? "0000000000001000" : "0000000000000000";
  kernel.status_text = std::string("Name:\tguard_test\nState:\tR (running)\nSigQ:\t1/63408\n") +
                       "SigPnd:\t" + thread + "\nShdPnd:\t" + process +
                       "\nSigBlk:\t0000000000001000\nSigIgn:\t0000000000000000\n";
  kernel.status_offset = 0;
  return kStatusDescriptor;
}

// read(descriptor, buffer, size) of the status file, a few bytes at a time.
long fake_read(va_list arguments) {
  const auto descriptor = static_cast<int>(va_arg(arguments, long));
  auto *buffer = va_arg(arguments, char *);
  const auto size = va_arg(arguments, unsigned long);
  if (descriptor != kStatusDescriptor) {
    kernel.faults.push_back("read of another descriptor");
    return -1;
  }
  const size_t left = kernel.status_text.size() - kernel.status_offset;
  const size_t count = std::min<size_t>({left, size, 40});
  std::memcpy(buffer, kernel.status_text.data() + kernel.status_offset, count);
  kernel.status_offset += count;
  return static_cast<long>(count);
}

long fake_close(va_list arguments) {
  if (static_cast<int>(va_arg(arguments, long)) != kStatusDescriptor) {
    kernel.faults.push_back("close of another descriptor");
    return -1;
  }
  return 0;
}

}  // namespace

extern "C" long syscall(long number, ...) {
  va_list arguments;
  va_start(arguments, number);
  long result = 0;
  if (!kernel.active) {
    static const auto real = zelq_test::next_definition<long (*)(long, ...)>("syscall");
    long a[6];
    for (long &argument : a) {
      argument = va_arg(arguments, long);
    }
    result = real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
  } else if (number == SYS_rt_sigtimedwait) {
    result = fake_wait(arguments);
  } else if (number == SYS_rt_tgsigqueueinfo) {
    result = fake_queue_to_thread(arguments);
  } else if (number == SYS_rt_sigqueueinfo) {
    result = fake_queue_to_process(arguments);
  } else if (number == SYS_tgkill || number == SYS_kill) {
    result = fake_plain_signal(number, arguments);
  } else if (number == SYS_openat) {
    result = fake_open(arguments);
  } else if (number == SYS_read) {
    result = fake_read(arguments);
  } else if (number == SYS_close) {
    result = fake_close(arguments);
  } else {
    kernel.faults.push_back("system call " + std::to_string(number));
    result = -1;
  }
  va_end(arguments);
  return result;
}

namespace {

// Runs the events between the guard's start and finish, as the writes of
// one log call would meet them.
void happen(Event event, SigpipeGuard &guard) {
  switch (event) {
    case Event::kBrokenPipe:
      kernel.thread.raise(Sender::kOwn);
      guard.note_failure(EPIPE);
      break;
    case Event::kEpipeWithoutOne:
      guard.note_failure(EPIPE);
      break;
    case Event::kClosedStream:
      guard.note_failure(EBADF);
      break;
    case Event::kHiddenBrokenPipe:
      kernel.thread.raise(Sender::kOwn);
      break;
    case Event::kSelfKill:
      kernel.process.raise(Sender::kOwn);
      break;
    case Event::kForeignKill:
      kernel.process.raise(Sender::kForeignKill);
      break;
    case Event::kForeignTgkill:
      kernel.thread.raise(Sender::kForeignTgkill);
      break;
    case Event::kSelfTgkill:
      kernel.thread.raise(Sender::kOwnTgkill);
      break;
  }
}

struct Calls {
  int sigmask;
  int sigpending;
  int waits;
  int put_backs;
  int status_reads;
};

struct GuardRow {
  const char *name;
  bool caller_blocks;
  Sender thread_before;   // pending on the thread before the call
  Sender process_before;  // pending on the process before the call
  bool sink_hides_errors;
  std::vector<Event> events;
  Sender thread_after;  // what must be pending afterwards
  Sender process_after;
  Calls calls;  // the header's table of the guard's system calls
  Refused refused = Refused::kNothing;
  Status status = Status::kShown;
};

// What the header states: the written call's SIGPIPE is taken, every
// other stays pending with its siginfo, and the limits named there (a
// self-sent kill() that looks like a write's, a tgkill merged into the
// call's own, the queue a SIGPIPE goes back to, a refused system call).
TEST(SigpipeGuard, TakesOnlyTheWritesOwnSigpipeAndPutsEveryOtherBack) {
  using E = Event;
  using S = Sender;
  const S no = S::kNone;
  const GuardRow rows[] = {
      // The caller lets SIGPIPE through, so nothing was pending before.
      {"writes that worked", false, no, no, false, {}, no, no, {2, 0, 0, 0, 0}},
      {"a broken pipe", false, no, no, false, {E::kBrokenPipe}, no, no, {2, 0, 1, 0, 0}},
      {"two broken pipes",
       false,
       no,
       no,
       false,
       {E::kBrokenPipe, E::kBrokenPipe},
       no,
       no,
       {2, 0, 1, 0, 0}},
      {"a closed stream raises none",
       false,
       no,
       no,
       false,
       {E::kClosedStream},
       no,
       no,
       {2, 0, 0, 0, 0}},
      {"hidden errors, nothing raised", false, no, no, true, {}, no, no, {2, 1, 0, 0, 0}},
      {"hidden errors, a broken pipe",
       false,
       no,
       no,
       true,
       {E::kHiddenBrokenPipe},
       no,
       no,
       {2, 1, 1, 0, 0}},
      {"another's kill during working writes",
       false,
       no,
       no,
       false,
       {E::kForeignKill},
       no,
       S::kForeignKill,
       {2, 0, 0, 0, 0}},
      {"another's kill and a broken pipe",
       false,
       no,
       no,
       false,
       {E::kForeignKill, E::kBrokenPipe},
       no,
       S::kForeignKill,
       {2, 0, 1, 0, 0}},
      // A kill() waits on the process's queue, so it goes back there.
      {"another's kill, hidden errors",
       false,
       no,
       no,
       true,
       {E::kForeignKill},
       no,
       S::kForeignKill,
       {2, 1, 1, 1, 0}},
      {"another's kill, hidden errors, a broken pipe",
       false,
       no,
       no,
       true,
       {E::kHiddenBrokenPipe, E::kForeignKill},
       no,
       S::kForeignKill,
       {2, 1, 1, 0, 0}},
      {"another's tgkill, then a broken pipe merges into it",
       false,
       no,
       no,
       false,
       {E::kForeignTgkill, E::kBrokenPipe},
       S::kForeignTgkill,
       no,
       {2, 0, 1, 1, 0}},
      {"another's tgkill, hidden errors",
       false,
       no,
       no,
       true,
       {E::kForeignTgkill},
       S::kForeignTgkill,
       no,
       {2, 1, 1, 1, 0}},
      {"limit: a broken pipe, then another's tgkill merges into it",
       false,
       no,
       no,
       false,
       {E::kBrokenPipe, E::kForeignTgkill},
       no,
       no,
       {2, 0, 1, 0, 0}},
      {"its own kill and a broken pipe",
       false,
       no,
       no,
       false,
       {E::kSelfKill, E::kBrokenPipe},
       no,
       S::kOwn,
       {2, 0, 1, 0, 0}},
      {"limit: its own kill, hidden errors",
       false,
       no,
       no,
       true,
       {E::kSelfKill},
       no,
       no,
       {2, 1, 1, 0, 0}},
      {"limit: its own kill, EPIPE raising none",
       false,
       no,
       no,
       false,
       {E::kSelfKill, E::kEpipeWithoutOne},
       no,
       no,
       {2, 0, 1, 0, 0}},
      {"another's kill, EPIPE raising none",
       false,
       no,
       no,
       false,
       {E::kForeignKill, E::kEpipeWithoutOne},
       no,
       S::kForeignKill,
       {2, 0, 1, 1, 0}},
      // The caller blocks SIGPIPE: what was pending must still be, where it
      // was; the thread's status file tells the queues apart.
      {"blocks, none pending, a broken pipe",
       true,
       no,
       no,
       false,
       {E::kBrokenPipe},
       no,
       no,
       {1, 1, 1, 0, 0}},
      {"blocks, none pending, hidden errors, a broken pipe",
       true,
       no,
       no,
       true,
       {E::kHiddenBrokenPipe},
       no,
       no,
       {1, 2, 1, 0, 0}},
      {"blocks, its own write's pending, a broken pipe",
       true,
       S::kOwn,
       no,
       false,
       {E::kBrokenPipe},
       S::kOwn,
       no,
       {1, 1, 2, 1, 2}},
      {"blocks, another's tgkill pending, a broken pipe",
       true,
       S::kForeignTgkill,
       no,
       false,
       {E::kBrokenPipe},
       S::kForeignTgkill,
       no,
       {1, 1, 2, 1, 2}},
      {"blocks, its own write's pending, hidden errors",
       true,
       S::kOwn,
       no,
       true,
       {},
       S::kOwn,
       no,
       {1, 2, 1, 1, 2}},
      {"blocks, another's kill pending, a broken pipe",
       true,
       no,
       S::kForeignKill,
       false,
       {E::kBrokenPipe},
       no,
       S::kForeignKill,
       {1, 1, 2, 1, 2}},
      {"blocks, another's kill pending, hidden errors, a broken pipe",
       true,
       no,
       S::kForeignKill,
       true,
       {E::kHiddenBrokenPipe},
       no,
       S::kForeignKill,
       {1, 2, 2, 1, 2}},
      // Two pending before the call: the thread's is held aside, and each
      // goes back where it was.
      {"blocks, both pending, a broken pipe",
       true,
       S::kOwn,
       S::kForeignKill,
       false,
       {E::kBrokenPipe},
       S::kOwn,
       S::kForeignKill,
       {1, 1, 2, 1, 2}},
      {"blocks, both pending, hidden errors, nothing raised",
       true,
       S::kForeignTgkill,
       S::kForeignKill,
       true,
       {},
       S::kForeignTgkill,
       S::kForeignKill,
       {1, 2, 1, 1, 2}},
      {"blocks, its own raise and its own kill pending, hidden errors",
       true,
       S::kOwnTgkill,
       S::kOwn,
       true,
       {},
       S::kOwnTgkill,
       S::kOwn,
       {1, 2, 1, 1, 2}},
      {"blocks, its own write's pending, another's kill during",
       true,
       S::kOwn,
       no,
       false,
       {E::kForeignKill},
       S::kOwn,
       S::kForeignKill,
       {1, 1, 1, 1, 2}},
      // One pending before and one arriving during the call: each stays on
      // its queue, the held one put back first, so that one sent at the
      // thread merges into it, as it would have without the call.
      {"blocks, another's tgkill pending, another's kill during, hidden errors",
       true,
       S::kForeignTgkill,
       no,
       true,
       {E::kForeignKill},
       S::kForeignTgkill,
       S::kForeignKill,
       {1, 2, 1, 1, 2}},
      {"blocks, another's kill pending, another's tgkill during, hidden errors",
       true,
       no,
       S::kForeignKill,
       true,
       {E::kForeignTgkill},
       S::kForeignTgkill,
       S::kForeignKill,
       {1, 2, 2, 2, 2}},
      {"blocks, another's tgkill pending, its own tgkill during merges into it",
       true,
       S::kForeignTgkill,
       no,
       false,
       {E::kSelfTgkill},
       S::kForeignTgkill,
       no,
       {1, 1, 2, 2, 2}},
      // Without the status file (refused, or showing neither queue), one
      // still pending after a take shows that the one taken was the
      // thread's; else its siginfo tells: a tgkill's the thread's, a
      // kill()'s the process's.
      {"no status: blocks, another's kill pending, another's tgkill during, hidden errors",
       true,
       no,
       S::kForeignKill,
       true,
       {E::kForeignTgkill},
       S::kForeignTgkill,
       S::kForeignKill,
       {1, 3, 2, 2, 1},
       Refused::kNothing,
       Status::kRefused},
      {"no status: blocks, another's tgkill pending, its own kill during working writes",
       true,
       S::kForeignTgkill,
       no,
       false,
       {E::kSelfKill},
       S::kForeignTgkill,
       S::kOwn,
       {1, 2, 2, 2, 1},
       Refused::kNothing,
       Status::kRefused},
      {"blank status: blocks, both pending, hidden errors, nothing raised",
       true,
       S::kForeignTgkill,
       S::kForeignKill,
       true,
       {},
       S::kForeignTgkill,
       S::kForeignKill,
       {1, 4, 2, 2, 1},
       Refused::kNothing,
       Status::kBlank},
      {"blank status: blocks, both pending, a broken pipe",
       true,
       S::kOwn,
       S::kForeignKill,
       false,
       {E::kBrokenPipe},
       S::kOwn,
       S::kForeignKill,
       {1, 3, 2, 1, 1},
       Refused::kNothing,
       Status::kBlank},
      // A kernel that refuses a call costs the caller nothing more than
      // the guard: a refused block leaves everything as it was, a refused
      // put-back falls back to a tgkill() at the calling thread.
      {"refused block, a broken pipe",
       false,
       no,
       no,
       false,
       {E::kBrokenPipe},
       S::kOwn,
       no,
       {1, 0, 0, 0, 0},
       Refused::kBlock},
      {"blocks, another's tgkill pending, refused put-back, a broken pipe",
       true,
       S::kForeignTgkill,
       no,
       false,
       {E::kBrokenPipe},
       S::kOwnTgkill,
       no,
       {1, 1, 2, 1, 2},
       Refused::kPutBack},
      {"blocks, another's kill pending, refused put-back, a broken pipe",
       true,
       no,
       S::kForeignKill,
       false,
       {E::kBrokenPipe},
       S::kOwnTgkill,
       no,
       {1, 1, 2, 2, 2},
       Refused::kPutBack},
      {"blocks, both pending, hidden errors, refused put-back",
       true,
       S::kForeignTgkill,
       S::kForeignKill,
       true,
       {},
       S::kOwnTgkill,
       S::kForeignKill,
       {1, 2, 1, 1, 2},
       Refused::kPutBack},
      {"limit: refused take, a broken pipe",
       false,
       no,
       no,
       false,
       {E::kBrokenPipe},
       S::kOwn,
       no,
       {2, 0, 1, 0, 0},
       Refused::kTake},
      {"limit: refused sigpending, hidden errors, a broken pipe",
       false,
       no,
       no,
       true,
       {E::kHiddenBrokenPipe},
       S::kOwn,
       no,
       {2, 1, 0, 0, 0},
       Refused::kSigpending},
      // Not knowing what the caller had pending, the guard takes nothing: the
      // write's merges into the caller's own, as it would without the call.
      {"limit: blocks, its own write's pending, refused sigpending, a broken pipe",
       true,
       S::kOwn,
       no,
       false,
       {E::kBrokenPipe},
       S::kOwn,
       no,
       {1, 1, 0, 0, 0},
       Refused::kSigpending},
      // Without its own ids (a refused getpid or gettid), the guard takes
      // nothing, so it never signals by them: it costs what a refused take
      // costs, and a SIGPIPE pending before stays where it was.
      {"limit: refused getpid, a broken pipe",
       false,
       no,
       no,
       false,
       {E::kBrokenPipe},
       S::kOwn,
       no,
       {2, 0, 0, 0, 0},
       Refused::kGetpid},
      {"limit: refused getpid, blocks, another's tgkill pending, a broken pipe",
       true,
       S::kForeignTgkill,
       no,
       false,
       {E::kBrokenPipe},
       S::kForeignTgkill,
       no,
       {1, 1, 0, 0, 0},
       Refused::kGetpid},
      {"limit: refused gettid, blocks, another's kill pending, hidden errors, a broken pipe",
       true,
       no,
       S::kForeignKill,
       true,
       {E::kHiddenBrokenPipe},
       S::kOwn,
       S::kForeignKill,
       {1, 2, 0, 0, 0},
       Refused::kGettid},
      {"limit: refused gettid, blocks, its own kill pending, a broken pipe",
       true,
       no,
       S::kOwn,
       false,
       {E::kBrokenPipe},
       S::kOwn,
       S::kOwn,
       {1, 1, 0, 0, 0},
       Refused::kGettid},
  };
  for (const GuardRow &row : rows) {
    const bool refuses_an_id = row.refused == Refused::kGetpid || row.refused == Refused::kGettid;
    for (const pid_t refused_id : {-1, -38}) {
      if (!refuses_an_id && refused_id != -1) {
        continue;
      }
      SCOPED_TRACE(std::string(row.name) +
                   (refuses_an_id ? " (" + std::to_string(refused_id) + ")" : ""));
      kernel = Kernel{};
      kernel.blocked = row.caller_blocks;
      kernel.refused = row.refused;
      kernel.refused_id = refused_id;
      kernel.status = row.status;
      if (row.thread_before != no) {
        kernel.thread.raise(row.thread_before);
      }
      if (row.process_before != no) {
        kernel.process.raise(row.process_before);
      }
      kernel.active = true;
      {
        SigpipeGuard guard(row.sink_hides_errors);
        EXPECT_EQ(kernel.blocked, row.refused != Refused::kBlock) << "SIGPIPE during the writes";
        EXPECT_EQ(kernel.cancel_state, PTHREAD_CANCEL_DISABLE) << "cancellable during the writes";
        for (const Event event : row.events) {
          happen(event, guard);
        }
        guard.finish();
      }
      kernel.active = false;
      const Sender thread_after = kernel.thread.pending ? sender_of(kernel.thread.info) : no;
      const Sender process_after = kernel.process.pending ? sender_of(kernel.process.info) : no;
      EXPECT_STREQ(name_of(thread_after), name_of(row.thread_after)) << "pending on the thread";
      EXPECT_STREQ(name_of(process_after), name_of(row.process_after)) << "pending on the process";
      EXPECT_EQ(kernel.blocked, row.caller_blocks) << "the caller's mask";
      EXPECT_TRUE(kernel.other_blocked) << "the caller's other blocked signal (SIGUSR2)";
      EXPECT_EQ(kernel.cancel_state, PTHREAD_CANCEL_ENABLE) << "the caller's cancellation state";
      EXPECT_EQ(kernel.sigmask_calls, row.calls.sigmask) << "pthread_sigmask calls";
      EXPECT_EQ(kernel.sigpending_calls, row.calls.sigpending) << "sigpending calls";
      EXPECT_EQ(kernel.waits, row.calls.waits) << "rt_sigtimedwait calls";
      EXPECT_EQ(kernel.put_backs, row.calls.put_backs) << "rt_(tg)sigqueueinfo calls";
      EXPECT_EQ(kernel.status_reads, row.calls.status_reads) << "reads of the status file";
      // getpid and gettid once each where the call is to take a SIGPIPE: it
      // waits for one, or it was about to and got no id.
      const int id_calls = row.calls.waits > 0 || refuses_an_id ? 1 : 0;
      EXPECT_EQ(kernel.getpid_calls, id_calls) << "getpid calls";
      EXPECT_EQ(kernel.gettid_calls, id_calls) << "gettid calls";
      for (const std::string &fault : kernel.faults) {
        ADD_FAILURE() << fault;
      }
    }
  }
}

// A caller whose cancellation is already off keeps it off.
TEST(SigpipeGuard, LeavesACallersDisabledCancellationDisabled) {
  kernel = Kernel{};
  kernel.cancel_state = PTHREAD_CANCEL_DISABLE;
  kernel.active = true;
  {
    SigpipeGuard guard(false);
    guard.finish();
  }
  kernel.active = false;
  EXPECT_EQ(kernel.cancel_state, PTHREAD_CANCEL_DISABLE);
}

}  // namespace
