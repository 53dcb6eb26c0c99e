/* The header on its own, compiled as strict C99, C++98 and C++11. */
#include <zelq_platform.h>

int header_compiles(void);
int header_compiles(void) { return zelq_get_elapsed_milliseconds(); }
