/* Must be rejected under -Wformat -Werror: an int for %s. */
#include <zelq_platform.h>

int snprintf_mismatch(char *buffer);
int snprintf_mismatch(char *buffer) { return zelq_snprintf(buffer, 8, "%s", 42); }
