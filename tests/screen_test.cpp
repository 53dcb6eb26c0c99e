// The framebuffer query against fake devices: which path is opened with
// which flags, which queries are asked in which order, that the outputs
// change only after both queries succeed, and that the device is closed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fb.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/deadline.h"
#include "support/fake_framebuffer.h"
#include "support/process_counts.h"
#include "zelq_platform.h"

namespace {

using zelq_test::absent;
using zelq_test::FakeFramebuffer;
using zelq_test::FramebufferCall;
using zelq_test::refusing_fixed_query;
using zelq_test::refusing_variable_query;
using zelq_test::working;
using Kind = FramebufferCall::Kind;

// Read-only (the queries only read), closed on exec, never waiting for a
// FIFO's writer, never taken as the caller's terminal.
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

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
      {0, "/dev/graphics/fb0", 1920, 1080},     {1, "/dev/graphics/fb1", 800, 480},
      {2, "/dev/graphics/fb1", 800, 480},       {-1, "/dev/graphics/fb1", 800, 480},
      {INT_MIN, "/dev/graphics/fb1", 800, 480}, {INT_MAX, "/dev/graphics/fb1", 800, 480},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.display);
    zelq_test::install_fake_framebuffers(working(1920, 1080), working(800, 480));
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
      {"missing device", absent(), {opened(fb0)}},
      {"fixed query refused",
       refusing_fixed_query(),
       {opened(fb0), asked(fb0, FBIOGET_FSCREENINFO), closed(fb0)}},
      {"variable query refused",
       refusing_variable_query(),
       {opened(fb0), asked(fb0, FBIOGET_FSCREENINFO), asked(fb0, FBIOGET_VSCREENINFO),
        closed(fb0)}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    zelq_test::install_fake_framebuffers(c.device, working(1, 1));
    int width = 77;
    int height = 88;
    zelq_queryScreenDims(&width, &height, 0);
    EXPECT_EQ(width, 77);
    EXPECT_EQ(height, 88);
    EXPECT_EQ(zelq_test::framebuffer_journal(), c.expected);
    EXPECT_EQ(zelq_test::open_fake_descriptors(), 0);
  }
}

// A daemon runs with standard input closed, so the device gets descriptor
// 0, which is a descriptor like any other: the answer comes back and the
// descriptor is closed again.
TEST_F(ScreenDims, WithStandardInputClosedTheDeviceGetsDescriptorZeroAndGivesItBack) {
  const int saved_stdin = dup(STDIN_FILENO);
  ASSERT_GE(saved_stdin, 0);
  ASSERT_EQ(close(STDIN_FILENO), 0);
  zelq_test::install_fake_framebuffers(working(1024, 600), working(1, 1));
  int width = 0;
  int height = 0;
  zelq_queryScreenDims(&width, &height, 0);
  const bool zero_closed_again = fcntl(STDIN_FILENO, F_GETFD) < 0 && errno == EBADF;
  ASSERT_EQ(dup2(saved_stdin, STDIN_FILENO), STDIN_FILENO);
  close(saved_stdin);
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 600);
  EXPECT_TRUE(zero_closed_again) << "descriptor 0 was left open";
  EXPECT_EQ(zelq_test::open_fake_descriptors(), 0);
}

// A thread cancelled while it queries leaves no descriptor behind. Were the
// query's open or close glibc's, each a cancellation point, a cancellation
// acted on inside one would leave the descriptor open. The query's own
// system calls are no cancellation points, so the cancellation is acted on
// at the loop's pthread_testcancel. The descriptors are counted from /proc:
// the fake forgets one as soon as its close starts.
TEST_F(ScreenDims, AThreadCancelledWhileQueryingLeavesNoDescriptorOpen) {
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer does not unpoison the stack that a cancellation
  // unwinds, and reports the thread's own exit as a stack underflow.
  GTEST_SKIP() << "cancellation under AddressSanitizer reports false underflows";
#endif
  zelq_test::install_fake_framebuffers(working(640, 480), working(1, 1));
  const int descriptors_before = zelq_test::open_descriptor_count();
  static std::atomic<long> queries{0};
  queries = 0;
  constexpr int kRounds = 200;
  for (int round = 0; round < kRounds; ++round) {
    pthread_t querier;
    ASSERT_EQ(pthread_create(
                  &querier, nullptr,
                  [](void *) -> void * {
                    for (;;) {
                      int width = 0;
                      int height = 0;
                      zelq_queryScreenDims(&width, &height, 0);
                      queries.fetch_add(1);
                      pthread_testcancel();
                    }
                  },
                  nullptr),
              0);
    // Cancelled once it is well inside its loop.
    const long target = queries.load() + 1 + round % 7;
    while (queries.load() < target) {
      sched_yield();
    }
    ASSERT_EQ(pthread_cancel(querier), 0);
    void *result = nullptr;
    ASSERT_EQ(pthread_join(querier, &result), 0);
    ASSERT_EQ(result, PTHREAD_CANCELED);
  }
  EXPECT_EQ(zelq_test::settled_count(zelq_test::open_descriptor_count, descriptors_before),
            descriptors_before);
}

// Gives this process a private mount namespace (a user namespace too when
// not root) so it can lay its own /dev without touching the machine's.
bool enter_private_mount_namespace() {
  if (geteuid() == 0 && unshare(CLONE_NEWNS) == 0) {
    return mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) == 0;
  }
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
    return false;
  }
  auto write_file = [](const char *path, const std::string &text) {
    std::FILE *file = std::fopen(path, "we");
    return file != nullptr && std::fputs(text.c_str(), file) >= 0 && std::fclose(file) == 0;
  };
  return write_file("/proc/self/setgroups", "deny") &&
         write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
         write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") &&
         mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Exit codes of the child below.
