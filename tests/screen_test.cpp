// The framebuffer query against fake devices: which path is opened with
// which flags, which queries are asked in which order, that the outputs
// change only after both queries succeed, and that the device is closed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fb.h>

#include <climits>
#include <cstddef>
#include <vector>

#include "support/fake_framebuffer.h"
#include "zelq_platform.h"

namespace {

using zelq_test::FakeFramebuffer;
using zelq_test::FramebufferCall;
using Kind = FramebufferCall::Kind;

constexpr int kOpenFlags = O_RDWR | O_CLOEXEC;

FramebufferCall opened(const char *device) { return {Kind::kOpen, device, kOpenFlags, 0}; }
FramebufferCall asked(const char *device, unsigned long request) {
  return {Kind::kIoctl, device, 0, request};
}
FramebufferCall closed(const char *device) { return {Kind::kClose, device, 0, 0}; }

// The kernel's records as this ABI lays them out: the request numbers carry
// no size, and xres/yres lead the variable record on every ABI, but the
// fixed record holds unsigned longs and so differs between 32 and 64 bits.
static_assert(FBIOGET_VSCREENINFO == 0x4600 && FBIOGET_FSCREENINFO == 0x4602);
static_assert(offsetof(fb_var_screeninfo, xres) == 0 && offsetof(fb_var_screeninfo, yres) == 4);
static_assert(sizeof(fb_var_screeninfo) == 160);
static_assert(sizeof(fb_fix_screeninfo) == (sizeof(long) == 4 ? 68 : 80));

class ScreenDims : public testing::Test {
 protected:
  ~ScreenDims() override { zelq_test::remove_fake_framebuffers(); }
};

TEST_F(ScreenDims, SelectorZeroAsksTheFirstDeviceAndAnyOtherTheSecond) {
  struct Case {
    int display;
    const char *device;
    int width;
    int height;
  };
  const Case cases[] = {
      {0, "/dev/graphics/fb0", 1920, 1080}, {1, "/dev/graphics/fb1", 800, 480},
      {2, "/dev/graphics/fb1", 800, 480},   {-1, "/dev/graphics/fb1", 800, 480},
      {INT_MIN, "/dev/graphics/fb1", 800, 480}, {INT_MAX, "/dev/graphics/fb1", 800, 480},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.display);
    zelq_test::install_fake_framebuffers({true, true, true, 1920, 1080},
                                         {true, true, true, 800, 480});
    int width = -1;
    int height = -1;
    zelq_queryScreenDims(&width, &height, c.display);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    const std::vector<FramebufferCall> expected = {
        opened(c.device), asked(c.device, FBIOGET_FSCREENINFO),
        asked(c.device, FBIOGET_VSCREENINFO), closed(c.device)};
    EXPECT_EQ(zelq_test::framebuffer_journal(), expected);
  }
}

TEST_F(ScreenDims, FailuresLeaveTheOutputsUntouchedAndTheDeviceClosed) {
  const char *const fb0 = "/dev/graphics/fb0";
  struct Case {
    const char *name;
    FakeFramebuffer device;
    std::vector<FramebufferCall> expected;
  };
  const Case cases[] = {
      {"missing device", {false, true, true, 640, 480}, {opened(fb0)}},
      {"fixed query refused",
       {true, false, true, 640, 480},
       {opened(fb0), asked(fb0, FBIOGET_FSCREENINFO), closed(fb0)}},
      {"variable query refused",
       {true, true, false, 640, 480},
       {opened(fb0), asked(fb0, FBIOGET_FSCREENINFO), asked(fb0, FBIOGET_VSCREENINFO),
        closed(fb0)}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    zelq_test::install_fake_framebuffers(c.device, {true, true, true, 1, 1});
    int width = 77;
    int height = 88;
    zelq_queryScreenDims(&width, &height, 0);
    EXPECT_EQ(width, 77);
    EXPECT_EQ(height, 88);
    EXPECT_EQ(zelq_test::framebuffer_journal(), c.expected);
    EXPECT_EQ(zelq_test::open_fake_descriptors(), 0);
  }
}

TEST_F(ScreenDims, WithoutAnyDeviceFileTheOutputsKeepTheCallersValues) {
  // No fakes: the real /dev/graphics paths, absent on a build machine.
  int width = 5;
  int height = 6;
  for (const int display : {0, 1}) {
    zelq_queryScreenDims(&width, &height, display);
  }
  EXPECT_EQ(width, 5);
  EXPECT_EQ(height, 6);
}

}  // namespace
