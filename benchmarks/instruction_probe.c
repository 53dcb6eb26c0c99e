/*
 * Calls each export, and the C library call behind it, a fixed number of
 * times between two calls of zelq_probe_mark, so that a trace of every
 * executed instruction (qemu-arm -singlestep -d nochain,exec) can be cut
 * into exact per-call counts (scripts/count_instructions.pl). Writes on
 * standard error what the counter needs: the code ranges of this program
 * and of the library (from /proc/self/maps), the mark's address, the calls
 * in each region, and the regions in the order they run.
 */
#include <zelq_platform.h>

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* Measured calls per region. The warm-up passes kCalls itself as the index, so arrays filled by
   index need kCalls + 1 entries: slots 0 to 7 for the measured calls and slot 8 for the warm-up. */
enum { kCalls = 8 };

__attribute__((noinline)) void zelq_probe_mark(void);
/* The empty volatile asm counts as a side effect, which together with noinline keeps every call in
   place, at one address the trace can be searched for. */
__attribute__((noinline)) void zelq_probe_mark(void) { __asm__ volatile(""); }

/* Runs `call` once to warm it up (first-touch effects stay out of the
 * count), then kCalls times between two marks. */
static void region(const char *export_name, const char *kind, const char *what, void (*call)(int)) {
  /* Written before the first mark, so the cost of fprintf stays out of the count. The loop's own
     instructions and the indirect calls do fall between the marks. */
  fprintf(stderr, "region %s %s %s\n", export_name, kind, what);
  call(kCalls);
  zelq_probe_mark();
  for (int index = 0; index < kCalls; ++index) {
    call(index);
  }
  zelq_probe_mark();
}

static char source[64] = "0123456789abcde";
static char destination[64] = "0123456789abcde";
/* Volatile hides the length from the compiler, which could otherwise replace a direct memcpy or
   memset of 16 known bytes with a few inline instructions and leave no library call to count. */
static volatile size_t sixteen = 16;
static char formatted[32];
static zelq_sem *semaphore;
static sem_t system_semaphore;
/* Carries handles from the zelq_create region to the zelq_delete region, which must run later and
   exactly once, as each handle may be deleted only once. */
static zelq_sem *created[kCalls + 1];
static sem_t initialised[kCalls + 1];
/* Shared by the library's rows and the direct ones, so one pair must join its threads before the
   other overwrites the handles. */
static pthread_t threads[kCalls + 1];
/* The second rolls over between these two: 1000 + 1000000000 - 999999000 = 2000 ns, or 0.002 ms,
   which the cast in zelq_difference truncates to 0. */
static volatile int stamp_start = 999999000;
static volatile int stamp_end = 1000;
/* Collects results that main prints at the end, so the compiler cannot discard them as unused. */
static int sink;

static void *return_at_once(void *argument) { return argument; }

static void zelq_enable(int index) {
  (void)index;
  zelq_enable_runtime_log();
}
static void zelq_disable(int index) {
  (void)index;
  zelq_disable_runtime_log();
}
/* Stays on the path that writes nothing only while the switch is off, the state the zelq_disable
   region leaves behind. */
static void zelq_log_off(int index) {
  zelq_platform_log(0, "probe.c", index, 1, "frame %d", index);
}
static void zelq_printf_row(int index) { zelq_printf("%d\n", index); }
static void direct_printf(int index) { printf("%d\n", index); }
static void zelq_snprintf_row(int index) {
  sink += zelq_snprintf(formatted, sizeof formatted, "%d", index);
}
static void direct_snprintf(int index) {
  sink += snprintf(formatted, sizeof formatted, "%d", index);
}
static void zelq_memcpy_row(int index) {
  (void)index;
  zelq_memcpy(destination, source, sixteen);
}
static void direct_memcpy(int index) {
  (void)index;
  memcpy(destination, source, sixteen);
}
static void zelq_memset_row(int index) { zelq_memset(destination, index, sixteen); }
static void direct_memset(int index) { memset(destination, index, sixteen); }
static void zelq_strcmp_row(int index) {
  (void)index;
  sink += zelq_strcmp(source, destination);
}
static void direct_strcmp(int index) {
  (void)index;
  sink += strcmp(source, destination);
}
static void zelq_create(int index) { created[index] = zelq_sem_create(0); }
static void direct_init(int index) { sem_init(&initialised[index], 0, 0); }
static void zelq_delete(int index) { zelq_sem_delete(created[index]); }
static void direct_destroy(int index) { sem_destroy(&initialised[index]); }
/* Nine calls, warm-up included, leave nine units for the nine waits of zelq_acquire. No thread is
   waiting, so no post has one to wake. */
static void zelq_release(int index) {
  (void)index;
  zelq_sem_release(semaphore, 1);
}
static void direct_post(int index) {
  (void)index;
  sem_post(&system_semaphore);
}
static void zelq_acquire(int index) {
  (void)index;
  zelq_sem_acquire(semaphore);
}
/* Takes the units direct_post left. Nothing else posts to this semaphore, so a wait without a unit
   ready would block for ever. */
