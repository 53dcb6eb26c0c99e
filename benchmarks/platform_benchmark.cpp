// The exports that do measurable work beside the C library call behind
// them, in one run (the switch's two calls, the elapsed-time calls,
// sem_getvalue and the screen query have no row; the ARM instruction
// counts cover every export). Every case is one body, written once over
// an interface: Zelq calls the library's
// export, Raw the C library (or, where a comparison needs one, a baseline
// in a shared library of its own, so that both pay the same call hop).
// Rows come in pairs "zelq/<case>" and "raw/<case>"; after the run a table
// gives each pair's ratio and budget, judged on each row's minimum over its
// repetitions.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "baseline.h"
#include "diagnostics/log_texts.h"
#include "support/descriptor_swap.h"
#include "zelq_platform.h"

// The written-log case calls the log library directly, so it needs one.
#if ZELQ_BENCH_WRITTEN_LOG
#include <android/log.h>
#endif

namespace {

__attribute__((noinline, format(printf, 3, 4))) int local_snprintf(char *buffer, size_t size,
                                                                   const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(buffer, size, format, arguments);
  va_end(arguments);
  return length;
}

__attribute__((noinline, format(printf, 1, 2))) int local_printf(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int written = std::vprintf(format, arguments);
  va_end(arguments);
  return written;
}

// The library's exports.
struct Zelq {
  using Semaphore = zelq_sem *;
  static Semaphore make_semaphore() { return zelq_sem_create(0); }
  static void destroy(Semaphore semaphore) { zelq_sem_delete(semaphore); }
  static void post(Semaphore semaphore, int count) { zelq_sem_release(semaphore, count); }
  static void wait(Semaphore semaphore) { zelq_sem_acquire(semaphore); }
  static void log_switched_off() { zelq_platform_log(0, __FILE__, __LINE__, 1, "frame %d", 7); }
  static void log_written(int severity) {
    zelq_platform_log(1, "frame.cpp", 42, severity, "frame %d", 7);
  }
  static int format(char *buffer, size_t size) {
    return zelq_snprintf(buffer, size, "%s %d %.3f", "frame", 42, 3.14159);
  }
  static int print() { return zelq_printf("frame %d %.3f\n", 42, 3.14159); }
  static void *copy(void *to, const void *from, size_t size) { return zelq_memcpy(to, from, size); }
  static void *fill(void *to, size_t size) { return zelq_memset(to, 0x5a, size); }
  static int compare(const char *left, const char *right) { return zelq_strcmp(left, right); }
  static pthread_t start(void *(*routine)(void *)) { return zelq_thread_create(routine, nullptr); }
  static void join(pthread_t thread) { zelq_thread_destroy(thread); }
  static int timestamp() { return zelq_get_current_timestamp(); }
};

// The system calls that the written log's SIGPIPE guard makes around
// writes that raise nothing (the header's table), made directly. The raw
// written-log row makes them around its writes, so that the pair compares
// like with like; guard_calls times them alone.
struct GuardCalls {
  GuardCalls() noexcept {
    sigset_t sigpipe;
    sigemptyset(&sigpipe);
    sigaddset(&sigpipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &sigpipe, &caller);
#if ZELQ_BENCH_LOG_GUARD_SYSTEM_CALLS == 3
    sigset_t pending;
    sigpending(&pending);
    benchmark::DoNotOptimize(pending);
#endif
  }
  ~GuardCalls() { pthread_sigmask(SIG_SETMASK, &caller, nullptr); }
  GuardCalls(const GuardCalls &) = delete;
  GuardCalls &operator=(const GuardCalls &) = delete;
  sigset_t caller{};
};

// What the exports stand for, called directly.
struct Raw {
  using Semaphore = sem_t *;
  static Semaphore make_semaphore() {
    auto *semaphore = new sem_t;
    sem_init(semaphore, 0, 0);
    return semaphore;
  }
  static void destroy(Semaphore semaphore) {
    sem_destroy(semaphore);
    delete semaphore;
  }
  static void post(Semaphore semaphore, int count) {
    for (int posted = 0; posted < count; ++posted) {
      sem_post(semaphore);
    }
  }
  static void wait(Semaphore semaphore) { sem_wait(semaphore); }
  // What a switched-off call cannot be cheaper than: a relaxed load and a
  // return, one call into a shared library away.
  static void log_switched_off() { zelq_bench_load_flag(0, __FILE__, __LINE__, 1, "frame %d", 7); }
#if ZELQ_BENCH_WRITTEN_LOG
  // The same writes, made directly: header, message, newline on each sink,
  // inside the same SIGPIPE guard's system calls.
  static void log_written(int severity) {
    const GuardCalls guard;
    using zelq_log_texts::kTag;
    if (severity == 2) {
      std::printf(zelq_log_texts::kStdoutSevereHeader, "frame.cpp", 42);
      __android_log_print(ANDROID_LOG_ERROR, kTag, zelq_log_texts::kLogSevereHeader, "frame.cpp",
                          42);
    }
    std::printf("frame %d", 7);
    __android_log_print(ANDROID_LOG_ERROR, kTag, "frame %d", 7);
    std::putchar('\n');
    __android_log_print(ANDROID_LOG_ERROR, kTag, "\n");
  }
#endif
  static int format(char *buffer, size_t size) {
    return local_snprintf(buffer, size, "%s %d %.3f", "frame", 42, 3.14159);
  }
  static int print() { return local_printf("frame %d %.3f\n", 42, 3.14159); }
  static void *copy(void *to, const void *from, size_t size) { return std::memcpy(to, from, size); }
  static void *fill(void *to, size_t size) { return std::memset(to, 0x5a, size); }
  static int compare(const char *left, const char *right) { return std::strcmp(left, right); }
  static pthread_t start(void *(*routine)(void *)) {
    pthread_t thread;
    pthread_create(&thread, nullptr, routine, nullptr);
    return thread;
  }
  static void join(pthread_t thread) { pthread_join(thread, nullptr); }
  static int timestamp() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int>(now.tv_nsec);
  }
};

