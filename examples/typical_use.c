/*
 * A client's typical use of libzelq_platform: a worker thread does a job and
 * reports through the diagnostic log, while the main thread waits for it on
 * a semaphore, times the wait and reads the displays' resolutions.
 */
#include <zelq_platform.h>

#include <stdio.h>

static void *worker(void *argument) {
  zelq_sem *done = argument;
  int checksum = 0;
  for (int i = 1; i <= 1000; ++i) {
    checksum += i;
  }
  zelq_platform_log(1, __FILE__, __LINE__, 1, "worker: checksum %d", checksum);
  zelq_sem_release(done, 1);
  return NULL;
}

static void print_display(int display) {
  int width = -1;
  int height = -1;
  zelq_queryScreenDims(&width, &height, display);
  if (width < 0) {
    zelq_printf("display %d: no framebuffer found\n", display);
  } else {
    zelq_printf("display %d: %d x %d\n", display, width, height);
  }
}

int main(void) {
  zelq_sem *done = zelq_sem_create(0);
  if (done == NULL) {
    return 1;
  }
  pthread_t thread = zelq_thread_create(worker, done);
  int start = zelq_get_current_timestamp();
  if (thread == 0) {
    /* Handle 0: the system refused the thread (at its thread limit, say).
     * Waiting for a worker that never runs would block for ever. */
    zelq_printf("no worker thread (the system refused one): working on this thread\n");
    worker(done);
  }
  if (zelq_sem_acquire(done) != 0) {
    return 1;
  }
  int end = zelq_get_current_timestamp();
  zelq_printf("waited %.3f ms for the worker\n",
              (double)zelq_get_millisecond_difference(start, end));
  int joined = thread == 0 ? 0 : zelq_thread_destroy(thread);
  zelq_sem_delete(done);

  char line[64];
  int length = thread == 0 ? zelq_snprintf(line, sizeof line, "no thread to join")
                           : zelq_snprintf(line, sizeof line, "joined with status %d", joined);
  zelq_printf("%s (%d characters)\n", line, length);
  print_display(0);
  print_display(1);
  return joined == 0 ? 0 : 1;
}
