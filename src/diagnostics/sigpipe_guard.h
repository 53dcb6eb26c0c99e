// The log's SIGPIPE guard: holds SIGPIPE and cancellation back while a
// call writes, then takes the SIGPIPE that the call's own writes raised.
#pragma once

#include <signal.h>

namespace zelq_sigpipe {

// The calling process's and thread's ids, and whether both were given.
struct OwnIds {
  long pid = 0;
  long tid = 0;
  bool known = false;
};

// Where a pending SIGPIPE waits: for the calling thread, or for any
// thread of the process.
enum class Queue { kThread, kProcess };

// Blocks SIGPIPE for the calling thread from construction to finish(),
// then takes the one SIGPIPE that the writes in between raised, if any,
// puts back every other one it took, each where it waited, and restores
// the caller's mask and cancellation state. Where the block is refused it
// does nothing else.
// `sink_hides_errors`: the system-log sink reports success even when its
// write failed.
class SigpipeGuard {
 public:
  explicit SigpipeGuard(bool sink_hides_errors) noexcept;
  SigpipeGuard(const SigpipeGuard &) = delete;
  SigpipeGuard &operator=(const SigpipeGuard &) = delete;

  // Called with each write's failure; `error` is what the write left in errno.
  void note_failure(int error) noexcept;
  // Takes the call's own SIGPIPE and restores the mask. May change errno.
  void finish() noexcept;

 private:
  bool may_have_raised_one() const noexcept;
  bool knows_own_ids() noexcept;
  void hold_the_callers() noexcept;

  sigset_t caller_mask_{};
  siginfo_t held_{};  // the caller's pending SIGPIPE, kept aside meanwhile
  OwnIds ids_{};
  int caller_cancel_state_ = 0;
  Queue held_queue_ = Queue::kThread;
  bool sink_hides_errors_;
  bool blocked_ = false;
  bool caller_blocks_ = false;
  bool holding_ = false;
  bool callers_unknown_ = false;  // whether the caller had one pending
  // The kernel's view of both queues could be read when the held one was
  // taken (queues_shown_), and the process's had one more (process_left_).
  bool queues_shown_ = false;
  bool process_left_ = false;
  bool broken_pipe_ = false;
  bool ids_asked_ = false;
};

}  // namespace zelq_sigpipe