// Standard output and standard error go to /dev/null while a writing case
// runs (the reporter writes between cases, not during them).
class QuietStandardStreams {
 public:
  QuietStandardStreams() : null_(open("/dev/null", O_WRONLY | O_CLOEXEC)) {
    std::fflush(stdout);
    out_ = std::make_unique<zelq_test::DescriptorSwap>(STDOUT_FILENO, null_);
    err_ = std::make_unique<zelq_test::DescriptorSwap>(STDERR_FILENO, null_);
  }
  ~QuietStandardStreams() {
    std::fflush(stdout);
    out_.reset();
    err_.reset();
    close(null_);
  }
  QuietStandardStreams(const QuietStandardStreams &) = delete;
  QuietStandardStreams &operator=(const QuietStandardStreams &) = delete;

 private:
  int null_;
  std::unique_ptr<zelq_test::DescriptorSwap> out_;
  std::unique_ptr<zelq_test::DescriptorSwap> err_;
};

// ---- the cases --------------------------------------------------------------

void call_hop(benchmark::State &state) {
  for (auto _ : state) {
    zelq_bench_noop();
  }
}

// One plain system call, for scale.
void system_call(benchmark::State &state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(syscall(SYS_getppid));
  }
}

void guard_calls(benchmark::State &state) {
  for (auto _ : state) {
    const GuardCalls guard;
  }
}

template <typename Api>
void log_switched_off(benchmark::State &state) {
  zelq_disable_runtime_log();
  for (auto _ : state) {
    Api::log_switched_off();
  }
}

// Argument: the severity (1 ordinary, 2 severe).
template <typename Api>
void log_written(benchmark::State &state) {
  const QuietStandardStreams quiet;
  const auto severity = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Api::log_written(severity);
  }
}

template <typename Api>
void snprintf_mix(benchmark::State &state) {
  char buffer[128];
  for (auto _ : state) {
    benchmark::DoNotOptimize(Api::format(buffer, sizeof buffer));
    benchmark::ClobberMemory();
  }
}

