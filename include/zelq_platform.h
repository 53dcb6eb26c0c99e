/*
 * zelq_platform.h - the interface of libzelq_platform.so.
 *
 * A thin layer of C functions over the C library, POSIX threads, the Android
 * system log and the Linux framebuffer. Every call does its work on the
 * caller's thread before it returns; the library queues and caches nothing
 * (what zelq_printf writes may wait in stdio's buffer). The library
 * has no initialisation or shutdown call and no error channel of its own.
 * Where a call returns the result of the system call behind it, that result
 * is passed through unchanged; everywhere else failures are silent.
 * Every function may be called from any thread. Where else, each comment
 * says as "Safety: signal handler: ...; after fork: ...". After fork means
 * in the child of a multi-threaded parent before it execs, where POSIX
 * allows only async-signal-safe calls. A "yes" rests on POSIX's list of
 * async-signal-safe functions unless the comment names what else.
 * Cancellation: zelq_sem_acquire, zelq_thread_destroy and zelq_printf are
 * cancellation points (sem_wait, pthread_join, the write), so C++ sees
 * them without noexcept: a thread cancelled in one unwinds through it and
 * runs its destructors and cleanup handlers. No other call is one, and no
 * call is async-cancel-safe. bionic has no pthread_cancel.
 * On 64-bit ABIs only pthread_t, the pointers and size_t widen (8 bytes);
 * every int and float keeps its 32-bit width.
 */
#ifndef ZELQ_PLATFORM_H
#define ZELQ_PLATFORM_H

/* The library's version, which the build reads from here. The major number
 * changes only with an incompatible change of the interface; the soname
 * never carries it, since Android loads libraries by file name. */
#define ZELQ_PLATFORM_VERSION_MAJOR 1
#define ZELQ_PLATFORM_VERSION_MINOR 2
#define ZELQ_PLATFORM_VERSION_PATCH 0
#define ZELQ_PLATFORM_VERSION_STRING "1.2.0"

#include <pthread.h>
#include <stddef.h>

#if defined(__GNUC__) || defined(__clang__)
#define ZELQ_API __attribute__((visibility("default")))
#define ZELQ_PRINTF(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#define ZELQ_API
#define ZELQ_PRINTF(fmt, first)
#endif

#if defined(__cplusplus) && __cplusplus >= 201103L
#define ZELQ_NOEXCEPT noexcept
#elif defined(__cplusplus)
#define ZELQ_NOEXCEPT throw()
#else
#define ZELQ_NOEXCEPT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Diagnostic log -------------------------------------------------------
 * One process-wide switch, off when the library is loaded, decides whether
 * zelq_platform_log writes ordinary messages; a non-zero `always` writes the
 * message regardless. A written message goes to standard output and to the
 * Android system log (priority ERROR, tag "zelq_manager_debug"). The library
 * adds the line end itself.
 */

/* Turn the runtime log switch on or off. Repeating either call is harmless.
 * A log call racing with a change may go either way.
 * Safety: signal handler: yes; after fork: yes. These rest on the switch
 * being a lock-free atomic store, which the build checks. */
ZELQ_API void zelq_enable_runtime_log(void) ZELQ_NOEXCEPT;
ZELQ_API void zelq_disable_runtime_log(void) ZELQ_NOEXCEPT;

