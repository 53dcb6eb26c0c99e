/* Unnamed semaphores: one word of count, with room reserved on 64-bit ABIs
   (4 bytes and 16 bytes). */
#ifndef ZELQ_MODEL_SEMAPHORE_H
#define ZELQ_MODEL_SEMAPHORE_H

#include <sys/cdefs.h>

typedef struct {
  unsigned int count;
#if defined(__LP64__)
  int __reserved[3];
#endif
} sem_t;

#define SEM_VALUE_MAX 0x3fffffff

__BEGIN_DECLS
int sem_init(sem_t *semaphore, int shared, unsigned int value) __ZELQ_NOEXCEPT;
int sem_destroy(sem_t *semaphore) __ZELQ_NOEXCEPT;
int sem_wait(sem_t *semaphore);
int sem_post(sem_t *semaphore) __ZELQ_NOEXCEPT;
int sem_getvalue(sem_t *semaphore, int *value) __ZELQ_NOEXCEPT;
__END_DECLS

#endif
