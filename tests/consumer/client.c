/* A C99 client built against the installed tree through pkg-config. */
#include <zelq_platform.h>

int main(void) {
  char text[16];
  int length = zelq_snprintf(text, sizeof text, "c99 client %d", 99);
  zelq_printf("%s (%d)\n", text, length);
  return zelq_strcmp(text, "c99 client 99") == 0 ? 0 : 1;
}
