// Fake framebuffer devices at "/dev/graphics/fb0" and "/dev/graphics/fb1",
// made as the header tells a client's test to make them: the test
// executable defines syscall() and nothing else. Its SYS_openat, SYS_ioctl
// and SYS_close for the two paths (and the descriptors opened for them)
// are answered and journaled here; every other call goes on to the C
// library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelq_test {

// Made by the makers below, which say what the device does.
struct FakeFramebuffer {
  bool present = true;
  bool answers_fixed_query = true;
  bool answers_variable_query = true;
  std::uint32_t xres = 0;
  std::uint32_t yres = 0;
};

// A framebuffer that answers both queries with this visible resolution.
inline FakeFramebuffer working(std::uint32_t xres, std::uint32_t yres) {
  return {true, true, true, xres, yres};
}
// No device file at the path: the open fails with ENOENT.
inline FakeFramebuffer absent() { return {false, true, true, 640, 480}; }
// Opens, but refuses FBIOGET_FSCREENINFO (the variable query would work).
inline FakeFramebuffer refusing_fixed_query() { return {true, false, true, 640, 480}; }
// Opens and answers FBIOGET_FSCREENINFO, but refuses FBIOGET_VSCREENINFO.
inline FakeFramebuffer refusing_variable_query() { return {true, true, false, 640, 480}; }

struct FramebufferCall {
  enum class Kind { kOpen, kIoctl, kClose };
  Kind kind;
  std::string device;         // "/dev/graphics/fbN"
  int flags = 0;              // open only
  unsigned long request = 0;  // ioctl only
  bool operator==(const FramebufferCall &other) const {
    return kind == other.kind && device == other.device && flags == other.flags &&
           request == other.request;
  }
};
void PrintTo(const FramebufferCall &call, std::ostream *out);

// Puts the two fakes in place and clears the journal.
void install_fake_framebuffers(const FakeFramebuffer &fb0, const FakeFramebuffer &fb1);
// Back to the C library for every path.
void remove_fake_framebuffers();
std::vector<FramebufferCall> framebuffer_journal();
// Descriptors opened for a fake device and not yet closed.
int open_fake_descriptors();

}  // namespace zelq_test
