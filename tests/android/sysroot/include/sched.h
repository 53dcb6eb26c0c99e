/* The yield that libc++'s spinning waits call. */
#ifndef ZELQ_MODEL_SCHED_H
#define ZELQ_MODEL_SCHED_H

#include <sys/cdefs.h>

__BEGIN_DECLS
int sched_yield(void) __ZELQ_NOEXCEPT;
__END_DECLS

#endif
