/* Memory and string routines. */
#ifndef ZELQ_MODEL_STRING_H
#define ZELQ_MODEL_STRING_H

#include <stddef.h>
#include <sys/cdefs.h>

__BEGIN_DECLS
void *memcpy(void *destination, const void *source, size_t count) __ZELQ_NOEXCEPT;
void *memset(void *destination, int value, size_t count) __ZELQ_NOEXCEPT;
int memcmp(const void *left, const void *right, size_t count) __ZELQ_NOEXCEPT;
int strcmp(const char *left, const char *right) __ZELQ_NOEXCEPT;
size_t strlen(const char *text) __ZELQ_NOEXCEPT;
/* The five that libc++'s <string.h> gives const-correct C++ overloads. */
void *memchr(const void *memory, int value, size_t count) __ZELQ_NOEXCEPT;
char *strchr(const char *text, int character) __ZELQ_NOEXCEPT;
char *strrchr(const char *text, int character) __ZELQ_NOEXCEPT;
char *strpbrk(const char *text, const char *characters) __ZELQ_NOEXCEPT;
char *strstr(const char *text, const char *part) __ZELQ_NOEXCEPT;

void *__memcpy_chk(void *destination, const void *source, size_t count,
                   size_t destination_size) __ZELQ_NOEXCEPT;
void *__memset_chk(void *destination, int value, size_t count,
                   size_t destination_size) __ZELQ_NOEXCEPT;
__END_DECLS

#if defined(__ZELQ_FORTIFY)
__ZELQ_FORTIFY_INLINE void *memcpy(void *destination, const void *source,
                                   size_t count) __ZELQ_NOEXCEPT {
  return __builtin___memcpy_chk(destination, source, count, __builtin_object_size(destination, 0));
}
__ZELQ_FORTIFY_INLINE void *memset(void *destination, int value, size_t count) __ZELQ_NOEXCEPT {
  return __builtin___memset_chk(destination, value, count, __builtin_object_size(destination, 0));
}
#endif

#endif
