// The visible resolution of a framebuffer display.
#include "zelq_platform.h"

#include <fcntl.h>
#include <linux/fb.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The query makes its system calls itself, through syscall(), with no
// cancellation point on the way. glibc's open and close are cancellation
// points: a thread cancelled in one (open acts on it even after the
// descriptor exists) unwinds through this code, which has unwind tables but
// no cleanups (-fno-exceptions), and the descriptor would stay open. The
// queries go the same way, so that syscall() is the one function a client's
// test fakes on every ABI (32-bit glibc with a 64-bit time_t names its
// ioctl __ioctl_time64). The same calls serve on bionic.
int open_read_only(const char *path) noexcept {
  return static_cast<int>(
      syscall(SYS_openat, AT_FDCWD, path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
}

// Closes the descriptor on every way out of the query.
class FileDescriptor {
 public:
  explicit FileDescriptor(int descriptor) noexcept : descriptor_(descriptor) {}
  ~FileDescriptor() {
    if (descriptor_ >= 0) {
      syscall(SYS_close, descriptor_);
    }
  }
  FileDescriptor(const FileDescriptor &) = delete;
  FileDescriptor &operator=(const FileDescriptor &) = delete;

  bool is_open() const noexcept { return descriptor_ >= 0; }
  int get() const noexcept { return descriptor_; }

 private:
  int descriptor_;
};

bool query(int descriptor, unsigned long request, void *record) noexcept {
  return syscall(SYS_ioctl, descriptor, request, record) == 0;
}

const char *framebuffer_path(int display) {
  return display == 0 ? "/dev/graphics/fb0" : "/dev/graphics/fb1";
}

}  // namespace

extern "C" {

void zelq_queryScreenDims(int *width, int *height, int display) noexcept {
  // Read-only: both queries only read, so a node the caller may read but
  // not write still answers, and if the process has closed descriptor 1 or
  // 2 and the device gets that number meanwhile, another thread's output
  // cannot land in the framebuffer. O_CLOEXEC: a client that execs from
  // another thread mid-query must not hand our descriptor to the new
  // program. Whatever node stands at the path: O_NONBLOCK, so that a FIFO
  // does not wait for a writer (the two queries do not care), and
  // O_NOCTTY, so that a terminal never becomes the caller's controlling
  // terminal, whose hang-up would end it.
  const FileDescriptor framebuffer(open_read_only(framebuffer_path(display)));
  if (!framebuffer.is_open()) {
    return;
  }
  // Only asked to prove the device is a framebuffer; its content is unused.
  fb_fix_screeninfo fixed_info{};
  if (!query(framebuffer.get(), FBIOGET_FSCREENINFO, &fixed_info)) {
    return;
  }
  fb_var_screeninfo variable_info{};
  if (!query(framebuffer.get(), FBIOGET_VSCREENINFO, &variable_info)) {
    return;
  }
  *width = static_cast<int>(variable_info.xres);
  *height = static_cast<int>(variable_info.yres);
}

}  // extern "C"
