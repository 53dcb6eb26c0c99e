// The library against the system-log sink it was really built with (liblog,
// or the fallback sink), nothing interposed: each record must come out on
// standard error with the tag, the ERROR priority and the text, and a sink
// that is a pipe with no reader must not take the caller down.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdio_ext.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/deadline.h"
#include "support/descriptor_swap.h"
#include "support/output_capture.h"
#include "zelq_platform.h"

#ifndef ZELQ_RECORD_PREFIX
#error "ZELQ_RECORD_PREFIX: the regular expression that starts one record's line"
#endif

namespace {

std::string run_with_stderr_captured(void (*call)()) {
  zelq_test::OutputCapture capture(stderr);
  call();
  return capture.flushed();
}

TEST(LogSink, WritesEachRecordWithTagPriorityAndText) {
  const std::string written = run_with_stderr_captured(
      [] { zelq_platform_log(1, "sink.c", 9, 2, "value %d of %s", 17, "seventeen"); });
  const std::string prefix = ZELQ_RECORD_PREFIX;
  const std::regex records("^" + prefix +
                           "\n\\*\\*\\* Severe Error Below, File: sink\\.c, Line: 9\n\n" + prefix +
                           "value 17 of seventeen\n" + prefix + "\n\n$");
  EXPECT_TRUE(std::regex_match(written, records)) << "standard error was:\n" << written;
}

// The write end of a pipe whose read end is closed, in place of a standard
// stream's descriptor for the object's lifetime.
class BrokenPipe {
 public:
  explicit BrokenPipe(std::FILE *stream) : stream_(stream) {
    std::fflush(stream_);
    int ends[2];
    if (pipe(ends) != 0) {
      std::abort();
    }
    close(ends[0]);
    swap_ = std::make_unique<zelq_test::DescriptorSwap>(fileno(stream_), ends[1]);
    close(ends[1]);
  }
  ~BrokenPipe() {
    // What the failed writes left in the stream's buffer is dropped, not
    // flushed to the restored descriptor.
    __fpurge(stream_);
    std::clearerr(stream_);
  }
  BrokenPipe(const BrokenPipe &) = delete;
  BrokenPipe &operator=(const BrokenPipe &) = delete;

 private:
  std::FILE *stream_;
  std::unique_ptr<zelq_test::DescriptorSwap> swap_;
};

bool sigpipe_pending() {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

bool same_signals(const sigset_t &left, const sigset_t &right) {
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (sigismember(&left, signal_number) != sigismember(&right, signal_number)) {
      return false;
    }
  }
  return true;
}

enum class Caller { kSigpipeUnblocked, kSigpipeBlocked };

// SIGPIPE's default action ends the process, so a log call that let one
// through would end this test with it. Standard output is fully buffered
// into a pipe; a message longer than its buffer is written during the call.
// (A SIGPIPE pending before the call: the guard's table below, in every
// setting.)
TEST(LogSink, ABrokenPipeOnEitherStreamIsIgnoredAndLeavesTheCallersSignalsAsTheyWere) {
  ASSERT_NE(signal(SIGPIPE, SIG_DFL), SIG_ERR);
  const std::string long_message(4 * BUFSIZ, 'p');
  struct Case {
    const char *name;
    std::FILE *stream;
    int severity;
    Caller caller;
  };
  const Case cases[] = {
      {"stdout, ordinary", stdout, 1, Caller::kSigpipeUnblocked},
      {"stdout, severe", stdout, 2, Caller::kSigpipeUnblocked},
      {"stderr, ordinary", stderr, 1, Caller::kSigpipeUnblocked},
      {"stderr, severe", stderr, 2, Caller::kSigpipeUnblocked},
      {"stdout, caller blocks SIGPIPE", stdout, 1, Caller::kSigpipeBlocked},
      {"stderr, caller blocks SIGPIPE", stderr, 2, Caller::kSigpipeBlocked},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    sigset_t sigpipe;
    sigemptyset(&sigpipe);
    sigaddset(&sigpipe, SIGPIPE);
    sigset_t original;
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &original), 0);
    if (c.caller != Caller::kSigpipeUnblocked) {
      ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &sigpipe, nullptr), 0);
    }
    sigset_t before;
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &before), 0);
    {
      const BrokenPipe broken(c.stream);
      zelq_platform_log(1, "pipe.c", 3, c.severity, "%s", long_message.c_str());
    }
    sigset_t after;
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &after), 0);
    EXPECT_TRUE(same_signals(before, after)) << "the caller's signal mask changed";
    EXPECT_FALSE(sigpipe_pending()) << "the call's own SIGPIPE was left pending";
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &original, nullptr), 0);
  }
}

