/* The system's integer types: long-sized on both word sizes, so that
   time_t and off_t are 32 bits on the 32-bit ABIs. */
#ifndef ZELQ_MODEL_SYS_TYPES_H
#define ZELQ_MODEL_SYS_TYPES_H

#include <stddef.h>
#include <sys/cdefs.h>

typedef __PTRDIFF_TYPE__ ssize_t;
typedef int pid_t;
typedef unsigned int uid_t;
typedef long off_t;
typedef long time_t;
typedef long clock_t;
typedef int clockid_t;
typedef long pthread_t;

#endif
