/* The allocator, and the two divisions that libc++'s <stdlib.h> overloads. */
#ifndef ZELQ_MODEL_STDLIB_H
#define ZELQ_MODEL_STDLIB_H

#include <stddef.h>
#include <sys/cdefs.h>

typedef struct {
  long quot;
  long rem;
} ldiv_t;
typedef struct {
  long long quot;
  long long rem;
} lldiv_t;

__BEGIN_DECLS
void *malloc(size_t size) __ZELQ_NOEXCEPT __attribute__((__malloc__));
void free(void *memory) __ZELQ_NOEXCEPT;
ldiv_t ldiv(long numerator, long denominator) __ZELQ_NOEXCEPT __attribute__((__const__));
lldiv_t lldiv(long long numerator, long long denominator) __ZELQ_NOEXCEPT
    __attribute__((__const__));
__END_DECLS

#endif