// ---- SIGPIPE from elsewhere: what the guard must leave alone ------------
//
// Each case runs in a child of its own, with a handler that counts
// deliveries, its standard output and error piped to this process (or one
// of them broken). A SIGPIPE "from outside" is sent by this process while
// the child is inside the call: the child's message is far longer than a
// pipe holds, so once its first bytes arrive here the call cannot end
// until this process has read the rest. For the system-log sink the child
// fills its standard-error pipe first, so the call waits there as well.

enum class Scenario {
  kNone,
  kExternalDuringTheCall,
  kThreadDirectedDuringTheCall,
  kPendingBefore,
  kRaisedWithOnePending
};
enum class WhichSink { kStdout, kSystemLog };

// Where the child makes the call: on its main thread or a second one (the
// main thread then blocks SIGPIPE, so that one from outside waits for the
// caller), or as the first process of a pid namespace of its own, where
// the sender of a SIGPIPE from outside has no pid (si_pid 0) and the
// caller's own pid is 1.
enum class Setting { kMainThread, kSecondThread, kForeignPidNamespace };
struct NamedSetting {
  Setting setting;
  const char *name;
};
constexpr NamedSetting kSettings[] = {
    {Setting::kMainThread, "main thread"},
    {Setting::kSecondThread, "second thread"},
    {Setting::kForeignPidNamespace, "pid namespace of its own"},
};

// In a child: the write end of a pipe whose read end is closed, in place of
// `descriptor`.
void break_descriptor(int descriptor) {
  int ends[2];
  if (pipe(ends) != 0) {
    _exit(90);
  }
  close(ends[0]);
  dup2(ends[1], descriptor);
  close(ends[1]);
}

struct SigpipeCase {
  const char *name;
  Scenario scenario;
  bool caller_blocks;
  WhichSink sink;
  // What the child sees: deliveries when the call has returned, SIGPIPE
  // pending then, and deliveries once it unblocks SIGPIPE itself.
  int delivered_by_return;
  bool pending_after;
  int delivered_after_unblocking;
};

struct ChildOutcome {
  int skipped = 0;  // the setting could not be made (not root, say)
  int delivered_by_return = -1;
  int pending_after = -1;
  int mask_unchanged = -1;
  int delivered_after_unblocking = -1;
};

volatile sig_atomic_t deliveries = 0;
void count_delivery(int) { deliveries = deliveries + 1; }

constexpr size_t kLongMessage = 1 << 20;

// Fills the descriptor table: the limit a few above the highest descriptor
// open, and every free one below it taken (by /dev/null, so that a closed
// standard stream that gets filled is a harmless one), so that each open
// fails with EMFILE from here on.
bool fill_descriptor_table() {
  int highest = 0;
  for (int descriptor = 0; descriptor < 4096; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) >= 0) {
      highest = descriptor;
    }
  }
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(highest + 8);
  const int null = open("/dev/null", O_WRONLY);
  if (null < 0 || setrlimit(RLIMIT_NOFILE, &limit) != 0) {
    return false;
  }
  while (dup(null) >= 0) {
  }
  return errno == EMFILE && open("/proc/self/status", O_RDONLY) < 0;
}

struct CallInChild {
  const SigpipeCase *c;
  Setting setting;
  int tid_fd;
  ChildOutcome outcome;
};

