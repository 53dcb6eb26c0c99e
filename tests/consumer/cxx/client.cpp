// A C++ client built against the installed tree through find_package.
#include <zelq_platform.h>

#include <cstdio>

int main() {
  zelq_sem *ready = zelq_sem_create(2);
  const int units = zelq_sem_getvalue(ready);
  zelq_sem_delete(ready);
  std::printf("c++ client: %d units, %.1f ms, header %s, package %s\n", units,
              static_cast<double>(zelq_get_millisecond_difference(0, 500000)),
              ZELQ_PLATFORM_VERSION_STRING, ZELQ_PACKAGE_VERSION);
  return units == 2 ? 0 : 1;
}
