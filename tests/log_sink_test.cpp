// The library against the system-log sink it was really built with (liblog,
// or the fallback sink), nothing interposed: each record must come out on
// standard error with the tag, the ERROR priority and the text.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "support/output_capture.h"
#include "zelq_platform.h"

#ifndef ZELQ_RECORD_PREFIX
#error "ZELQ_RECORD_PREFIX: the regular expression that starts one record's line"
#endif

namespace {

std::string run_with_stderr_captured(void (*call)()) {
  zelq_test::OutputCapture capture(stderr);
  call();
  return capture.flushed();
}

TEST(LogSink, WritesEachRecordWithTagPriorityAndText) {
  const std::string written = run_with_stderr_captured(
      [] { zelq_platform_log(1, "sink.c", 9, 2, "value %d of %s", 17, "seventeen"); });
  const std::string prefix = ZELQ_RECORD_PREFIX;
  const std::regex records("^" + prefix +
                           "\n\\*\\*\\* Severe Error Below, File: sink\\.c, Line: 9\n\n" + prefix +
                           "value 17 of seventeen\n" + prefix + "\n\n$");
  EXPECT_TRUE(std::regex_match(written, records)) << "standard error was:\n" << written;
}

TEST(LogSink, SwitchedOffWritesNoRecord) {
  const std::string written = run_with_stderr_captured([] {
    zelq_disable_runtime_log();
    zelq_platform_log(0, nullptr, 0, 0, "quiet");
  });
  EXPECT_EQ(written, "");
}

}  // namespace