void *call_in_child(void *argument) {
  CallInChild &call = *static_cast<CallInChild *>(argument);
  const SigpipeCase &c = *call.c;
  // Where a SIGPIPE from outside is aimed at this thread, the test needs
  // its id first.
  const pid_t caller = static_cast<pid_t>(gettid());
  if (write(call.tid_fd, &caller, sizeof caller) != sizeof caller) {
    _exit(95);
  }
  sigset_t sigpipe;
  sigemptyset(&sigpipe);
  sigaddset(&sigpipe, SIGPIPE);
  if (c.caller_blocks) {
    pthread_sigmask(SIG_BLOCK, &sigpipe, nullptr);
  } else {
    pthread_sigmask(SIG_UNBLOCK, &sigpipe, nullptr);
  }
  if (c.scenario == Scenario::kRaisedWithOnePending) {
    break_descriptor(c.sink == WhichSink::kStdout ? STDOUT_FILENO : STDERR_FILENO);
  }
  if (c.scenario == Scenario::kPendingBefore || c.scenario == Scenario::kRaisedWithOnePending) {
    kill(getpid(), SIGPIPE);  // process-directed, as from another process
  }
  const bool from_outside = c.scenario == Scenario::kExternalDuringTheCall ||
                            c.scenario == Scenario::kThreadDirectedDuringTheCall;
  if (from_outside && c.sink == WhichSink::kSystemLog) {
    // Fill the pipe, so that the call's first record waits for the reader.
    const int flags = fcntl(STDERR_FILENO, F_GETFL);
    fcntl(STDERR_FILENO, F_SETFL, flags | O_NONBLOCK);
    const std::string filler(4096, 'f');
    while (write(STDERR_FILENO, filler.data(), filler.size()) > 0) {
    }
    while (write(STDERR_FILENO, filler.data(), 1) > 0) {
    }
    fcntl(STDERR_FILENO, F_SETFL, flags);
  }
  ChildOutcome &outcome = call.outcome;
  const std::string message(kLongMessage, 'm');
  sigset_t before;
  pthread_sigmask(SIG_SETMASK, nullptr, &before);
  zelq_platform_log(1, "pipe.c", 5, 1, "%s", message.c_str());
  outcome.delivered_by_return = deliveries;
  outcome.pending_after = sigpipe_pending() ? 1 : 0;
  sigset_t after;
  pthread_sigmask(SIG_SETMASK, nullptr, &after);
  outcome.mask_unchanged = same_signals(before, after) ? 1 : 0;
  __fpurge(stdout);
  pthread_sigmask(SIG_UNBLOCK, &sigpipe, nullptr);
  outcome.delivered_after_unblocking = deliveries - outcome.delivered_by_return;
  return nullptr;
}

[[noreturn]] void report(const ChildOutcome &outcome, int result_fd) {
  const bool sent = write(result_fd, &outcome, sizeof outcome) == sizeof outcome;
  _exit(sent ? 0 : 91);
}

// The namespace's parent: unshares the pid namespace, so that its child is
// that namespace's first process, and ends as that ends. Returns in the
// child. Both are in the process group that the test signals, so a
// SIGPIPE from outside reaches the caller inside at once, as it reaches a
// caller that is the test's own child; the parent ignores its copy.
void enter_foreign_pid_namespace(int result_fd) {
  if (unshare(CLONE_NEWPID) != 0) {
    ChildOutcome skipped;
    skipped.skipped = 1;
    report(skipped, result_fd);
  }
  signal(SIGPIPE, SIG_IGN);
  const pid_t inner = fork();
  if (inner == 0) {
    // Ends with its parent, should the test kill that on a stall: the
    // namespace's first process would otherwise hold the test's pipes.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    return;  // run_sigpipe_case installs the counting handler
  }
  int status = 0;
  while (waitpid(inner, &status, 0) < 0 && errno == EINTR) {
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 94);
}

[[noreturn]] void run_sigpipe_case(const SigpipeCase &c, Setting setting, int result_fd,
                                   int tid_fd) {
  if (setting == Setting::kForeignPidNamespace) {
    enter_foreign_pid_namespace(result_fd);
  }
  struct sigaction counting {};
  counting.sa_handler = count_delivery;
  sigemptyset(&counting.sa_mask);
  sigaction(SIGPIPE, &counting, nullptr);
  CallInChild call{&c, setting, tid_fd, {}};
  if (setting == Setting::kSecondThread) {
    sigset_t sigpipe;
    sigemptyset(&sigpipe);
    sigaddset(&sigpipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &sigpipe, nullptr);
    pthread_t caller;
    if (pthread_create(&caller, nullptr, call_in_child, &call) != 0 ||
        pthread_join(caller, nullptr) != 0) {
      _exit(92);
    }
  } else {
    call_in_child(&call);
  }
  report(call.outcome, result_fd);
}