enum ChildResult {
  kUntouchedAndClosed = 0,
  kNoNamespace = 77,
  kSetUpFailed = 78,
  kOutputsChanged = 79,
  kDescriptorLeft = 80,
  kGainedATerminal = 81,
};

// The node at /dev/graphics/fb0 in the child's own /dev (none: the path
// is missing, as on a machine without framebuffers).
enum class Node { kNone, kRegularFile, kFifo, kTerminal };

// The terminal device of this process's session (field 7 of its stat
// line); 0 when it has none.
long controlling_terminal() {
  std::FILE *stat = std::fopen("/proc/self/stat", "re");
  long terminal = -1;
  if (stat != nullptr) {
    // pid (comm) state ppid pgrp session tty_nr; comm may hold spaces.
    char line[1024] = {};
    if (std::fgets(line, sizeof line, stat) != nullptr) {
      const char *after_name = std::strrchr(line, ')');
      if (after_name != nullptr) {
        std::sscanf(after_name + 1, " %*c %*d %*d %*d %ld", &terminal);
      }
    }
    std::fclose(stat);
  }
  return terminal;
}

// In the child: lays `node` at /dev/graphics/fb0 in a private /dev and
// queries it. None of them is a framebuffer, so the outputs stay, the
// descriptor is closed, and the call returns at once (a FIFO opened for
// reading would wait for a writer) without making a terminal the
// caller's. The child is a session leader with no terminal, which is
// what takes one on open unless O_NOCTTY says otherwise.
int query_a_node_that_is_no_framebuffer(Node node) {
  if (setsid() < 0) {
    return kSetUpFailed;
  }
  if (!enter_private_mount_namespace()) {
    return kNoNamespace;
  }
  int terminal_master = -1;
  int terminal_slave = -1;
  if (node == Node::kTerminal) {
    // Before /dev is covered: the pty pair comes from the machine's, seen
    // through this namespace's copy of its mounts (a bind must come from
    // a mount of the same namespace).
    terminal_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal_master < 0 || grantpt(terminal_master) != 0 || unlockpt(terminal_master) != 0) {
      return kSetUpFailed;
    }
    terminal_slave = open(ptsname(terminal_master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal_slave < 0) {
      return kSetUpFailed;
    }
  }
  if (mount("zelq", "/dev", "tmpfs", 0, nullptr) != 0 || mkdir("/dev/graphics", 0755) != 0) {
    return kSetUpFailed;
  }
  const char *path = "/dev/graphics/fb0";
  if (node == Node::kNone) {
    // Nothing at the path.
  } else if (node == Node::kFifo) {
    if (mkfifo(path, 0644) != 0) {
      return kSetUpFailed;
    }
  } else {
    const int file = open(path, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (file < 0 || write(file, "not a framebuffer", 17) != 17 || close(file) != 0) {
      return kSetUpFailed;
    }
    // The terminal is bound over the file, as a device node would stand.
    const std::string slave = "/proc/self/fd/" + std::to_string(terminal_slave);
    if (node == Node::kTerminal && mount(slave.c_str(), path, "none", MS_BIND, nullptr) != 0) {
      return kSetUpFailed;
    }
  }
  const int descriptors_before = zelq_test::open_descriptor_count();
  int width = 31;
  int height = 41;
  // A call that waits is ended by the alarm, which the parent reports.
  alarm(static_cast<unsigned>(zelq_test::call_deadline().count()));
  zelq_queryScreenDims(&width, &height, 0);
  alarm(0);
  if (width != 31 || height != 41) {
    return kOutputsChanged;
  }
  if (zelq_test::open_descriptor_count() != descriptors_before) {
    return kDescriptorLeft;
  }
  if (node == Node::kTerminal) {
    if (controlling_terminal() != 0) {
      return kGainedATerminal;
    }
    // Hanging the terminal up would end a session that had taken it
    // (SIGHUP); this one must live on.
    close(terminal_slave);
    close(terminal_master);
  }
  return kUntouchedAndClosed;
}

class ScreenDimsOnRealNodes : public testing::TestWithParam<Node> {};

TEST_P(ScreenDimsOnRealNodes, ANodeThatIsNoFramebufferLeavesTheOutputsAndReturnsAtOnce) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    _exit(query_a_node_that_is_no_framebuffer(GetParam()));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
      << "the query did not return within " << zelq_test::call_deadline().count() << " s";
  ASSERT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP)
      << "the query made the node the caller's terminal, and its hang-up ended the caller";
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == kNoNamespace) {
    GTEST_SKIP() << "no private mount namespace can be had here (unshare refused)";
  }
  const char *why = "";
  switch (WEXITSTATUS(status)) {
    case kSetUpFailed:
      why = "could not lay out the fake /dev";
      break;
    case kOutputsChanged:
      why = "the outputs changed";
      break;
    case kDescriptorLeft:
      why = "a descriptor stayed open";
      break;
    case kGainedATerminal:
      why = "the node became the caller's controlling terminal";
      break;
    default:
      break;
  }
  EXPECT_EQ(WEXITSTATUS(status), kUntouchedAndClosed) << why;
}

INSTANTIATE_TEST_SUITE_P(Nodes, ScreenDimsOnRealNodes,
                         testing::Values(Node::kNone, Node::kRegularFile, Node::kFifo,
                                         Node::kTerminal),
                         [](const testing::TestParamInfo<Node> &node) {
                           switch (node.param) {
                             case Node::kNone:
                               return "None";
                             case Node::kRegularFile:
                               return "RegularFile";
                             case Node::kFifo:
                               return "Fifo";
                             case Node::kTerminal:
                               return "Terminal";
                           }
                           return "";
                         });

}  // namespace
