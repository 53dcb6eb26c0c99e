/* The flags of an open, the same on all four ABIs for those named here. */
#ifndef ZELQ_MODEL_FCNTL_H
#define ZELQ_MODEL_FCNTL_H

#include <sys/types.h>

#define O_RDONLY 00
#define O_NOCTTY 0400
#define O_NONBLOCK 04000
#define O_CLOEXEC 02000000
#define AT_FDCWD (-100)

#endif
