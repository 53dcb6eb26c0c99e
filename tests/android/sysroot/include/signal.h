/* Signal sets and the siginfo the kernel writes. The 32-bit ABIs keep the
   C library's sigset_t at one word (32 signals); the kernel's own set, 64
   bits, is what a system call takes. */
#ifndef ZELQ_MODEL_SIGNAL_H
#define ZELQ_MODEL_SIGNAL_H

#include <sys/types.h>

#if defined(__LP64__)
typedef struct {
  unsigned long __bits[1];
} sigset_t;
#else
typedef unsigned long sigset_t;
#endif

union sigval {
  int sival_int;
  void *sival_ptr;
};

/* 128 bytes: three ints, then the fields of each kind of signal, aligned
   to a pointer (offset 12 on 32-bit ABIs, 16 on 64-bit ones). */
typedef struct {
  int si_signo;
  int si_errno;
  int si_code;
  union {
    int __pad[(128 - 3 * sizeof(int)) / sizeof(int) - (sizeof(void *) == 8)];
    struct {
      pid_t __pid;
      uid_t __uid;
      union sigval __value;
    } __sent;
    void *__address;
  } __fields;
} siginfo_t;
#define si_pid __fields.__sent.__pid
#define si_uid __fields.__sent.__uid
#define si_value __fields.__sent.__value

#define SIGPIPE 13
#define SIGUSR1 10
#define SIGUSR2 12

#define SIG_BLOCK 0
#define SIG_UNBLOCK 1
#define SIG_SETMASK 2

#define SI_USER 0
#define SI_KERNEL 0x80
#define SI_QUEUE (-1)
#define SI_TKILL (-6)

__BEGIN_DECLS
int sigemptyset(sigset_t *set) __ZELQ_NOEXCEPT;
int sigaddset(sigset_t *set, int signal) __ZELQ_NOEXCEPT;
int sigismember(const sigset_t *set, int signal) __ZELQ_NOEXCEPT;
int sigpending(sigset_t *set) __ZELQ_NOEXCEPT;
int pthread_sigmask(int how, const sigset_t *set, sigset_t *old_set) __ZELQ_NOEXCEPT;
__END_DECLS

#endif
