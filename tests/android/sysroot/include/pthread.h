/* Threads, and the mutexes, conditions, keys and once-flags that libc++'s
   threading support (reached from <atomic>) wraps. The 32-bit ABIs keep
   each synchronisation object in one word; the 64-bit ones reserve room. */
#ifndef ZELQ_MODEL_PTHREAD_H
#define ZELQ_MODEL_PTHREAD_H

#include <sched.h>
#include <stdint.h>
#include <sys/types.h>
#include <time.h>

typedef struct {
  uint32_t flags;
  void *stack_base;
  size_t stack_size;
  size_t guard_size;
  int32_t sched_policy;
  int32_t sched_priority;
#if defined(__LP64__)
  char __reserved[16];
#endif
} pthread_attr_t;

typedef struct {
#if defined(__LP64__)
  int32_t __private[10];
#else
  int32_t __private[1];
#endif
} pthread_mutex_t;
typedef long pthread_mutexattr_t;

typedef struct {
#if defined(__LP64__)
  int32_t __private[12];
#else
  int32_t __private[1];
#endif
} pthread_cond_t;
typedef long pthread_condattr_t;

typedef int pthread_key_t;
typedef int pthread_once_t;

#define PTHREAD_MUTEX_INITIALIZER \
  {                               \
    { 0 }                         \
  }
#define PTHREAD_COND_INITIALIZER \
  {                              \
    { 0 }                        \
  }
#define PTHREAD_ONCE_INIT 0
#define PTHREAD_MUTEX_RECURSIVE 1

__BEGIN_DECLS
int pthread_create(pthread_t *thread, const pthread_attr_t *attributes, void *(*start)(void *),
                   void *argument) __ZELQ_NOEXCEPT;
int pthread_join(pthread_t thread, void **result);
pthread_t pthread_self(void) __ZELQ_NOEXCEPT;
int pthread_detach(pthread_t thread) __ZELQ_NOEXCEPT;

int pthread_mutex_init(pthread_mutex_t *mutex,
                       const pthread_mutexattr_t *attributes) __ZELQ_NOEXCEPT;
int pthread_mutex_destroy(pthread_mutex_t *mutex) __ZELQ_NOEXCEPT;
int pthread_mutex_lock(pthread_mutex_t *mutex) __ZELQ_NOEXCEPT;
int pthread_mutex_trylock(pthread_mutex_t *mutex) __ZELQ_NOEXCEPT;
int pthread_mutex_unlock(pthread_mutex_t *mutex) __ZELQ_NOEXCEPT;
int pthread_mutexattr_init(pthread_mutexattr_t *attributes) __ZELQ_NOEXCEPT;
int pthread_mutexattr_settype(pthread_mutexattr_t *attributes, int type) __ZELQ_NOEXCEPT;
int pthread_mutexattr_destroy(pthread_mutexattr_t *attributes) __ZELQ_NOEXCEPT;
int pthread_cond_destroy(pthread_cond_t *condition) __ZELQ_NOEXCEPT;
int pthread_cond_signal(pthread_cond_t *condition) __ZELQ_NOEXCEPT;
int pthread_cond_broadcast(pthread_cond_t *condition) __ZELQ_NOEXCEPT;
int pthread_cond_wait(pthread_cond_t *condition, pthread_mutex_t *mutex);
int pthread_cond_timedwait(pthread_cond_t *condition, pthread_mutex_t *mutex,
                           const struct timespec *deadline);

int pthread_once(pthread_once_t *once, void (*function)(void));
int pthread_key_create(pthread_key_t *key, void (*destructor)(void *)) __ZELQ_NOEXCEPT;
void *pthread_getspecific(pthread_key_t key) __ZELQ_NOEXCEPT;
int pthread_setspecific(pthread_key_t key, const void *value) __ZELQ_NOEXCEPT;
__END_DECLS

#endif
