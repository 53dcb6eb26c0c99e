/* The clock the library reads. */
#ifndef ZELQ_MODEL_TIME_H
#define ZELQ_MODEL_TIME_H

#include <sys/types.h>

struct timespec {
  time_t tv_sec;
  long tv_nsec;
};

#define CLOCK_REALTIME 0
#define CLOCK_MONOTONIC 1

__BEGIN_DECLS
int clock_gettime(clockid_t clock, struct timespec *time) __ZELQ_NOEXCEPT;
int nanosleep(const struct timespec *duration, struct timespec *remaining);
__END_DECLS

#endif
