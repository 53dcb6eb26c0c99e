/* The header that libc++ reads to tell which C library it is on. */
#ifndef ZELQ_MODEL_FEATURES_H
#define ZELQ_MODEL_FEATURES_H

#include <sys/cdefs.h>

#endif
