// The diagnostic log: the switch, the six writes and their order, the
// header texts, and the argument list handed to each sink.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "zelq_platform.h"

namespace {

using zelq_test::Log;
using zelq_test::LogCapture;
using zelq_test::message_writes;
using zelq_test::Out;
using zelq_test::severe_message_writes;
using zelq_test::SinkWrite;

// A pointer that crashes when read: proves that `file` is never looked at.
const char *const kUnreadableFile = reinterpret_cast<const char *>(std::uintptr_t{1});

struct SwitchCase {
  const char *name;
  void (*set_switch)();
  int always;
  int severity;
  bool written;
};

void switch_off() { zelq_disable_runtime_log(); }
void switch_on() { zelq_enable_runtime_log(); }
void switch_on_then_off() {
  zelq_enable_runtime_log();
  zelq_disable_runtime_log();
}
void switch_on_twice() {
  zelq_enable_runtime_log();
  zelq_enable_runtime_log();
}
void switch_off_twice_after_on() {
  zelq_enable_runtime_log();
  zelq_disable_runtime_log();
  zelq_disable_runtime_log();
}

// A severe message switched off writes neither its header nor itself.
TEST(LogSwitch, DecidesWithAlwaysWhetherAnythingIsWritten) {
  const SwitchCase cases[] = {
      {"off, always 0", switch_off, 0, 1, false},
      {"off, always 0, severity 2", switch_off, 0, 2, false},
      {"off, always 1", switch_off, 1, 1, true},
      {"off, always -5", switch_off, -5, 1, true},
      {"on, always 0", switch_on, 0, 1, true},
      {"on twice, always 0", switch_on_twice, 0, 1, true},
      {"on then off, always 0", switch_on_then_off, 0, 1, false},
      {"off twice after on, always 0", switch_off_twice_after_on, 0, 1, false},
      {"on then off, always 1", switch_on_then_off, 1, 1, true},
  };
  for (const SwitchCase &c : cases) {
    SCOPED_TRACE(c.name);
    c.set_switch();
    LogCapture capture;
    zelq_platform_log(c.always, "engine.cpp", 12, c.severity, "note %d", 3);
    const auto expected = c.written ? message_writes("note 3") : std::vector<SinkWrite>{};
    EXPECT_EQ(capture.writes(), expected);
  }
  zelq_disable_runtime_log();
}

TEST(LogSeverity, AnyValueButTwoWritesTheMessageAloneAndNeverReadsFileOrLine) {
  for (const int severity : {0, 1, 3, -1, -2, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(severity);
    LogCapture capture;
    zelq_platform_log(1, kUnreadableFile, INT_MIN, severity, "value %d", severity);
    EXPECT_EQ(capture.writes(), message_writes("value " + std::to_string(severity)));
  }
}

// Severity 2: the header with a colon on standard output only, then the
// message; three records in all, the empty message's included.
TEST(LogSeverity, TwoWritesTheHeaderOnBothSinksThenTheMessage) {
  struct Case {
    void (*log)();
    const char *file_shown;
    int line;
    const char *text;
  };
  const Case cases[] = {
      {[] { zelq_platform_log(1, "engine.cpp", 42, 2, "boom %d", 7); }, "engine.cpp", 42, "boom 7"},
      {[] { zelq_platform_log(1, nullptr, -3, 2, "x"); }, "(null)", -3, "x"},
      {[] { zelq_platform_log(1, "a.c", 1, 2, ""); }, "a.c", 1, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file_shown);
    LogCapture capture;
    c.log();
    EXPECT_EQ(capture.writes(), severe_message_writes(c.file_shown, c.line, c.text));
  }
}

// Each sink gets the whole message, and the log library keeps at most
// kRecordTextLimit bytes of a record's text. Both sinks must see every
// argument from the first: a sink handed an already-read argument list
// prints garbage or crashes. An empty format still makes an empty record.
TEST(LogMessage, EachSinkGetsTheWholeMessageAndTheLogCutsItToItsLimit) {
  struct Case {
    const char *name;
    void (*log)();
    std::string text;
  };
  const Case cases[] = {
      {"empty format", [] { zelq_platform_log(1, nullptr, 0, 0, ""); }, ""},
      {"every conversion",
       [] {
         zelq_platform_log(1, nullptr, 0, 0, "%d|%s|%5.2f|%c|%x|%lld|%p|%%|%-4s|%e", -17, "text",
                           3.14159, 'Q', 0xbeefu, -9000000000LL,
                           reinterpret_cast<void *>(std::uintptr_t{0x1234}), "ab", 1.5e-7);
       },
       "-17|text| 3.14|Q|beef|-9000000000|0x1234|%|ab  |1.500000e-07"},
      {"1023 bytes",
       [] { zelq_platform_log(1, nullptr, 0, 0, "%s|end", std::string(1019, 'k').c_str()); },
       std::string(1019, 'k') + "|end"},
      {"1024 bytes",
       [] { zelq_platform_log(1, nullptr, 0, 0, "%s|end", std::string(1020, 'k').c_str()); },
       std::string(1020, 'k') + "|end"},
      {"5004 bytes",
       [] { zelq_platform_log(1, nullptr, 0, 0, "%s|end", std::string(5000, 'k').c_str()); },
       std::string(5000, 'k') + "|end"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SinkWrite> written;
    {
      LogCapture capture;
      c.log();
      written = capture.writes();
    }
    // An empty text makes no write to standard output, and still a record.
    std::vector<SinkWrite> expected;
    if (!c.text.empty()) {
      expected.push_back(Out(c.text));
    }
    expected.push_back(Log(c.text.substr(0, zelq_test::kRecordTextLimit)));
    expected.push_back(Out("\n"));
    expected.push_back(Log("\n"));
    EXPECT_EQ(written, expected);
  }
}

// Standard output fully buffered from the start, as it is for a file or a
// pipe, whatever this executable's output is connected to: setvbuf is only
// reliable before the first write.
const int stdout_buffering = setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);

TEST(LogMessage, StandardOutputIsLeftInItsBuffer) {
  ASSERT_EQ(stdout_buffering, 0);
  std::string before_flush;
  std::string after_flush;
  {
    LogCapture capture(/*flush_stdout_at_records=*/false);
    zelq_platform_log(1, nullptr, 0, 0, "held %d", 1);
    before_flush = capture.stdout_capture().written();
    after_flush = capture.stdout_capture().flushed();
  }
  EXPECT_EQ(before_flush, "");
  EXPECT_EQ(after_flush, "held 1\n");
}

}  // namespace
