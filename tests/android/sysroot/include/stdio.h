/* Output to a stream or a buffer. Below API 23 the standard streams are macros over the
   array __sF; from 23 they are variables of their own. */
#ifndef ZELQ_MODEL_STDIO_H
#define ZELQ_MODEL_STDIO_H

#include <stdarg.h>
#include <stddef.h>
#include <sys/cdefs.h>

/* Opaque to a client, but of the size that the array's elements have. */
typedef struct __sFILE {
#if defined(__LP64__)
  char __opaque[152];
#else
  char __opaque[84];
#endif
} FILE;

#define EOF (-1)

__BEGIN_DECLS
extern FILE __sF[];
#if __ANDROID_API__ >= 23
extern FILE *stdin;
extern FILE *stdout;
extern FILE *stderr;
#define stdin stdin
#define stdout stdout
#define stderr stderr
#else
#define stdin (&__sF[0])
#define stdout (&__sF[1])
#define stderr (&__sF[2])
#endif

int printf(const char *format, ...) __attribute__((__format__(printf, 1, 2)));
int vprintf(const char *format, va_list arguments) __attribute__((__format__(printf, 1, 0)));
int vsnprintf(char *buffer, size_t size, const char *format, va_list arguments) __ZELQ_NOEXCEPT
    __attribute__((__format__(printf, 3, 0)));
int putchar(int character);
int puts(const char *text);

int __vsnprintf_chk(char *buffer, size_t size, int flags, size_t buffer_size, const char *format,
                    va_list arguments) __ZELQ_NOEXCEPT;
__END_DECLS

/* Fortified: a write into a buffer of known size is checked at run time. */
#if defined(__ZELQ_FORTIFY)
__ZELQ_FORTIFY_INLINE int vsnprintf(char *buffer, size_t size, const char *format,
                                    va_list arguments) __ZELQ_NOEXCEPT {
  return __builtin___vsnprintf_chk(buffer, size, 0, __builtin_object_size(buffer, 1), format,
                                   arguments);
}
#endif

#endif
