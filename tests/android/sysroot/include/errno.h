/* errno is a macro over a function that returns the thread's own. */
#ifndef ZELQ_MODEL_ERRNO_H
#define ZELQ_MODEL_ERRNO_H

#include <sys/cdefs.h>

__BEGIN_DECLS
int *__errno(void) __ZELQ_NOEXCEPT __attribute__((__const__));
__END_DECLS
#define errno (*__errno())

/* The numbers the library and libc++'s headers name; Linux's on all four ABIs. */
#define EPERM 1
#define ENOENT 2
#define ESRCH 3
#define EINTR 4
#define EIO 5
#define EBADF 9
#define EAGAIN 11
#define ENOMEM 12
#define EACCES 13
#define EFAULT 14
#define EBUSY 16
#define EINVAL 22
#define ENOTTY 25
#define EPIPE 32
#define EDOM 33
#define ERANGE 34
#define EDEADLK 35
#define ENOSYS 38
#define EOVERFLOW 75
#define ETIMEDOUT 110

#endif
