/* What every header of the model shares: the C library's name, C linkage
   and the API-level gate. */
#ifndef ZELQ_MODEL_SYS_CDEFS_H
#define ZELQ_MODEL_SYS_CDEFS_H

#define __BIONIC__ 1

#if defined(__cplusplus)
#define __BEGIN_DECLS extern "C" {
#define __END_DECLS }
#define __ZELQ_NOEXCEPT noexcept
#else
#define __BEGIN_DECLS
#define __END_DECLS
#define __ZELQ_NOEXCEPT
#endif

/* clang sets __ANDROID_API__ from the target's level (armv7a-linux-androideabi21).
   A declaration of a later level stands inside #if __ANDROID_API__ >= N, as the
   NDK's headers hide it below that level. */
#if !defined(__ANDROID_API__)
#error "the model's headers need a target with an Android API level"
#endif

#if defined(_FORTIFY_SOURCE) && _FORTIFY_SOURCE > 0 && defined(__OPTIMIZE__) && __OPTIMIZE__ > 0
#define __ZELQ_FORTIFY 1
/* A fortified call is this definition, inlined where the caller's buffer
   size is known to the compiler; the library's own symbol stays the
   plain function. */
#define __ZELQ_FORTIFY_INLINE \
  extern __inline__ __attribute__((__always_inline__, __gnu_inline__, __artificial__))
#endif

#endif
