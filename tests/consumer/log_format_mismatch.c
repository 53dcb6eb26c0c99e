/* Must be rejected under -Wformat -Werror: a text for %d. */
#include <zelq_platform.h>

void log_mismatch(void);
void log_mismatch(void) { zelq_platform_log(1, "x.c", 1, 0, "%d frames", "seven"); }