static void direct_wait(int index) {
  (void)index;
  sem_wait(&system_semaphore);
}
static void zelq_getvalue(int index) {
  (void)index;
  sink += zelq_sem_getvalue(semaphore);
}
static void direct_getvalue(int index) {
  (void)index;
  int value = 0;
  sem_getvalue(&system_semaphore, &value);
  sink += value;
}
static void zelq_create_thread(int index) {
  threads[index] = zelq_thread_create(return_at_once, NULL);
}
static void zelq_destroy_thread(int index) { zelq_thread_destroy(threads[index]); }
static void direct_create_thread(int index) {
  pthread_create(&threads[index], NULL, return_at_once, NULL);
}
static void direct_join(int index) { pthread_join(threads[index], NULL); }
static void zelq_timestamp(int index) {
  (void)index;
  sink += zelq_get_current_timestamp();
}
static void direct_clock(int index) {
  (void)index;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  sink += (int)now.tv_nsec;
}
static void zelq_difference(int index) {
  (void)index;
  sink += (int)zelq_get_millisecond_difference(stamp_start, stamp_end);
}
static void zelq_microseconds(int index) {
  (void)index;
  sink += zelq_get_elapsed_microseconds();
}
static void zelq_milliseconds(int index) {
  (void)index;
  sink += zelq_get_elapsed_milliseconds();
}
/* Both values are preset because the call leaves them untouched when the device cannot be opened;
   the sum is then twice the index. */
static void zelq_screen(int index) {
  int width = index;
  int height = index;
  zelq_queryScreenDims(&width, &height, 0);
  sink += width + height;
}
static void direct_open(int index) {
  (void)index;
  int descriptor = open("/dev/graphics/fb0", O_RDONLY | O_CLOEXEC);
  /* Without the device the row is a single failed open; the close runs only where one succeeded. */
  if (descriptor >= 0) {
    close(descriptor);
  }
}

static void print_code_ranges(void) {
  FILE *maps = fopen("/proc/self/maps", "re");
  char line[512];
  while (maps != NULL && fgets(line, sizeof line, maps) != NULL) {
    /* Keeps the private executable mappings of the library and of this program. fgets leaves the
       newline in `line`, so the format below adds none. */
    if (strstr(line, " r-xp ") != NULL &&
        (strstr(line, "libzelq_platform.so") != NULL || strstr(line, "zelq_instruction_probe"))) {
      fprintf(stderr, "map %s", line);
    }
  }
  if (maps != NULL) {
    fclose(maps);
  }
  /* On 32-bit ARM a pointer to a Thumb function has bit 0 set, while the executed address does
     not: 0x10501 is printed as 0x10500. */
  fprintf(stderr, "mark %lx\n", (unsigned long)(uintptr_t)zelq_probe_mark & ~1ul);
  fprintf(stderr, "calls %d\n", kCalls);
}

int main(void) {
  print_code_ranges();
  /* Both semaphores start at 0, so the acquire regions depend entirely on the release regions
     before them. */
  semaphore = zelq_sem_create(0);
  sem_init(&system_semaphore, 0, 0);
  region("zelq_enable_runtime_log", "zelq", "-", zelq_enable);
  region("zelq_disable_runtime_log", "zelq", "-", zelq_disable);
  region("zelq_platform_log", "zelq", "switch off, always 0", zelq_log_off);
  region("zelq_printf", "zelq", "\"%d\\n\"", zelq_printf_row);
  region("zelq_printf", "direct", "printf", direct_printf);
  region("zelq_snprintf", "zelq", "\"%d\"", zelq_snprintf_row);
  region("zelq_snprintf", "direct", "snprintf", direct_snprintf);
  region("zelq_memcpy", "zelq", "16 B", zelq_memcpy_row);
  region("zelq_memcpy", "direct", "memcpy", direct_memcpy);
  region("zelq_memset", "zelq", "16 B", zelq_memset_row);
  region("zelq_memset", "direct", "memset", direct_memset);
  region("zelq_strcmp", "zelq", "16 B, equal", zelq_strcmp_row);
  region("zelq_strcmp", "direct", "strcmp", direct_strcmp);
  region("zelq_sem_create", "zelq", "count 0", zelq_create);
  region("zelq_sem_create", "direct", "sem_init", direct_init);
  region("zelq_sem_delete", "zelq", "-", zelq_delete);
  region("zelq_sem_delete", "direct", "sem_destroy", direct_destroy);
  region("zelq_sem_release", "zelq", "count 1, no waiter", zelq_release);
  region("zelq_sem_release", "direct", "sem_post", direct_post);
  region("zelq_sem_acquire", "zelq", "a unit ready", zelq_acquire);
  region("zelq_sem_acquire", "direct", "sem_wait", direct_wait);
  region("zelq_sem_getvalue", "zelq", "-", zelq_getvalue);
  region("zelq_sem_getvalue", "direct", "sem_getvalue", direct_getvalue);
  region("zelq_thread_create", "zelq", "-", zelq_create_thread);
  region("zelq_thread_destroy", "zelq", "-", zelq_destroy_thread);
  region("zelq_thread_create", "direct", "pthread_create", direct_create_thread);
  region("zelq_thread_destroy", "direct", "pthread_join", direct_join);
  region("zelq_get_current_timestamp", "zelq", "-", zelq_timestamp);
  region("zelq_get_current_timestamp", "direct", "clock_gettime", direct_clock);
  region("zelq_get_millisecond_difference", "zelq", "rolled over", zelq_difference);
  region("zelq_get_elapsed_microseconds", "zelq", "-", zelq_microseconds);
  region("zelq_get_elapsed_milliseconds", "zelq", "-", zelq_milliseconds);
  region("zelq_queryScreenDims", "zelq", "no device", zelq_screen);
  region("zelq_queryScreenDims", "direct", "open", direct_open);
  /* Printing the sum makes the collected results observable, and the line closes the last region's
     entry on standard error. */
  fprintf(stderr, "end %d\n", sink);
  return 0;
}
