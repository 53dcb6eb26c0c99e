/* The subproject consumer's own program. */
#include <zelq_platform.h>

int main(void) { return zelq_strcmp("subproject", "subproject"); }