// Runs one case in a child and reads everything it writes; sends the
// SIGPIPE from outside once the child is inside the call.
ChildOutcome outcome_of(const SigpipeCase &c, Setting setting) {
  int out[2];
  int err[2];
  int result[2];
  int tid[2];
  if (pipe(out) != 0 || pipe(err) != 0 || pipe(result) != 0 || pipe(tid) != 0) {
    ADD_FAILURE() << "no pipes";
    return {};
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);  // a process group of its own, which the SIGPIPE goes to
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    for (const int descriptor : {out[0], out[1], err[0], err[1], result[0], tid[0]}) {
      close(descriptor);
    }
    run_sigpipe_case(c, setting, result[1], tid[1]);
  }
  setpgid(child, child);  // as the child does, whichever runs first
  close(out[1]);
  close(err[1]);
  close(result[1]);
  close(tid[1]);
  pid_t caller = 0;
  const bool tid_received = read(tid[0], &caller, sizeof caller) == sizeof caller;
  close(tid[0]);
  const bool at_thread = c.scenario == Scenario::kThreadDirectedDuringTheCall;
  const bool external = c.scenario == Scenario::kExternalDuringTheCall || at_thread;
  // Far enough into the message that only stdio's last block may be left.
  const size_t trigger = c.sink == WhichSink::kStdout ? 1 : kLongMessage - 2 * BUFSIZ;
  size_t stdout_bytes = 0;
  bool sent = false;
  bool out_open = true;
  bool err_open = true;
  char buffer[65536];
  const auto call_deadline_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(zelq_test::call_deadline()).count();
  while (out_open || err_open) {
    // Standard error is left full until the SIGPIPE is sent.
    const bool read_err = err_open && (!external || sent || c.sink == WhichSink::kStdout);
    pollfd polled[2] = {{out_open ? out[0] : -1, POLLIN, 0}, {read_err ? err[0] : -1, POLLIN, 0}};
    // Bounded: should the child wait on a pipe that this loop does not
    // read yet, the case fails naming it instead of hanging the suite.
    const int ready = poll(polled, 2, static_cast<int>(call_deadline_ms));
    if (ready == 0) {
      ADD_FAILURE() << "the child's writes stalled for " << call_deadline_ms << " ms";
      kill(-child, SIGKILL);
      break;
    }
    if (ready < 0) {
      continue;
    }
    if (polled[0].revents != 0) {
      const ssize_t got = read(out[0], buffer, sizeof buffer);
      out_open = got > 0;
      stdout_bytes += got > 0 ? static_cast<size_t>(got) : 0;
    }
    if (read_err && polled[1].revents != 0) {
      err_open = read(err[0], buffer, sizeof buffer) > 0;
    }
    if (external && !sent && stdout_bytes >= trigger) {
      // Another process's tgkill at the calling thread, or its kill.
      if (at_thread) {
        syscall(SYS_tgkill, child, caller, SIGPIPE);
      } else {
        kill(-child, SIGPIPE);
      }
      sent = true;
    }
  }
  ChildOutcome outcome;
  const bool received = read(result[0], &outcome, sizeof outcome) == sizeof outcome;
  close(out[0]);
  close(err[0]);
  close(result[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE((tid_received || outcome.skipped == 1) && received && WIFEXITED(status) &&
              WEXITSTATUS(status) == 0)
      << "the child ended without its outcome, status " << status;
  EXPECT_TRUE(!external || sent || outcome.skipped == 1) << "the child's message never arrived";
  return outcome;
}

// A caller that lets SIGPIPE through cannot have one pending before the
// call (it would have been delivered), so those scenarios are asked only
// of callers that block it.
TEST(LogSink, TheGuardTakesOnlyTheSigpipeItsOwnWritesRaised) {
  const SigpipeCase cases[] = {
      {"none, unblocked, stdout", Scenario::kNone, false, WhichSink::kStdout, 0, false, 0},
      {"none, unblocked, system log", Scenario::kNone, false, WhichSink::kSystemLog, 0, false, 0},
      {"none, blocked, stdout", Scenario::kNone, true, WhichSink::kStdout, 0, false, 0},
      {"none, blocked, system log", Scenario::kNone, true, WhichSink::kSystemLog, 0, false, 0},
      {"external during the call, unblocked, stdout", Scenario::kExternalDuringTheCall, false,
       WhichSink::kStdout, 1, false, 0},
      {"external during the call, unblocked, system log", Scenario::kExternalDuringTheCall, false,
       WhichSink::kSystemLog, 1, false, 0},
      {"external during the call, blocked, stdout", Scenario::kExternalDuringTheCall, true,
       WhichSink::kStdout, 0, true, 1},
      {"external during the call, blocked, system log", Scenario::kExternalDuringTheCall, true,
       WhichSink::kSystemLog, 0, true, 1},
      {"another's tgkill at the caller, unblocked, stdout", Scenario::kThreadDirectedDuringTheCall,
       false, WhichSink::kStdout, 1, false, 0},
      {"another's tgkill at the caller, unblocked, system log",
       Scenario::kThreadDirectedDuringTheCall, false, WhichSink::kSystemLog, 1, false, 0},
      {"another's tgkill at the caller, blocked, system log",
       Scenario::kThreadDirectedDuringTheCall, true, WhichSink::kSystemLog, 0, true, 1},
      {"pending before, blocked, stdout", Scenario::kPendingBefore, true, WhichSink::kStdout, 0,
       true, 1},
      {"pending before, blocked, system log", Scenario::kPendingBefore, true, WhichSink::kSystemLog,
       0, true, 1},
      {"raised with one pending, blocked, stdout broken", Scenario::kRaisedWithOnePending, true,
       WhichSink::kStdout, 0, true, 1},
      {"raised with one pending, blocked, system log broken", Scenario::kRaisedWithOnePending, true,
       WhichSink::kSystemLog, 0, true, 1},
  };
  for (const NamedSetting &each : kSettings) {
    const Setting setting = each.setting;
    for (const SigpipeCase &c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + each.name);
      // The caller's id inside a pid namespace of its own is not the one
      // the test can aim at.
      if (setting == Setting::kForeignPidNamespace &&
          c.scenario == Scenario::kThreadDirectedDuringTheCall) {
        continue;
      }
      const SigpipeCase &expected = c;
      const ChildOutcome outcome = outcome_of(c, setting);
      if (outcome.skipped == 1) {
        std::printf("skipped: %s, %s (the setting could not be made)\n", c.name, each.name);
        continue;
      }
      EXPECT_EQ(outcome.delivered_by_return, expected.delivered_by_return);
      EXPECT_EQ(outcome.pending_after, expected.pending_after ? 1 : 0);
      EXPECT_EQ(outcome.delivered_after_unblocking, expected.delivered_after_unblocking);
      EXPECT_EQ(outcome.mask_unchanged, 1);
    }
  }
}