/* Write `format` and its arguments to standard output and as one system-log
 * record, then a newline to standard output and a "\n" record to the log;
 * with the switch off and `always` zero, nothing. Severity 2 first writes a
 * severe-error header naming `file` and `line` (a null `file` prints as
 * "(null)"); any other severity never reads them. Standard output gets a
 * message of any length whole; the log library may cut a long record to its
 * own limit. Concurrent calls' writes may interleave; sink failures are
 * ignored. errno is left as the caller had it, and %m names it on both sinks.
 * A sink that is a pipe with no reader does not raise SIGPIPE in the
 * caller: the call blocks SIGPIPE while it writes, then takes the SIGPIPE
 * its writes raised (SI_USER, the caller's pid). A SIGPIPE pending before
 * the call or sent during it stays pending, with its siginfo, on the queue
 * it was sent to (the calling thread's or the process's), except:
 * - A kill() of the caller's process by itself is taken as a write's if it
 *   is pending after an EPIPE, or with a log library that may hide its
 *   write errors (Debian's; Android's from Android 11 on, which the
 *   Android builds assume on every version).
 * - One sent at the thread while the call's own is pending merges into it.
 * - Where the caller had one pending and its thread's status file
 *   (/proc/self/task/TID/status) cannot be read or shows neither queue,
 *   one whose queue its siginfo does not tell (a sigqueue()'s, SI_QUEUE)
 *   waits on the calling thread, where it may merge into another. A
 *   SIGPIPE is put back on the process's queue only where it was taken
 *   from there, or where its siginfo is a kill()'s.
 * - Where the kernel refuses the block, the call leaves the mask as it was
 *   and its own SIGPIPE reaches the caller. So it does where the kernel
 *   refuses to take one or to list the pending ones, and where getpid or
 *   gettid gives no id: the call then takes no SIGPIPE and sends none. A
 *   seccomp filter that traps a call and returns without making it is
 *   beyond what the call can see: a trapped block looks made, and the mask
 *   restored after it is empty.
 * - A refused put-back is sent as a tgkill() at the calling thread
 *   (SI_TKILL, the caller's pid), one for the process's queue too; two so
 *   sent merge. At the pending-signal limit the kernel keeps a SIGPIPE put
 *   back with a negative si_code (sigqueue, tgkill) without its siginfo: it
 *   then comes as SI_USER from pid 0.
 * The guard reads a file only where the caller had a SIGPIPE pending. Its
 * system calls besides the writes:
 *   pthread_sigmask    2; 1 where the caller blocks SIGPIPE
 *   sigpending         1 where the caller blocks SIGPIPE; 1 more with a log
 *                      library that may hide its write errors, unless a
 *                      write failed with EPIPE; 2 more where one was pending
 *                      and the status file showed no queue
 *   openat, read,      where one was pending: the status file, before the
 *   close              writes, and after them where it showed the queues
 *   rt_sigtimedwait    1 where the caller has one pending. After the writes,
 *                      where the status file showed the queues, 1 for the
 *                      thread's queue if it holds one and 1 for the
 *                      process's if it holds one and so did the held one's;
 *                      else 1 where one is held or a write may have raised
 *                      one
 *   rt_sigqueueinfo    1 per SIGPIPE put back on the process's queue
 *   rt_tgsigqueueinfo  1 per SIGPIPE put back on the thread's, or where
 *                      rt_sigqueueinfo is refused; then tgkill if refused
 *   getpid, gettid     1 each, once the call is to take a SIGPIPE; bionic
 *                      answers both from memory
 * The call is no cancellation point: a cancellation requested during it
 * acts at the thread's next one. Standard output is not flushed: text left
 * in its buffer is written later, outside the guard (at exit, say), where a
 * broken pipe still raises SIGPIPE. Switched off with `always` zero, the
 * call only reads the switch. A call that writes takes the locks of stdio
 * and the log library, which another thread may have held at a fork; a
 * forked child also inherits standard output's unwritten buffer.
 * Safety: signal handler: only switched off; after fork: only switched off. */
ZELQ_API void zelq_platform_log(int always, const char *file, int line, int severity,
                                const char *format, ...) ZELQ_NOEXCEPT ZELQ_PRINTF(5, 6);

/* ---- Formatted output, memory and strings ---------------------------------
 * The C library's vprintf, vsnprintf, memcpy, memset and strcmp under the
 * library's names. Arguments and results pass through unchanged; nothing is
 * checked. zelq_snprintf returns the length the whole output would have
 * had. It stores at most `size` bytes, always terminated when `size` is at
 * least 1, and leaves the buffer untouched when `size` is 0. zelq_memset
 * fills with the low 8 bits of `value`. A %n aborts the process in glibc's
 * optimised (fortified) builds where the format lies in writable memory, and
 * on bionic from Android 10 (API 29) on, in any format.
 * A write to standard output that fails (zelq_printf's, or the log call's)
 * sets its error flag (ferror), which stays set until the caller calls
 * clearerr(stdout). glibc's stdio writes on regardless. Bionic's, measured
 * on Android 11's, then writes nothing more to an unbuffered standard
 * output: zelq_printf returns -1, and a log call puts only its newline
 * there. Fully buffered, the text still arrives, but zelq_printf returns -1.
 */

/* Safety: signal handler: no; after fork: no. */
ZELQ_API int zelq_printf(const char *format, ...) ZELQ_PRINTF(1, 2);
ZELQ_API int zelq_snprintf(char *buffer, size_t size, const char *format, ...) ZELQ_NOEXCEPT
    ZELQ_PRINTF(3, 4);

/* Safety: signal handler: yes; after fork: yes. */
ZELQ_API void *zelq_memcpy(void *destination, const void *source, size_t count) ZELQ_NOEXCEPT;
ZELQ_API void *zelq_memset(void *destination, int value, size_t count) ZELQ_NOEXCEPT;
ZELQ_API int zelq_strcmp(const char *left, const char *right) ZELQ_NOEXCEPT;

/* ---- Counting semaphores --------------------------------------------------
 * A handle owns one process-private POSIX semaphore in storage that the
 * library allocates. The caller gives it back with zelq_sem_delete exactly
 * once, when no thread is inside a call on it any more. Handles are not
 * validated.
 */
typedef struct zelq_sem zelq_sem;

/* A new semaphore holding `initial_count` units, or NULL (with nothing
 * allocated) when the count is negative or above the C library's
 * SEM_VALUE_MAX, or when storage cannot be had.
 * Safety: signal handler: no; after fork: no. */
