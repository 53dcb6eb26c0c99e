#include "fake_framebuffer.h"
#include "next_definition.h"

#include <fcntl.h>
#include <linux/fb.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <map>
#include <mutex>
#include <ostream>

namespace zelq_test {
namespace {

using SyscallFunction = long (*)(long, ...);
SyscallFunction real_syscall() {
  static const auto function = next_definition<SyscallFunction>("syscall");
  return function;
}

struct FakeState {
  std::mutex mutex;
  bool installed = false;
  std::map<std::string, FakeFramebuffer> devices;
  std::map<int, std::string> open_descriptors;
  std::vector<FramebufferCall> journal;
};

FakeState &state() {
  static FakeState fakes;
  return fakes;
}

int open_fake(FakeState &fakes, const std::string &device, int flags) {
  fakes.journal.push_back({FramebufferCall::Kind::kOpen, device, flags, 0});
  const FakeFramebuffer &fake = fakes.devices[device];
  if (!fake.present) {
    errno = ENOENT;
    return -1;
  }
  // A real descriptor, so that closing it and counting descriptors behave.
  // The system call itself: glibc's open is a cancellation point, and a
  // fake that could leave its own descriptor would hide the library's.
  const int descriptor = static_cast<int>(
      zelq_test::real_syscall()(SYS_openat, AT_FDCWD, "/dev/null", O_RDWR | O_CLOEXEC));
  if (descriptor >= 0) {
    fakes.open_descriptors[descriptor] = device;
  }
  return descriptor;
}

int answer_query(FakeState &fakes, const std::string &device, unsigned long request, void *record) {
  fakes.journal.push_back({FramebufferCall::Kind::kIoctl, device, 0, request});
  const FakeFramebuffer &fake = fakes.devices[device];
  if (request == FBIOGET_FSCREENINFO && fake.answers_fixed_query) {
    auto *fixed = static_cast<fb_fix_screeninfo *>(record);
    std::memset(fixed, 0, sizeof *fixed);
    std::strncpy(fixed->id, "zelq fake", sizeof fixed->id - 1);
    return 0;
  }
  if (request == FBIOGET_VSCREENINFO && fake.answers_variable_query) {
    auto *variable = static_cast<fb_var_screeninfo *>(record);
    std::memset(variable, 0, sizeof *variable);
    variable->xres = fake.xres;
    variable->yres = fake.yres;
    // Distinct values in the neighbouring fields catch a wrong field.
    variable->xres_virtual = fake.xres * 2;
    variable->yres_virtual = fake.yres * 2;
    variable->bits_per_pixel = 32;
    return 0;
  }
  // What a refused query leaves in the record is unspecified: garbage, so
  // that a caller reading it anyway shows.
  const size_t size =
      request == FBIOGET_FSCREENINFO ? sizeof(fb_fix_screeninfo) : sizeof(fb_var_screeninfo);
  std::memset(record, 0x5a, size);
  errno = EINVAL;
  return -1;
}

}  // namespace

void PrintTo(const FramebufferCall &call, std::ostream *out) {
  static const char *const kKinds[] = {"open", "ioctl", "close"};
  *out << kKinds[static_cast<int>(call.kind)] << "(" << call.device;
  if (call.kind == FramebufferCall::Kind::kOpen) {
    *out << ", flags 0x" << std::hex << call.flags << std::dec;
  }
  if (call.kind == FramebufferCall::Kind::kIoctl) {
    *out << ", request 0x" << std::hex << call.request << std::dec;
  }
  *out << ")";
}

void install_fake_framebuffers(const FakeFramebuffer &fb0, const FakeFramebuffer &fb1) {
  FakeState &fakes = state();
  const std::lock_guard<std::mutex> lock(fakes.mutex);
  fakes.installed = true;
  fakes.devices = {{"/dev/graphics/fb0", fb0}, {"/dev/graphics/fb1", fb1}};
  fakes.journal.clear();
}

void remove_fake_framebuffers() {
  FakeState &fakes = state();
  const std::lock_guard<std::mutex> lock(fakes.mutex);
  fakes.installed = false;
}

std::vector<FramebufferCall> framebuffer_journal() {
  FakeState &fakes = state();
  const std::lock_guard<std::mutex> lock(fakes.mutex);
  return fakes.journal;
}

int open_fake_descriptors() {
  FakeState &fakes = state();
  const std::lock_guard<std::mutex> lock(fakes.mutex);
  return static_cast<int>(fakes.open_descriptors.size());
}

}  // namespace zelq_test

using zelq_test::FakeState;
using zelq_test::state;

namespace {
// Journals the close of a fake device's descriptor.
void note_close(int descriptor) {
  FakeState &fakes = state();
  const std::lock_guard<std::mutex> lock(fakes.mutex);
  const auto fake = fakes.open_descriptors.find(descriptor);
  if (fake != fakes.open_descriptors.end()) {
    fakes.journal.push_back({zelq_test::FramebufferCall::Kind::kClose, fake->second, 0, 0});
    fakes.open_descriptors.erase(fake);
  }
}
}  // namespace

// The one function the header tells a client's test to fake: the opens,
// queries and closes for the fake devices are answered and journaled here.
// Every other call goes on to the C library's syscall with the six
// arguments a system call can take (those the call does not have are
// whatever the registers held, as there).
extern "C" long syscall(long number, ...) noexcept {
  va_list arguments;
  va_start(arguments, number);
  long argument[6];
  for (long &each : argument) {
    each = va_arg(arguments, long);
  }
  va_end(arguments);
  if (number == SYS_openat && static_cast<int>(argument[0]) == AT_FDCWD) {
    const char *path = reinterpret_cast<const char *>(argument[1]);
    FakeState &fakes = state();
    const std::lock_guard<std::mutex> lock(fakes.mutex);
    if (fakes.installed && fakes.devices.count(path) != 0) {
      return zelq_test::open_fake(fakes, path, static_cast<int>(argument[2]));
    }
  }
  if (number == SYS_ioctl) {
    FakeState &fakes = state();
    const std::lock_guard<std::mutex> lock(fakes.mutex);
    const auto fake = fakes.open_descriptors.find(static_cast<int>(argument[0]));
    if (fake != fakes.open_descriptors.end()) {
      return zelq_test::answer_query(fakes, fake->second, static_cast<unsigned long>(argument[1]),
                                     reinterpret_cast<void *>(argument[2]));
    }
  }
  if (number == SYS_close) {
    note_close(static_cast<int>(argument[0]));
  }
  return zelq_test::real_syscall()(number, argument[0], argument[1], argument[2], argument[3],
                                   argument[4], argument[5]);
}