// ---- SIGPIPEs on both queues, and the caller's other signals -----------
//
// In a child of its own, with both streams going to a pipe that a sibling
// thread reads: before or during the call, SIGPIPEs are sent to the
// calling thread (pthread_kill, SI_TKILL) and to the process (sigqueue,
// SI_QUEUE: a kill() of its own would look like a write's, a limit the
// header states), and a blocked SIGUSR2 is pending throughout. The sibling
// blocks SIGPIPE too, so that a process-directed one waits for the caller,
// unless the case has it take SIGPIPE at its default action: then a
// SIGPIPE sent at the caller and handed to the sibling ends the child.
// Afterwards every SIGPIPE sent must still be pending (one a queue), or
// delivered where the caller lets SIGPIPE through, and SIGUSR2 blocked and
// pending, untouched. The guard tells the queues apart by the thread's
// status file. Where that shows no pending signal (the test asks it
// first), the ones it cannot place wait on the calling thread, where two
// merge.

enum class Sent { kNone, kThread, kProcess };
struct QueuesCase {
  const char *name;
  bool caller_blocks;
  Sent before_first;
  Sent before_second;
  Sent during;                         // by the sibling, once the call's first bytes arrive
  int sigpipes_after;                  // pending (blocked) or delivered (let through)
  int sigpipes_after_unshown;          // the same, where the status file shows no queue
  bool sibling_takes_sigpipe = false;  // unblocked in the sibling, default action
};

struct QueuesOutcome {
  int sigpipes_after = -1;
  int sigusr2_blocked_and_pending = -1;
};

struct Sibling {
  int read_end;
  pthread_t caller;
  Sent during;
  bool takes_sigpipe;
};

void send_sigpipe(Sent to, pthread_t caller) {
  if (to == Sent::kThread) {
    pthread_kill(caller, SIGPIPE);
  } else if (to == Sent::kProcess) {
    sigqueue(getpid(), SIGPIPE, sigval{});
  }
}

// Reads the pipe until every writer has closed it, sending the SIGPIPE of
// the case once the call's first bytes have arrived.
void *read_and_send(void *argument) {
  const Sibling &sibling = *static_cast<Sibling *>(argument);
  if (sibling.takes_sigpipe) {
    sigset_t sigpipe;
    sigemptyset(&sigpipe);
    sigaddset(&sigpipe, SIGPIPE);
    pthread_sigmask(SIG_UNBLOCK, &sigpipe, nullptr);
  }
  char buffer[4096];
  bool sent = false;
  while (read(sibling.read_end, buffer, sizeof buffer) > 0) {
    if (!sent) {
      send_sigpipe(sibling.during, sibling.caller);
      sent = true;
    }
  }
  return nullptr;
}

// Takes every pending SIGPIPE, without waiting, and counts them.
int take_pending_sigpipes() {
  sigset_t sigpipe;
  sigemptyset(&sigpipe);
  sigaddset(&sigpipe, SIGPIPE);
  const timespec no_wait{0, 0};
  int taken = 0;
  while (sigtimedwait(&sigpipe, nullptr, &no_wait) == SIGPIPE) {
    ++taken;
  }
  return taken;
}