ZELQ_API zelq_sem *zelq_sem_create(int initial_count) ZELQ_NOEXCEPT;

/* Destroy the semaphore and free its storage. NULL is ignored, so the result
 * of a refused zelq_sem_create may be passed here.
 * Safety: signal handler: no; after fork: no. */
ZELQ_API void zelq_sem_delete(zelq_sem *semaphore) ZELQ_NOEXCEPT;

/* Block, with no time-out, until a unit can be taken: 0 once it was taken,
 * -1 when the wait failed. An interrupted wait (EINTR from a signal handler
 * installed without SA_RESTART) is not retried: it returns -1 and takes no
 * unit. That is glibc's sem_wait; bionic's returns EINTR only to an app
 * whose target SDK is 24 or higher, and for any other app it waits on.
 * Safety: signal handler: no; after fork: no. */
ZELQ_API int zelq_sem_acquire(zelq_sem *semaphore);

/* Add `count` units, one post at a time, each waking at most one waiter.
 * A count of 0 or less adds nothing. Posts past SEM_VALUE_MAX fail silently
 * and the count stays at the maximum.
 * Safety: signal handler: yes; after fork: yes. */
ZELQ_API void zelq_sem_release(zelq_sem *semaphore, int count) ZELQ_NOEXCEPT;

/* The current count, never negative: a snapshot that other threads may
 * already have changed. 0 if the system cannot be asked.
 * Safety: signal handler: no; after fork: no. */
ZELQ_API int zelq_sem_getvalue(zelq_sem *semaphore) ZELQ_NOEXCEPT;

/* ---- Threads --------------------------------------------------------------
 * zelq_thread_create starts a joinable thread with default attributes that
 * runs `start(argument)`. It returns without waiting for the thread to run.
 * Where the system refuses (at its thread limit, say) it returns 0, which
 * names no thread. Each handle is passed to zelq_thread_destroy exactly once,
 * by one thread.
 * zelq_thread_destroy joins: despite its name it never cancels or signals
 * the thread. It blocks until the start routine has returned, for ever if
 * it never does, and discards the routine's result. Returns 0, or the
 * join's error number unchanged (EDEADLK for the calling thread's own
 * handle). The handle 0 gives ESRCH without a join. Any other handle that
 * names no thread is undefined: glibc crashes on most; bionic returns
 * ESRCH, or aborts the process in an app whose target SDK is 26 or higher.
 *
 * Safety: signal handler: no; after fork: no.
 */
ZELQ_API pthread_t zelq_thread_create(void *(*start)(void *), void *argument) ZELQ_NOEXCEPT;
ZELQ_API int zelq_thread_destroy(pthread_t thread);

/* ---- Time -----------------------------------------------------------------
 * A timestamp is only the nanoseconds within the current second of the wall
 * clock (CLOCK_REALTIME), 0 to 999999999, or 0 when the clock cannot be
 * read. A difference of two timestamps is therefore the true interval
 * modulo one second, and a change of the wall clock between the readings
 * distorts it.
 *
 * Safety: signal handler: yes; after fork: yes.
 */
ZELQ_API int zelq_get_current_timestamp(void) ZELQ_NOEXCEPT;

/* Milliseconds from `start` to `end`, allowing the second to roll over once
 * (end < start). The nanoseconds are rounded to float before the division,
 * so 999999999 ns gives exactly 1000.0. Timestamps out of range are not
 * rejected; the arithmetic wraps as 32-bit two's complement. */
ZELQ_API float zelq_get_millisecond_difference(int start, int end) ZELQ_NOEXCEPT;

/* Both always return 0 and read no clock. */
ZELQ_API int zelq_get_elapsed_microseconds(void) ZELQ_NOEXCEPT;
ZELQ_API int zelq_get_elapsed_milliseconds(void) ZELQ_NOEXCEPT;

/* ---- Display --------------------------------------------------------------
 * Store the visible resolution in pixels (xres, yres) of framebuffer
 * "/dev/graphics/fb0" (display 0) or "/dev/graphics/fb1" (any other value).
 * Nothing is returned: where the device cannot be opened or queried, both
 * outputs keep what the caller put there, so preset them. Most Android
 * devices have neither device, and an app's process is denied one that
 * exists. The pointers are not validated. No descriptor stays open, on any
 * number (0 too, with standard input closed), in a cancelled thread too:
 * the open, the two queries and the close go through syscall(), which is no
 * cancellation point. A client's test that fakes the device defines
 * syscall() (SYS_openat, SYS_ioctl, SYS_close), and nothing else, on every ABI.
 *
 * Safety: signal handler: yes; after fork: yes. These rest on glibc's
 * manual, which marks syscall() async-signal-safe, and on bionic, where it
 * is a thin wrapper of the system call; POSIX's list does not name it.
 */
ZELQ_API void zelq_queryScreenDims(int *width, int *height, int display) ZELQ_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* ZELQ_PLATFORM_H */