template <typename Api>
void printf_mix(benchmark::State &state) {
  const QuietStandardStreams quiet;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Api::print());
  }
}

// Sizes come from the benchmark's argument, so the compiler cannot inline a
// fixed-size copy into the direct rows. Source and destination share one
// allocation, the size and 128 bytes apart (144 bytes for the 16-byte
// row, 128 modulo 4 KiB for the others), so that neither row suffers from
// the two addresses aliasing in the store buffer and not the other.
template <typename Api>
void memcpy_bytes(benchmark::State &state) {
  const auto size = static_cast<size_t>(state.range(0));
  std::vector<char> storage(2 * size + 256, 'a');
  const char *source = storage.data();
  char *destination = storage.data() + size + 128;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Api::copy(destination, source, size));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

template <typename Api>
void memset_bytes(benchmark::State &state) {
  const auto size = static_cast<size_t>(state.range(0));
  std::vector<char> destination(size);
  for (auto _ : state) {
    benchmark::DoNotOptimize(Api::fill(destination.data(), size));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// Two equal texts, so the whole of both is read, laid out as the copy's
// source and destination are.
template <typename Api>
void strcmp_bytes(benchmark::State &state) {
  const auto size = static_cast<size_t>(state.range(0));
  std::vector<char> storage(2 * size + 256, 'q');
  const char *left = storage.data();
  const char *right = storage.data() + size + 128;
  storage[size - 1] = '\0';
  storage[2 * size + 127] = '\0';
  for (auto _ : state) {
    benchmark::DoNotOptimize(Api::compare(left, right));
  }
}

template <typename Api>
void release1_acquire(benchmark::State &state) {
  const typename Api::Semaphore semaphore = Api::make_semaphore();
  for (auto _ : state) {
    Api::post(semaphore, 1);
    Api::wait(semaphore);
  }
  Api::destroy(semaphore);
}

// One timed release of 1000 units; the acquires that drain them are not
// timed.
template <typename Api>
void release1000(benchmark::State &state) {
  const typename Api::Semaphore semaphore = Api::make_semaphore();
  for (auto _ : state) {
    Api::post(semaphore, 1000);
    state.PauseTiming();
    for (int unit = 0; unit < 1000; ++unit) {
      Api::wait(semaphore);
    }
    state.ResumeTiming();
  }
  Api::destroy(semaphore);
}

// A partner thread answers every ping with a pong; one iteration is one
// round trip. A last ping after the stop flag is set ends the partner.
template <typename Api>
void ping_pong(benchmark::State &state) {
  const typename Api::Semaphore ping = Api::make_semaphore();
  const typename Api::Semaphore pong = Api::make_semaphore();
  bool stop = false;
  std::thread partner([&] {
    for (;;) {
      Api::wait(ping);
      if (stop) {
        return;
      }
      Api::post(pong, 1);
    }
  });
  for (auto _ : state) {
    Api::post(ping, 1);
    Api::wait(pong);
  }
  stop = true;
  Api::post(ping, 1);
  partner.join();
  Api::destroy(ping);
  Api::destroy(pong);
}

void *return_at_once(void *argument) { return argument; }

template <typename Api>
void thread_create_destroy(benchmark::State &state) {
  for (auto _ : state) {
    Api::join(Api::start(return_at_once));
  }
}

template <typename Api>
void timestamp(benchmark::State &state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(Api::timestamp());
  }
}

void millisecond_difference(benchmark::State &state) {
  int start = 999999000;
  int end = 1000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(start);
    benchmark::DoNotOptimize(end);
    benchmark::DoNotOptimize(zelq_get_millisecond_difference(start, end));
  }
}

