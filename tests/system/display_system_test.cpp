// The display query against real framebuffer devices driven by a real
// kernel (run inside the emulated ARM machine by run.sh, which gives each
// virtio-gpu device its resolution and passes them here).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "support/process_counts.h"
#include "zelq_platform.h"

namespace {

struct Size {
  int width;
  int height;
};

// An unset or malformed variable fails the test without stopping it, and a field that was not
// parsed stays -1: "640" gives 640 by -1.
Size size_from_environment(const char *name) {
  Size size{-1, -1};
  const char *text = std::getenv(name);
  if (text == nullptr || std::sscanf(text, "%dx%d", &size.width, &size.height) != 2) {
    ADD_FAILURE() << name << " must name the resolution given to the device, as WIDTHxHEIGHT";
  }
  return size;
}

// The -7s are a marker that no real resolution equals, so a query that stores nothing shows in the
// result.
Size query(int display) {
  Size size{-7, -7};
  zelq_queryScreenDims(&size.width, &size.height, display);
  return size;
}

TEST(RealFramebuffer, EachSelectorReadsTheResolutionOfItsDevice) {
  const Size fb0 = size_from_environment("ZELQ_FB0_SIZE");
  const Size fb1 = size_from_environment("ZELQ_FB1_SIZE");
  const int descriptors_before = zelq_test::open_descriptor_count();
  const Size first = query(0);
  EXPECT_EQ(first.width, fb0.width);
  EXPECT_EQ(first.height, fb0.height);
  // Selectors 1, 2 and -1 must all answer with the second device's size, not 1 alone.
  for (const int display : {1, 2, -1}) {
    SCOPED_TRACE(display);
    const Size second = query(display);
    EXPECT_EQ(second.width, fb1.width);
    EXPECT_EQ(second.height, fb1.height);
  }
  // An equal count shows that the four queries left no extra descriptor open.
  EXPECT_EQ(zelq_test::open_descriptor_count(), descriptors_before);
}

TEST(RealFramebuffer, AMissingSecondDeviceLeavesTheOutputsUntouched) {
  const int descriptors_before = zelq_test::open_descriptor_count();
  ASSERT_EQ(std::rename("/dev/graphics/fb1", "/dev/graphics/fb1.away"), 0);
  const Size missing = query(1);
  const Size first = query(0);
  // Both queries run while the second device's name is away, and the name goes back before either
  // result is checked.
  ASSERT_EQ(std::rename("/dev/graphics/fb1.away", "/dev/graphics/fb1"), 0);
  EXPECT_EQ(missing.width, -7);
  EXPECT_EQ(missing.height, -7);
  EXPECT_GT(first.width, 0) << "the first device must still answer";
  EXPECT_EQ(zelq_test::open_descriptor_count(), descriptors_before);
}

}  // namespace
