// The log under load, against whichever sink this executable's library
// was built with: concurrent callers and switch flips never damage, split
// or lose a record. Loop counts scale with ZELQ_STRESS_SCALE.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "support/deadline.h"
#include "support/log_capture.h"
#include "support/output_capture.h"
#include "support/stress_scale.h"
#include "zelq_platform.h"

namespace {

using zelq_test::scaled;

// Eight loggers, half of them forcing their messages through, while another
// thread flips the switch: every call is written whole (its message and its
// newline record, at ERROR under the tag) or not at all.
TEST(LogStress, LoggingWhileTheSwitchFlipsWritesWholeCallsOnly) {
  const zelq_test::Deadline deadline("the concurrent logging run");
  constexpr int kLoggers = 8;
  const long calls = scaled(10000);
  const long flips = scaled(10000);
  const char kMessage[] = "stress message 12345";
  zelq_test::UncapturedRecords &records = zelq_test::uncaptured_records();
  records.expected_message = kMessage;
  zelq_test::OutputCapture output;
  std::vector<std::thread> threads;
  for (int logger = 0; logger < kLoggers; ++logger) {
    threads.emplace_back([&, logger] {
      for (long call = 0; call < calls; ++call) {
        zelq_platform_log(logger % 2, nullptr, 0, 1, "stress message %d", 12345);
      }
    });
  }
  threads.emplace_back([&] {
    for (long flip = 0; flip < flips; ++flip) {
      flip % 2 == 0 ? zelq_enable_runtime_log() : zelq_disable_runtime_log();
    }
  });
  for (std::thread &thread : threads) {
    thread.join();
  }
  zelq_disable_runtime_log();
  const size_t stdout_bytes = output.flushed().size();
  const long messages = records.messages.load();
  EXPECT_EQ(records.damaged.load(), 0);
  EXPECT_EQ(records.newlines.load(), messages);
  EXPECT_GE(messages, (kLoggers / 2) * calls);  // the forced ones at least
  EXPECT_LE(messages, kLoggers * calls);
  EXPECT_EQ(stdout_bytes, static_cast<size_t>(messages) * (std::strlen(kMessage) + 1));
}

}  // namespace
