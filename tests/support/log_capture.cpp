#include "log_capture.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <ostream>

namespace zelq_test {
namespace {

std::mutex capture_mutex;
LogCapture *active_capture = nullptr;

std::string format_record(const char *format, va_list arguments) {
  va_list measure;
  va_copy(measure, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length <= 0) {
    return {};
  }
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, arguments);
  text.resize(static_cast<size_t>(length));
  return text;
}

void receive(int priority, const char *tag, const char *format, va_list arguments) {
  std::string text = format_record(format, arguments);
  const std::lock_guard<std::mutex> lock(capture_mutex);
  if (active_capture != nullptr) {
    active_capture->record(priority, tag, std::move(text));
    return;
  }
  UncapturedRecords &counts = uncaptured_records();
  const bool labelled = priority == kErrorPriority && tag != nullptr && std::strcmp(tag, kTag) == 0;
  if (labelled && text == "\n") {
    ++counts.newlines;
  } else if (labelled && text == counts.expected_message.load()) {
    ++counts.messages;
  } else {
    ++counts.damaged;
  }
}

}  // namespace

void PrintTo(const SinkWrite &write, std::ostream *out) {
  *out << (write.sink == SinkWrite::Sink::kStdout ? "Out(" : "Log(");
  for (const char c : write.text) {
    if (c == '\n') {
      *out << "\\n";
    } else {
      *out << c;
    }
  }
  *out << ")";
  if (write.sink == SinkWrite::Sink::kLog) {
    *out << " priority " << write.priority << " tag \"" << write.tag << "\"";
  }
}

LogCapture::LogCapture(bool flush_stdout_at_records)
    : flush_stdout_at_records_(flush_stdout_at_records) {
  const std::lock_guard<std::mutex> lock(capture_mutex);
  active_capture = this;
}

LogCapture::~LogCapture() {
  const std::lock_guard<std::mutex> lock(capture_mutex);
  active_capture = nullptr;
}

void LogCapture::take_new_stdout() {
  const std::string all = stdout_.written();
  if (all.size() > stdout_seen_) {
    writes_.push_back(Out(all.substr(stdout_seen_)));
    stdout_seen_ = all.size();
  }
}

void LogCapture::record(int priority, const char *tag, std::string text) {
  if (flush_stdout_at_records_) {
    std::fflush(stdout);
    take_new_stdout();
  }
  writes_.push_back({SinkWrite::Sink::kLog, std::move(text), priority, tag ? tag : "(null tag)"});
}

std::vector<SinkWrite> LogCapture::writes() {
  std::fflush(stdout);
  const std::lock_guard<std::mutex> lock(capture_mutex);
  take_new_stdout();
  return writes_;
}

std::vector<SinkWrite> LogCapture::records() {
  std::vector<SinkWrite> only_records;
  for (SinkWrite &write : writes()) {
    if (write.sink == SinkWrite::Sink::kLog) {
      only_records.push_back(std::move(write));
    }
  }
  return only_records;
}

UncapturedRecords &uncaptured_records() {
  static UncapturedRecords records;
  return records;
}

}  // namespace zelq_test

// The Android log library's entry points, as the library calls them.
extern "C" int __android_log_vprint(int priority, const char *tag, const char *format,
                                    va_list arguments);
extern "C" int __android_log_print(int priority, const char *tag, const char *format, ...);

extern "C" int __android_log_vprint(int priority, const char *tag, const char *format,
                                    va_list arguments) {
  zelq_test::receive(priority, tag, format, arguments);
  return 1;
}

extern "C" int __android_log_print(int priority, const char *tag, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  zelq_test::receive(priority, tag, format, arguments);
  va_end(arguments);
  return 1;
}