[[noreturn]] void report_queues(const QueuesOutcome &outcome, int result_fd) {
  const bool sent = write(result_fd, &outcome, sizeof outcome) == sizeof outcome;
  _exit(sent ? 0 : 92);
}

[[noreturn]] void run_queues_case(const QueuesCase &c, int result_fd) {
  struct sigaction counting {};
  counting.sa_handler = c.sibling_takes_sigpipe ? SIG_DFL : count_delivery;
  sigemptyset(&counting.sa_mask);
  sigaction(SIGPIPE, &counting, nullptr);
  // The sibling inherits a mask that blocks SIGPIPE, so that none sent to
  // the process is delivered to it.
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGPIPE);
  sigaddset(&blocked, SIGUSR2);
  pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
  int streams[2];
  if (pipe(streams) != 0) {
    _exit(90);
  }
  std::fflush(nullptr);
  dup2(streams[1], STDOUT_FILENO);
  dup2(streams[1], STDERR_FILENO);
  close(streams[1]);
  Sibling sibling{streams[0], pthread_self(), c.during, c.sibling_takes_sigpipe};
  pthread_t reader;
  if (pthread_create(&reader, nullptr, read_and_send, &sibling) != 0) {
    _exit(91);
  }
  pthread_kill(pthread_self(), SIGUSR2);
  send_sigpipe(c.before_first, pthread_self());
  send_sigpipe(c.before_second, pthread_self());
  if (!c.caller_blocks) {
    sigset_t sigpipe;
    sigemptyset(&sigpipe);
    sigaddset(&sigpipe, SIGPIPE);
    pthread_sigmask(SIG_UNBLOCK, &sigpipe, nullptr);
  }
  // Longer than the pipe holds, so that the call waits for the sibling.
  const std::string message(kLongMessage, 'q');
  zelq_platform_log(1, "queues.c", 7, 1, "%s", message.c_str());
  QueuesOutcome outcome;
  sigset_t mask;
  sigset_t pending;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  sigpending(&pending);
  outcome.sigusr2_blocked_and_pending =
      sigismember(&mask, SIGUSR2) == 1 && sigismember(&pending, SIGUSR2) == 1 ? 1 : 0;
  outcome.sigpipes_after = c.caller_blocks ? take_pending_sigpipes() : deliveries;
  __fpurge(stdout);
  const int null_device = open("/dev/null", O_WRONLY);
  dup2(null_device, STDOUT_FILENO);
  dup2(null_device, STDERR_FILENO);
  pthread_join(reader, nullptr);
  report_queues(outcome, result_fd);
}

// Whether this kernel's status file of a thread shows the signals pending
// for it (SigPnd): a SIGUSR1 sent at this thread, blocked, then taken.
bool status_shows_pending_signals() {
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  sigset_t old_mask;
  pthread_sigmask(SIG_BLOCK, &usr1, &old_mask);
  pthread_kill(pthread_self(), SIGUSR1);
  std::string status;
  if (FILE *file =
          std::fopen(("/proc/self/task/" + std::to_string(gettid()) + "/status").c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, file) != nullptr) {
      status += line;
    }
    std::fclose(file);
  }
  const timespec no_wait{0, 0};
  sigtimedwait(&usr1, nullptr, &no_wait);
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  // SIGUSR1 is signal 10: bit 9 of the set, the third hexadecimal digit
  // from the right.
  std::smatch match;
  return std::regex_search(status, match, std::regex("\nSigPnd:\\s*([0-9a-f]{16})\n")) &&
         (std::stoull(match[1].str(), nullptr, 16) & (1ULL << (SIGUSR1 - 1))) != 0;
}

