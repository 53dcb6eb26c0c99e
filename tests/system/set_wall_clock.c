/* Sets the wall clock to SECONDS since the epoch. The emulated machine runs
 * its tests past 2038, and its 32-bit kernel will not take such a time
 * from the RTC at boot, so init sets it from user space; built with 64-bit
 * time like everything here, this goes through the 64-bit clock_settime. */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: set_wall_clock SECONDS\n");
    return 2;
  }
  if (sizeof(time_t) < 8) {
    fprintf(stderr, "set_wall_clock: built with a 32-bit time_t\n");
    return 1;
  }
  struct timespec when = {0, 0};
  when.tv_sec = (time_t)strtoll(argv[1], NULL, 10);
  if (clock_settime(CLOCK_REALTIME, &when) != 0) {
    perror("set_wall_clock: clock_settime");
    return 1;
  }
  struct timespec now = {0, 0};
  struct tm fields;
  char shown[32];
  if (clock_gettime(CLOCK_REALTIME, &now) != 0 || gmtime_r(&now.tv_sec, &fields) == NULL ||
      strftime(shown, sizeof shown, "%Y-%m-%d %H:%M:%S UTC", &fields) == 0) {
    fprintf(stderr, "set_wall_clock: the clock cannot be read back\n");
    return 1;
  }
  printf("%s\n", shown);
  return 0;
}
