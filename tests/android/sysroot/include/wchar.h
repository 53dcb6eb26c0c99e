/* The conversion state that libc++'s stream positions hold, and the five
   wide-string searches that its <wchar.h> gives const-correct C++
   overloads; <atomic> reaches both. */
#ifndef ZELQ_MODEL_WCHAR_H
#define ZELQ_MODEL_WCHAR_H

#include <stddef.h>
#include <sys/cdefs.h>

typedef struct {
  unsigned char __sequence[4];
#if defined(__LP64__)
  unsigned char __reserved[4];
#endif
} mbstate_t;

__BEGIN_DECLS
wchar_t *wcschr(const wchar_t *text, wchar_t character) __ZELQ_NOEXCEPT;
wchar_t *wcsrchr(const wchar_t *text, wchar_t character) __ZELQ_NOEXCEPT;
wchar_t *wcspbrk(const wchar_t *text, const wchar_t *characters) __ZELQ_NOEXCEPT;
wchar_t *wcsstr(const wchar_t *text, const wchar_t *part) __ZELQ_NOEXCEPT;
wchar_t *wmemchr(const wchar_t *memory, wchar_t character, size_t count) __ZELQ_NOEXCEPT;
__END_DECLS

#endif