double minimum(const std::vector<double> &values) {
  return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

using Case = void (*)(benchmark::State &);

// Registers one case as "zelq/<name>" and "raw/<name>", both with the
// "min" statistic that the table judges, and lets `configure` add the
// arguments or the clock the case needs.
template <typename Configure>
void register_pair(const std::string &name, Case zelq, Case raw, Configure configure) {
  for (const auto &[prefix, body] : {std::pair{"zelq/", zelq}, std::pair{"raw/", raw}}) {
    configure(benchmark::RegisterBenchmark((prefix + name).c_str(), body)
                  ->ComputeStatistics("min", minimum));
  }
}

void register_cases() {
  const auto as_is = [](benchmark::internal::Benchmark *) {};
  const auto sizes = [](benchmark::internal::Benchmark *b) { b->Arg(16)->Arg(4096)->Arg(1 << 20); };
  const auto real_time = [](benchmark::internal::Benchmark *b) { b->UseRealTime(); };
  benchmark::RegisterBenchmark("call_hop", call_hop)->ComputeStatistics("min", minimum);
  benchmark::RegisterBenchmark("system_call", system_call)->ComputeStatistics("min", minimum);
  benchmark::RegisterBenchmark("guard_calls", guard_calls)->ComputeStatistics("min", minimum);
  register_pair("log_switched_off", log_switched_off<Zelq>, log_switched_off<Raw>, as_is);
#if ZELQ_BENCH_WRITTEN_LOG
  register_pair("log_written", log_written<Zelq>, log_written<Raw>,
                [](benchmark::internal::Benchmark *b) { b->ArgName("severity")->Arg(1)->Arg(2); });
#endif
  register_pair("snprintf", snprintf_mix<Zelq>, snprintf_mix<Raw>, as_is);
  register_pair("printf", printf_mix<Zelq>, printf_mix<Raw>, as_is);
  register_pair("memcpy", memcpy_bytes<Zelq>, memcpy_bytes<Raw>, sizes);
  register_pair("memset", memset_bytes<Zelq>, memset_bytes<Raw>, sizes);
  register_pair("strcmp", strcmp_bytes<Zelq>, strcmp_bytes<Raw>, sizes);
  register_pair("release1_acquire", release1_acquire<Zelq>, release1_acquire<Raw>, as_is);
  register_pair("release1000", release1000<Zelq>, release1000<Raw>, as_is);
  register_pair("ping_pong", ping_pong<Zelq>, ping_pong<Raw>, real_time);
  register_pair("thread_create_destroy", thread_create_destroy<Zelq>, thread_create_destroy<Raw>,
                real_time);
  register_pair("timestamp", timestamp<Zelq>, timestamp<Raw>, as_is);
  benchmark::RegisterBenchmark("millisecond_difference", millisecond_difference)
      ->ComputeStatistics("min", minimum);
}

// ---- the ratio table ------------------------------------------------------

// Budget of a pair: the wrapper may cost `ratio` times the raw row, or the
// raw row plus `hops` calls into a shared library, whichever is larger.
struct Budget {
  double ratio;
  int hops;
};

const std::map<std::string, Budget> &budgets() {
  static const std::map<std::string, Budget> table = {
      {"log_switched_off", {1.10, 0}},
      {"log_written/severity:1", {1.05, 0}},
      {"log_written/severity:2", {1.05, 0}},
      {"snprintf", {1.05, 0}},
      {"printf", {1.05, 0}},
      {"memcpy/16", {1.0, 1}},
      {"memcpy/4096", {1.05, 0}},
      {"memcpy/1048576", {1.05, 0}},
      {"memset/16", {1.0, 1}},
      {"memset/4096", {1.05, 0}},
      {"memset/1048576", {1.05, 0}},
      {"strcmp/16", {1.0, 1}},
      {"strcmp/4096", {1.05, 0}},
      {"strcmp/1048576", {1.05, 0}},
      {"release1_acquire", {1.0, 2}},
      {"release1000", {1.05, 0}},
      {"ping_pong", {1.10, 0}},
      {"thread_create_destroy", {1.05, 0}},
      {"timestamp", {1.0, 1}},
  };
  return table;
}

// Colour only where Google Benchmark itself would use it: on a terminal,
// unless --benchmark_color says otherwise.
bool wants_colour(int argc, char **argv) {
  std::string choice = "auto";
  for (int index = 1; index < argc; ++index) {
    const std::string argument = argv[index];
    if (argument.rfind("--benchmark_color=", 0) == 0) {
      choice = argument.substr(std::strlen("--benchmark_color="));
    }
  }
  if (choice == "auto") {
    const char *term = std::getenv("TERM");
    return isatty(STDOUT_FILENO) != 0 && term != nullptr && std::strcmp(term, "dumb") != 0;
  }
  return choice == "true" || choice == "yes" || choice == "1";
}

// A row within 1 % of its limit is closer to it than two runs on this kind
// of machine agree (about one clock cycle on the cheapest rows): it reads
// "at limit" rather than a yes or a no that the next run may reverse.
const char *verdict(double nanoseconds, double limit) {
  constexpr double kResolution = 0.01;
  if (nanoseconds > limit * (1.0 + kResolution)) {
    return "NO";
  }
  return nanoseconds < limit * (1.0 - kResolution) ? "yes" : "at limit";
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(bool colour) : ConsoleReporter(colour ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      const bool is_minimum = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
      // A single repetition has no aggregates: its one run stands.
      if (is_minimum || (run.run_type == Run::RT_Iteration && run.repetitions <= 1)) {
        std::string name = run.run_name.str();
        const auto suffix = name.find("/real_time");
        if (suffix != std::string::npos) {
          name.erase(suffix);
        }
        nanoseconds_[name] = run.GetAdjustedRealTime();
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto hop = nanoseconds_.find("call_hop");
    if (hop == nanoseconds_.end()) {
      std::printf("\ncall_hop was not run: no budget is judged\n");
      return;
    }
    std::printf("\ncall into a shared library (call_hop): %.2f ns\n", hop->second);
    const auto row_or_zero = [this](const char *name) {
      const auto row = nanoseconds_.find(name);
      return row == nanoseconds_.end() ? 0.0 : row->second;
    };
    std::printf("one plain system call (system_call, getppid): %.2f ns\n",
                row_or_zero("system_call"));
    std::printf(
        "the SIGPIPE guard's %d system calls alone (guard_calls): %.2f ns; the raw\n"
        "written-log rows make them around their writes\n",
        ZELQ_BENCH_LOG_GUARD_SYSTEM_CALLS, row_or_zero("guard_calls"));
    std::printf(
        "Each row is judged on its minimum over the repetitions; within 1 %% of its\n"
        "limit it reads \"at limit\".\n\n");
    std::printf("%-24s %12s %12s %7s  %-22s %s\n", "case", "zelq ns/op", "raw ns/op", "ratio",
                "budget", "within");
    for (const auto &[name, budget] : budgets()) {
      const auto zelq = nanoseconds_.find("zelq/" + name);
      const auto raw = nanoseconds_.find("raw/" + name);
      if (zelq == nanoseconds_.end() || raw == nanoseconds_.end()) {
        continue;  // filtered out
      }
      const double limit =
          std::max(raw->second * budget.ratio, raw->second + budget.hops * hop->second);
      char description[32];
      if (budget.hops > 0) {
        std::snprintf(description, sizeof description, "raw + %d hop%s", budget.hops,
                      budget.hops > 1 ? "s" : "");
      } else {
        std::snprintf(description, sizeof description, "%.2fx raw", budget.ratio);
      }
      std::printf("%-24s %12.2f %12.2f %7.3f  %-22s %s\n", name.c_str(), zelq->second, raw->second,
                  zelq->second / raw->second, description, verdict(zelq->second, limit));
    }
    const auto difference = nanoseconds_.find("millisecond_difference");
    if (difference != nanoseconds_.end()) {
      std::printf("%-24s %12.2f\n", "millisecond_difference", difference->second);
    }
  }

 private:
  std::map<std::string, double> nanoseconds_;
};

}  // namespace

int main(int argc, char **argv) {
  const bool colour = wants_colour(argc, argv);
  register_cases();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  RatioReporter reporter(colour);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
