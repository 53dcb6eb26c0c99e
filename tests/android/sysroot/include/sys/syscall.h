/* The numbers of the system calls the library makes itself, each ABI's. */
#ifndef ZELQ_MODEL_SYS_SYSCALL_H
#define ZELQ_MODEL_SYS_SYSCALL_H

#if defined(__aarch64__)
#define SYS_ioctl 29
#define SYS_read 63
#define SYS_openat 56
#define SYS_close 57
#define SYS_kill 129
#define SYS_tgkill 131
#define SYS_rt_sigtimedwait 137
#define SYS_rt_sigqueueinfo 138
#define SYS_getpid 172
#define SYS_gettid 178
#define SYS_rt_tgsigqueueinfo 240
#elif defined(__arm__)
#define SYS_read 3
#define SYS_close 6
#define SYS_getpid 20
#define SYS_kill 37
#define SYS_ioctl 54
#define SYS_rt_sigtimedwait 177
#define SYS_rt_sigqueueinfo 178
#define SYS_gettid 224
#define SYS_tgkill 268
#define SYS_openat 322
#define SYS_rt_tgsigqueueinfo 363
#elif defined(__x86_64__)
#define SYS_read 0
#define SYS_close 3
#define SYS_ioctl 16
#define SYS_getpid 39
#define SYS_kill 62
#define SYS_rt_sigtimedwait 128
#define SYS_rt_sigqueueinfo 129
#define SYS_gettid 186
#define SYS_tgkill 234
#define SYS_openat 257
#define SYS_rt_tgsigqueueinfo 297
#elif defined(__i386__)
#define SYS_read 3
#define SYS_close 6
#define SYS_getpid 20
#define SYS_kill 37
#define SYS_ioctl 54
#define SYS_rt_sigtimedwait 177
#define SYS_rt_sigqueueinfo 178
#define SYS_gettid 224
#define SYS_tgkill 270
#define SYS_openat 295
#define SYS_rt_tgsigqueueinfo 335
#else
#error "an ABI the model does not know"
#endif

#endif
