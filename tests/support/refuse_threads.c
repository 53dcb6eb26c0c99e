/* Preloaded into a client to make every thread creation fail, as the
 * system does at its thread limit. The output is left holding a value that
 * names no thread, as the real call may leave anything there. */
#include <errno.h>
#include <pthread.h>
#include <stdint.h>

int pthread_create(pthread_t *thread, const pthread_attr_t *attributes, void *(*start)(void *),
                   void *argument) {
  (void)attributes;
  (void)start;
  (void)argument;
  *thread = (pthread_t)(uintptr_t)0x5a5a5a50u;
  return EAGAIN;
}