TEST(LogSink, EverySigpipeSentBeforeOrDuringTheCallOutlastsIt) {
  const Sent no = Sent::kNone;
  const QueuesCase cases[] = {
      {"one on each queue before", true, Sent::kThread, Sent::kProcess, no, 2, 2},
      {"the process's before, the thread's during", true, Sent::kProcess, no, Sent::kThread, 2, 1},
      {"the thread's before, the process's during", true, Sent::kThread, no, Sent::kProcess, 2, 1},
      {"none before, a sibling's pthread_kill during", true, no, no, Sent::kThread, 1, 1},
      // Both sent at the caller merge there, as without the call; none may
      // reach the sibling, whose default action would end the child.
      {"the thread's before, a sibling's pthread_kill during, the sibling takes SIGPIPE", true,
       Sent::kThread, no, Sent::kThread, 1, 1, true},
      {"let through, a sibling's pthread_kill during", false, no, no, Sent::kThread, 1, 1},
      {"let through, none sent", false, no, no, no, 0, 0},
  };
  const bool shown = status_shows_pending_signals();
  std::printf("the status file %s the pending signals\n", shown ? "shows" : "does not show");
  for (const QueuesCase &c : cases) {
    SCOPED_TRACE(c.name);
    int result[2];
    ASSERT_EQ(pipe(result), 0);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(result[0]);
      run_queues_case(c, result[1]);
    }
    close(result[1]);
    QueuesOutcome outcome;
    const bool received = read(result[0], &outcome, sizeof outcome) == sizeof outcome;
    close(result[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(received && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the child ended without its outcome, status " << status;
    EXPECT_EQ(outcome.sigpipes_after, shown ? c.sigpipes_after : c.sigpipes_after_unshown)
        << "SIGPIPEs pending or delivered";
    EXPECT_EQ(outcome.sigusr2_blocked_and_pending, 1) << "the caller's blocked SIGUSR2";
  }
}

// ---- errno --------------------------------------------------------------

// A caller logs between a failing call and reading errno: in a child
// (SIGPIPE at its default action, so that a SIGPIPE let through ends it),
// with each sink healthy, closed or a broken pipe in turn, the call
// returns, errno is the caller's, and %m names the caller's error on each
// sink that worked, even where the other's write failed and set errno
// itself, and with the descriptor table full. Switched off, nothing is
// written. Where the caller blocks SIGPIPE with one pending, which the
// guard holds aside, the guard's last system calls come before errno is
// put back: with the table full it cannot read the thread's status, and
// its take after the writes finds nothing (EAGAIN).
TEST(LogSink, EachSinkFailingInTurnLeavesTheCallerAliveWithItsErrno) {
  enum class Stream { kHealthy, kClosed, kBroken };
  struct Case {
    const char *name;
    Stream out;
    Stream err;
    bool table_full;
    int always;
    bool sigpipe_held = false;
  };
  const Case cases[] = {
      {"both healthy", Stream::kHealthy, Stream::kHealthy, false, 1},
      {"switched off", Stream::kHealthy, Stream::kHealthy, false, 0},
      {"stdout closed", Stream::kClosed, Stream::kHealthy, false, 1},
      {"stderr closed", Stream::kHealthy, Stream::kClosed, false, 1},
      {"stderr broken", Stream::kHealthy, Stream::kBroken, false, 1},
      {"stderr broken, descriptor table full", Stream::kHealthy, Stream::kBroken, true, 1},
      {"stdout broken, stderr closed", Stream::kBroken, Stream::kClosed, false, 1},
      // (A closed stream and a full table exclude each other: the first
      // open would take the closed stream's descriptor.)
      {"stdout broken, stderr broken, descriptor table full", Stream::kBroken, Stream::kBroken,
       true, 1},
      {"stdout broken, descriptor table full", Stream::kBroken, Stream::kHealthy, true, 1},
      {"a SIGPIPE held", Stream::kHealthy, Stream::kHealthy, false, 1, true},
      {"a SIGPIPE held, descriptor table full", Stream::kHealthy, Stream::kHealthy, true, 1, true},
  };
  const std::string caller_error = std::strerror(EDOM);
  zelq_disable_runtime_log();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int out[2];
    int err[2];
    int result[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(err), 0);
    ASSERT_EQ(pipe(result), 0);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(SIGPIPE, SIG_DFL);
      close(result[0]);
      close(out[0]);
      close(err[0]);
      const auto give = [](Stream stream, int descriptor, int pipe_end) {
        if (stream == Stream::kBroken) {
          break_descriptor(descriptor);
        } else if (stream == Stream::kClosed) {
          close(descriptor);
        } else {
          dup2(pipe_end, descriptor);
        }
      };
      give(c.out, STDOUT_FILENO, out[1]);
      give(c.err, STDERR_FILENO, err[1]);
      close(out[1]);
      close(err[1]);
      setvbuf(stdout, nullptr, _IONBF, 0);
      if (c.sigpipe_held) {
        sigset_t sigpipe;
        sigemptyset(&sigpipe);
        sigaddset(&sigpipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &sigpipe, nullptr);
        pthread_kill(pthread_self(), SIGPIPE);
      }
      if (c.table_full && !fill_descriptor_table()) {
        _exit(93);
      }
      errno = EDOM;
      zelq_platform_log(c.always, "errno.c", 1, 2, "failed: %m");
      const int errno_after = errno;
      _exit(write(result[1], &errno_after, sizeof errno_after) == sizeof errno_after ? 0 : 91);
    }
    close(out[1]);
    close(err[1]);
    close(result[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const auto read_all = [](int descriptor) {
      std::string text;
      char buffer[4096];
      for (ssize_t got; (got = read(descriptor, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
      }
      close(descriptor);
      return text;
    };
    const std::string out_text = read_all(out[0]);
    const std::string err_text = read_all(err[0]);
    int errno_after = 0;
    const bool received = read(result[0], &errno_after, sizeof errno_after) == sizeof errno_after;
    close(result[0]);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 && received)
        << "the child did not return from the call, status " << status;
    EXPECT_EQ(errno_after, EDOM) << "errno is " << std::strerror(errno_after);
    if (c.always == 0) {
      EXPECT_EQ(out_text + err_text, "");
      continue;
    }
    if (c.out == Stream::kHealthy) {
      EXPECT_NE(out_text.find("failed: " + caller_error + "\n"), std::string::npos) << out_text;
    }
    if (c.err == Stream::kHealthy) {
      EXPECT_NE(err_text.find("failed: " + caller_error), std::string::npos) << err_text;
    }
  }
}

// ---- Cancellation ---------------------------------------------------------

// A thread cancelled while its log call is blocked in a write: in a child,
// both streams are one pipe that the child's main thread reads. Once the
// call's first bytes arrive, the main thread cancels the caller and closes
// the pipe, so the call's writes fail with EPIPE and raise SIGPIPE. The
// call must finish, and the cancellation act at the caller's next
// cancellation point, where its cleanup handler finds SIGPIPE unblocked,
// none pending and none delivered.
struct CancelledCall {
  int read_end;
  int mask_had_sigpipe = -1;
  int pending_in_cleanup = -1;
  int delivered_in_cleanup = -1;
  int returned_from_call = 0;
};

void record_in_cleanup(void *argument) {
  auto &call = *static_cast<CancelledCall *>(argument);
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  call.mask_had_sigpipe = sigismember(&mask, SIGPIPE);
  call.pending_in_cleanup = sigpipe_pending() ? 1 : 0;
  call.delivered_in_cleanup = deliveries;
}

void *log_until_cancelled(void *argument) {
  auto &call = *static_cast<CancelledCall *>(argument);
  const std::string message(kLongMessage, 'c');
  pthread_cleanup_push(record_in_cleanup, &call);
  zelq_platform_log(1, "cancel.c", 1, 1, "%s", message.c_str());
  call.returned_from_call = 1;
  pthread_testcancel();
  pthread_cleanup_pop(0);
  return nullptr;
}

TEST(LogSink, ACancelledCallFinishesAndLeavesWithTheCallersMaskAndNoSigpipe) {
  int result[2];
  ASSERT_EQ(pipe(result), 0);
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(result[0]);
    struct sigaction counting {};
    counting.sa_handler = count_delivery;
    sigemptyset(&counting.sa_mask);
    sigaction(SIGPIPE, &counting, nullptr);
    int streams[2];
    if (pipe(streams) != 0) {
      _exit(90);
    }
    dup2(streams[1], STDOUT_FILENO);
    dup2(streams[1], STDERR_FILENO);
    close(streams[1]);
    CancelledCall call{streams[0]};
    pthread_t caller;
    if (pthread_create(&caller, nullptr, log_until_cancelled, &call) != 0) {
      _exit(91);
    }
    char first[1];
    const bool inside = read(streams[0], first, sizeof first) == 1;
    pthread_cancel(caller);
    close(streams[0]);
    void *ended = nullptr;
    pthread_join(caller, &ended);
    const int facts[] = {inside ? 1 : 0,          ended == PTHREAD_CANCELED ? 1 : 0,
                         call.returned_from_call, call.mask_had_sigpipe,
                         call.pending_in_cleanup, call.delivered_in_cleanup};
    _exit(write(result[1], facts, sizeof facts) == sizeof facts ? 0 : 92);
  }
  close(result[1]);
  int facts[6] = {-1, -1, -1, -1, -1, -1};
  const bool received = read(result[0], facts, sizeof facts) == sizeof facts;
  close(result[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(received && WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the child ended without its outcome, status " << status;
  EXPECT_EQ(facts[0], 1) << "the call's first bytes never arrived";
  EXPECT_EQ(facts[1], 1) << "the caller was not cancelled";
  EXPECT_EQ(facts[2], 1) << "cancelled inside the call";
  EXPECT_EQ(facts[3], 0) << "SIGPIPE still blocked in the cleanup handler";
  EXPECT_EQ(facts[4], 0) << "a SIGPIPE pending in the cleanup handler";
  EXPECT_EQ(facts[5], 0) << "the call's SIGPIPE delivered";
}

}  // namespace
