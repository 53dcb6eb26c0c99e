// The switch as the process finds it: this executable never touches it
// before these checks, so what they see is the state at load.
#include <gtest/gtest.h>

#include <vector>

#include "support/log_capture.h"
#include "zelq_platform.h"

namespace {

using zelq_test::LogCapture;
using zelq_test::SinkWrite;

TEST(LogAtLoad, SwitchIsOffSoOnlyForcedMessagesAreWritten) {
  {
    LogCapture capture;
    for (const int severity : {0, 1, 2, 3, -1}) {
      zelq_platform_log(0, "load.c", 1, severity, "unforced %d", severity);
    }
    EXPECT_EQ(capture.writes(), std::vector<SinkWrite>{});
  }
  LogCapture capture;
  zelq_platform_log(1, nullptr, 0, 0, "forced");
  const std::vector<SinkWrite> expected = zelq_test::message_writes("forced");
  EXPECT_EQ(capture.writes(), expected);
}

}  // namespace
