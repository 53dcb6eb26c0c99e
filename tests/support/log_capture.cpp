#include "log_capture.h"
#include "next_definition.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <ostream>

namespace zelq_test {
namespace {

std::mutex capture_mutex;
LogCapture *active_capture = nullptr;

// Walks the conversions of `format` over a copy of the arguments and tells
// whether a %s is handed a null pointer, which is undefined: glibc happens
// to print "(null)", but a log library need not, so this one refuses.
bool passes_null_for_a_string(const char *format, va_list arguments) {
  va_list walk;
  va_copy(walk, arguments);
  bool found = false;
  for (const char *at = std::strchr(format, '%'); at != nullptr && !found;
       at = std::strchr(at, '%')) {
    ++at;
    at += std::strspn(at, "-+ #0'");
    for (int field = 0; field < 2; ++field) {  // width, then precision
      if (*at == '*') {
        (void)va_arg(walk, int);
        ++at;
      }
      at += std::strspn(at, "0123456789");
      if (field == 0 && *at == '.') {
        ++at;
      }
    }
    // hh and h arrive as int; z and t are as wide as long on ILP32 and LP64.
    const size_t length_modifier = std::strspn(at, "hlLqjzt");
    const bool is_long_long = (at[0] == 'l' && at[1] == 'l') || at[0] == 'q' || at[0] == 'j';
    const bool is_long = !is_long_long && (at[0] == 'l' || at[0] == 'z' || at[0] == 't');
    at += length_modifier;
    const char conversion = *at;
    if (conversion == '\0') {
      break;
    }
    ++at;
    if (std::strchr("diouxXc", conversion) != nullptr) {
      is_long_long ? (void)va_arg(walk, long long)
      : is_long    ? (void)va_arg(walk, long)
                   : (void)va_arg(walk, int);
    } else if (std::strchr("feEgGaA", conversion) != nullptr) {
      (void)va_arg(walk, double);
    } else if (conversion == 's') {
      found = va_arg(walk, const char *) == nullptr;
    } else if (conversion == 'p' || conversion == 'n') {
      (void)va_arg(walk, void *);
    } else if (conversion != '%') {
      break;  // nothing this suite passes; stop checking
    }
  }
  va_end(walk);
  return found;
}

// Formatted as liblog formats a record: a longer text is cut to its first
// kRecordTextLimit bytes.
__attribute__((format(printf, 1, 0))) std::string format_record(const char *format,
                                                                va_list arguments) {
  if (passes_null_for_a_string(format, arguments)) {
    return "<refused: a null pointer for %s>";
  }
  char text[kRecordTextLimit + 1];
  const int length = std::vsnprintf(text, sizeof text, format, arguments);
  return length <= 0 ? std::string() : std::string(text);
}

void receive(int priority, const char *tag, std::string text) {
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

// "E/tag(  pid): text\n", as logcat's brief format writes a record. The
// letter is the priority's (V 2 to F 7).
bool parse_logcat_line(const std::string &line, int &priority, std::string &tag,
                       std::string &text) {
  static const std::string kLetters = "VDIWEF";
  const size_t letter = line.empty() ? std::string::npos : kLetters.find(line[0]);
  const size_t open = line.find('(');
  const size_t close = line.find("): ", open);
  if (letter == std::string::npos || line.size() < 2 || line[1] != '/' ||
      open == std::string::npos || close == std::string::npos || line.back() != '\n') {
    return false;
  }
  const std::string pid = line.substr(open + 1, close - open - 1);
  if (pid.find_first_not_of(" 0123456789") != std::string::npos) {
    return false;
  }
  priority = 2 + static_cast<int>(letter);
  tag = line.substr(2, open - 2);
  text = line.substr(close + 3, line.size() - close - 4);
  return true;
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
                                    va_list arguments) __attribute__((format(printf, 3, 0)));
extern "C" int __android_log_print(int priority, const char *tag, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

extern "C" int __android_log_vprint(int priority, const char *tag, const char *format,
                                    va_list arguments) {
  zelq_test::receive(priority, tag, zelq_test::format_record(format, arguments));
  return 1;
}

extern "C" int __android_log_print(int priority, const char *tag, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  zelq_test::receive(priority, tag, zelq_test::format_record(format, arguments));
  va_end(arguments);
  return 1;
}

// The fallback sink lives inside the library, out of reach of the
// definitions above; it writes each record as one logcat line with one
// writev to standard error, which lands here. The line is parsed back into
// priority, tag and text, so its exact form is checked too; anything else
// goes on to the C library.
extern "C" ssize_t writev(int descriptor, const iovec *parts, int count) {
  static const auto real_writev =
      zelq_test::next_definition<ssize_t (*)(int, const iovec *, int)>("writev");
  if (descriptor == STDERR_FILENO) {
    std::string line;
    for (int part = 0; part < count; ++part) {
      line.append(static_cast<const char *>(parts[part].iov_base), parts[part].iov_len);
    }
    int priority = 0;
    std::string tag;
    std::string text;
    if (zelq_test::parse_logcat_line(line, priority, tag, text)) {
      zelq_test::receive(priority, tag.c_str(), std::move(text));
      return static_cast<ssize_t>(line.size());
    }
  }
  return real_writev(descriptor, parts, count);
}
