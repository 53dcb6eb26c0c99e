// Captures what the library writes to its two sinks, in order. The test
// executable defines the Android log library's print functions itself, so
// the library's calls land here instead of in liblog; where the library
// carries its own fallback sink, the records are read back from the lines
// that sink writes to standard error.
#pragma once

#include <atomic>
#include <iosfwd>
#include <string>
#include <vector>

#include "output_capture.h"

namespace zelq_test {

inline constexpr int kErrorPriority = 6;  // ANDROID_LOG_ERROR
inline constexpr const char kTag[] = "zelq_manager_debug";
// The longest record text the log library keeps; it cuts the rest.
inline constexpr size_t kRecordTextLimit = 1023;

// One write as it reached a sink: bytes on standard output, or one
// system-log record.
struct SinkWrite {
  enum class Sink { kStdout, kLog };
  Sink sink;
  std::string text;
  int priority = kErrorPriority;
  std::string tag = kTag;

  bool operator==(const SinkWrite &other) const {
    return sink == other.sink && text == other.text && priority == other.priority &&
           tag == other.tag;
  }
};
void PrintTo(const SinkWrite &write, std::ostream *out);

inline SinkWrite Out(std::string text) { return {SinkWrite::Sink::kStdout, std::move(text)}; }
inline SinkWrite Log(std::string text) { return {SinkWrite::Sink::kLog, std::move(text)}; }

// What one written call writes, in order: the message on standard output
// (no write at all for an empty one) and as a record, then the newline on
// both.
inline std::vector<SinkWrite> message_writes(const std::string &text) {
  std::vector<SinkWrite> writes;
  if (!text.empty()) {
    writes.push_back(Out(text));
  }
  writes.push_back(Log(text));
  writes.push_back(Out("\n"));
  writes.push_back(Log("\n"));
  return writes;
}

// The same for severity 2, after the severe-error header on both sinks:
// `file` as it is shown, with a colon after the line number on standard
// output only.
inline std::vector<SinkWrite> severe_message_writes(const std::string &file, int line,
                                                    const std::string &text) {
  const std::string where =
      "\n*** Severe Error Below, File: " + file + ", Line: " + std::to_string(line);
  std::vector<SinkWrite> writes = {Out(where + ":\n"), Log(where + "\n")};
  for (SinkWrite &write : message_writes(text)) {
    writes.push_back(std::move(write));
  }
  return writes;
}

// While one exists, log records are recorded in order with the standard
// output written before each of them (stdout is flushed as each record
// arrives, which tells where the record fell between the stdout writes).
class LogCapture {
 public:
  explicit LogCapture(bool flush_stdout_at_records = true);
  ~LogCapture();
  LogCapture(const LogCapture &) = delete;
  LogCapture &operator=(const LogCapture &) = delete;

  // Everything so far, standard output flushed at the end.
  std::vector<SinkWrite> writes();
  std::vector<SinkWrite> records();
  OutputCapture &stdout_capture() { return stdout_; }

  void record(int priority, const char *tag, std::string text);

 private:
  void take_new_stdout();

  OutputCapture stdout_;
  bool flush_stdout_at_records_;
  size_t stdout_seen_ = 0;
  std::vector<SinkWrite> writes_;
};

// Records that arrived while no LogCapture existed, counted for stress
// tests: a record is whole when it carries ERROR, the tag, and either
// `expected_message` or the newline text.
struct UncapturedRecords {
  std::atomic<const char *> expected_message{""};
  std::atomic<long> messages{0};
  std::atomic<long> newlines{0};
  std::atomic<long> damaged{0};
};
UncapturedRecords &uncaptured_records();

}  // namespace zelq_test
