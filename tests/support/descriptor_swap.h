// Puts another open file in the place of a descriptor (standard output,
// say) for the object's lifetime, and the original back afterwards. The
// stream on top of the descriptor is the owner's to flush or purge first.
#pragma once

#include <unistd.h>

#include <cstdlib>

namespace zelq_test {

class DescriptorSwap {
 public:
  DescriptorSwap(int descriptor, int replacement)
      : descriptor_(descriptor), saved_(dup(descriptor)) {
    if (saved_ < 0 || dup2(replacement, descriptor_) < 0) {
      std::abort();
    }
  }
  ~DescriptorSwap() {
    dup2(saved_, descriptor_);
    close(saved_);
  }
  DescriptorSwap(const DescriptorSwap &) = delete;
  DescriptorSwap &operator=(const DescriptorSwap &) = delete;

 private:
  int descriptor_;
  int saved_;
};

}  // namespace zelq_test
