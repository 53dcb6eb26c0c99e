/* Process and thread ids, and the generic system call. */
#ifndef ZELQ_MODEL_UNISTD_H
#define ZELQ_MODEL_UNISTD_H

#include <sys/types.h>

__BEGIN_DECLS
pid_t getpid(void) __ZELQ_NOEXCEPT;
pid_t gettid(void) __ZELQ_NOEXCEPT __attribute__((__const__));
long syscall(long number, ...) __ZELQ_NOEXCEPT;
__END_DECLS

#endif
