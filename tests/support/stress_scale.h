// Loop counts of the long-running tests, scaled by ZELQ_STRESS_SCALE
// (1 on the host, smaller under emulation and ThreadSanitizer).
#pragma once

#include <algorithm>

#ifndef ZELQ_STRESS_SCALE
#error "ZELQ_STRESS_SCALE: the stress tests' loop-count multiplier, set by the build"
#endif

namespace zelq_test {

inline long scaled(long count) {
  return std::max(1L, static_cast<long>(static_cast<double>(count) * ZELQ_STRESS_SCALE));
}

}  // namespace zelq_test
