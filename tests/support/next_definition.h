// The definition that a fake in the test executable stands in front of:
// the next one in the loader's search order (the C library's, usually),
// typed as the fake's own.
#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace zelq_test {

template <typename Function>
Function next_definition(const char *name) {
  void *found = dlsym(RTLD_NEXT, name);
  if (found == nullptr) {
    std::fprintf(stderr, "FATAL: no definition of %s behind the fake\n", name);
    std::abort();
  }
  return reinterpret_cast<Function>(found);
}

}  // namespace zelq_test
