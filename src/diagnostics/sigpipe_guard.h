// The log's SIGPIPE guard: holds SIGPIPE back while a call writes, and
// takes exactly the one that the call's own writes raised.
#pragma once

#include <signal.h>

#include <cstddef>

namespace zelq_sigpipe {

// What a thread's status file says of SIGPIPE in its own pending set.
enum class ThreadPending { kNo, kYes, kUnreadable };

// Reads the "SigPnd:" line out of a status file's bytes, given in chunks
// of any size. The line must be whole (ended by its newline) and hold
// one to sixteen hex digits after the colon and its blanks; anything else,
// the file ending before it, or more than kByteLimit bytes, is unreadable.
class StatusScan {
 public:
  // A real status file is a few KiB (its "Groups:" line about 7 bytes a
  // group); this bound leaves room for thousands of groups.
  static constexpr std::size_t kByteLimit = 32768;  // 32 KiB

  // Takes the next chunk; returns true while more bytes are wanted.
  bool feed(const char *bytes, std::size_t count) noexcept;
  // The answer once the bytes end (or feed has returned false).
  ThreadPending answer() const noexcept;

 private:
  void end_line() noexcept;

  char line_[64] = {};
  std::size_t used_ = 0;
  std::size_t seen_ = 0;
  bool too_long_ = false;
  bool done_ = false;
  ThreadPending answer_ = ThreadPending::kUnreadable;
};

// Opens the calling thread's status file (/proc/thread-self/status, or
// the path by thread id on kernels before 3.17) without blocking and
// reads it through a StatusScan, which bounds the bytes read.
ThreadPending read_thread_status() noexcept;

// Blocks SIGPIPE for the calling thread from construction to finish(),
// then takes the one SIGPIPE that the writes in between raised, if any,
// and puts the caller's mask back. `sink_hides_errors`: the system-log
// sink reports success even when its write failed (Debian's liblog).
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
  bool raised_one() const noexcept;

  sigset_t caller_mask_{};
  bool sink_hides_errors_;
  bool caller_blocks_ = false;
  bool thread_pending_before_ = false;
  bool broken_pipe_ = false;
};

}  // namespace zelq_sigpipe
