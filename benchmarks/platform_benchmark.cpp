// Each export side by side with the system call behind it, in one run.
// Rows come in pairs "zelq/<case>" and "raw/<case>"; a table of their
// ratios, with the budget of each, is printed after the run.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <semaphore.h>
#include <time.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "baseline.h"
#include "zelq_platform.h"

namespace {

// ---- the cost of one call into a shared library ---------------------------

void call_hop(benchmark::State &state) {
  for (auto _ : state) {
    zelq_bench_noop();
  }
}
BENCHMARK(call_hop);

// ---- diagnostics and text -------------------------------------------------

void zelq_log_switched_off(benchmark::State &state) {
  zelq_disable_runtime_log();
  for (auto _ : state) {
    zelq_platform_log(0, __FILE__, __LINE__, 1, "frame %d", 7);
  }
}
void raw_log_switched_off(benchmark::State &state) {
  for (auto _ : state) {
    zelq_bench_load_flag(0, __FILE__, __LINE__, 1, "frame %d", 7);
  }
}
BENCHMARK(zelq_log_switched_off)->Name("zelq/log_switched_off");
BENCHMARK(raw_log_switched_off)->Name("raw/log_switched_off");

__attribute__((noinline, format(printf, 3, 4))) int local_snprintf(char *buffer, size_t size,
                                                                   const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(buffer, size, format, arguments);
  va_end(arguments);
  return length;
}

void zelq_snprintf_mix(benchmark::State &state) {
  char buffer[128];
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        zelq_snprintf(buffer, sizeof buffer, "%s %d %.3f", "frame", 42, 3.14159));
    benchmark::ClobberMemory();
  }
}
void raw_snprintf_mix(benchmark::State &state) {
  char buffer[128];
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        local_snprintf(buffer, sizeof buffer, "%s %d %.3f", "frame", 42, 3.14159));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(zelq_snprintf_mix)->Name("zelq/snprintf");
BENCHMARK(raw_snprintf_mix)->Name("raw/snprintf");

// Sizes come from the benchmark's argument, so the compiler cannot inline a
// fixed-size copy into the direct rows. Source and destination share one
// allocation, 128 bytes apart modulo 4 KiB, so that neither row suffers
// from the two addresses aliasing in the store buffer and not the other.
template <bool kZelq>
void memcpy_bytes(benchmark::State &state) {
  const auto size = static_cast<size_t>(state.range(0));
  std::vector<char> storage(2 * size + 256, 'a');
  const char *source = storage.data();
  char *destination = storage.data() + size + 128;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kZelq ? zelq_memcpy(destination, source, size)
                                   : std::memcpy(destination, source, size));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
template <bool kZelq>
void memset_bytes(benchmark::State &state) {
  const auto size = static_cast<size_t>(state.range(0));
  std::vector<char> destination(size);
  for (auto _ : state) {
    benchmark::DoNotOptimize(kZelq ? zelq_memset(destination.data(), 0x5a, size)
                                   : std::memset(destination.data(), 0x5a, size));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
template <bool kZelq>
void strcmp_bytes(benchmark::State &state) {
  // Two equal texts, so the whole of both is read, laid out as the copy's
  // source and destination are.
  const auto size = static_cast<size_t>(state.range(0));
  std::vector<char> storage(2 * size + 256, 'q');
  const char *left = storage.data();
  const char *right = storage.data() + size + 128;
  storage[size - 1] = '\0';
  storage[2 * size + 127] = '\0';
  for (auto _ : state) {
    benchmark::DoNotOptimize(kZelq ? zelq_strcmp(left, right) : std::strcmp(left, right));
  }
}
#define ZELQ_SIZES Arg(16)->Arg(4096)->Arg(1 << 20)
BENCHMARK(memcpy_bytes<true>)->Name("zelq/memcpy")->ZELQ_SIZES;
BENCHMARK(memcpy_bytes<false>)->Name("raw/memcpy")->ZELQ_SIZES;
BENCHMARK(memset_bytes<true>)->Name("zelq/memset")->ZELQ_SIZES;
BENCHMARK(memset_bytes<false>)->Name("raw/memset")->ZELQ_SIZES;
BENCHMARK(strcmp_bytes<true>)->Name("zelq/strcmp")->ZELQ_SIZES;
BENCHMARK(strcmp_bytes<false>)->Name("raw/strcmp")->ZELQ_SIZES;

// ---- semaphores and threads -----------------------------------------------

void zelq_release_acquire(benchmark::State &state) {
  zelq_sem *semaphore = zelq_sem_create(0);
  for (auto _ : state) {
    zelq_sem_release(semaphore, 1);
    zelq_sem_acquire(semaphore);
  }
  zelq_sem_delete(semaphore);
}
void raw_post_wait(benchmark::State &state) {
  sem_t semaphore;
  sem_init(&semaphore, 0, 0);
  for (auto _ : state) {
    sem_post(&semaphore);
    sem_wait(&semaphore);
  }
  sem_destroy(&semaphore);
}
BENCHMARK(zelq_release_acquire)->Name("zelq/release1_acquire");
BENCHMARK(raw_post_wait)->Name("raw/release1_acquire");

void zelq_release_1000(benchmark::State &state) {
  zelq_sem *semaphore = zelq_sem_create(0);
  for (auto _ : state) {
    zelq_sem_release(semaphore, 1000);
    state.PauseTiming();
    for (int unit = 0; unit < 1000; ++unit) {
      zelq_sem_acquire(semaphore);
    }
    state.ResumeTiming();
  }
  zelq_sem_delete(semaphore);
}
void raw_post_1000(benchmark::State &state) {
  sem_t semaphore;
  sem_init(&semaphore, 0, 0);
  for (auto _ : state) {
    for (int unit = 0; unit < 1000; ++unit) {
      sem_post(&semaphore);
    }
    state.PauseTiming();
    for (int unit = 0; unit < 1000; ++unit) {
      sem_wait(&semaphore);
    }
    state.ResumeTiming();
  }
  sem_destroy(&semaphore);
}
BENCHMARK(zelq_release_1000)->Name("zelq/release1000");
BENCHMARK(raw_post_1000)->Name("raw/release1000");

// A partner thread answers every ping with a pong; one iteration is one
// round trip. A last ping after the stop flag is set ends the partner.
void zelq_ping_pong(benchmark::State &state) {
  zelq_sem *ping = zelq_sem_create(0);
  zelq_sem *pong = zelq_sem_create(0);
  bool stop = false;
  std::thread partner([&] {
    for (;;) {
      zelq_sem_acquire(ping);
      if (stop) {
        return;
      }
      zelq_sem_release(pong, 1);
    }
  });
  for (auto _ : state) {
    zelq_sem_release(ping, 1);
    zelq_sem_acquire(pong);
  }
  stop = true;
  zelq_sem_release(ping, 1);
  partner.join();
  zelq_sem_delete(ping);
  zelq_sem_delete(pong);
}
void raw_ping_pong(benchmark::State &state) {
  sem_t ping;
  sem_t pong;
  sem_init(&ping, 0, 0);
  sem_init(&pong, 0, 0);
  bool stop = false;
  std::thread partner([&] {
    for (;;) {
      sem_wait(&ping);
      if (stop) {
        return;
      }
      sem_post(&pong);
    }
  });
  for (auto _ : state) {
    sem_post(&ping);
    sem_wait(&pong);
  }
  stop = true;
  sem_post(&ping);
  partner.join();
  sem_destroy(&ping);
  sem_destroy(&pong);
}
BENCHMARK(zelq_ping_pong)->Name("zelq/ping_pong")->UseRealTime();
BENCHMARK(raw_ping_pong)->Name("raw/ping_pong")->UseRealTime();

void *return_at_once(void *argument) { return argument; }

void zelq_thread_cycle(benchmark::State &state) {
  for (auto _ : state) {
    zelq_thread_destroy(zelq_thread_create(return_at_once, nullptr));
  }
}
void raw_thread_cycle(benchmark::State &state) {
  for (auto _ : state) {
    pthread_t thread;
    pthread_create(&thread, nullptr, return_at_once, nullptr);
    pthread_join(thread, nullptr);
  }
}
BENCHMARK(zelq_thread_cycle)->Name("zelq/thread_create_destroy")->UseRealTime();
BENCHMARK(raw_thread_cycle)->Name("raw/thread_create_destroy")->UseRealTime();

// ---- time -----------------------------------------------------------------

void zelq_timestamp(benchmark::State &state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(zelq_get_current_timestamp());
  }
}
void raw_clock_gettime(benchmark::State &state) {
  for (auto _ : state) {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    benchmark::DoNotOptimize(now.tv_nsec);
  }
}
BENCHMARK(zelq_timestamp)->Name("zelq/timestamp");
BENCHMARK(raw_clock_gettime)->Name("raw/timestamp");

void millisecond_difference(benchmark::State &state) {
  int start = 999999000;
  int end = 1000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(start);
    benchmark::DoNotOptimize(end);
    benchmark::DoNotOptimize(zelq_get_millisecond_difference(start, end));
  }
}
BENCHMARK(millisecond_difference);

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
      {"snprintf", {1.05, 0}},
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

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Iteration || median) {
        std::string name = run.run_name.str();
        const auto slash = name.find("/real_time");
        if (slash != std::string::npos) {
          name.erase(slash);
        }
        // A median replaces the single repetitions.
        if (median || nanoseconds_.count(name) == 0) {
          nanoseconds_[name] = run.GetAdjustedRealTime();
        }
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    const double hop = nanoseconds_.count("call_hop") ? nanoseconds_["call_hop"] : 0.0;
    std::printf("\ncall into a shared library (call_hop): %.2f ns\n\n", hop);
    std::printf("%-24s %12s %12s %7s  %-22s %s\n", "case", "zelq ns/op", "raw ns/op", "ratio",
                "budget", "within");
    for (const auto &[name, budget] : budgets()) {
      const auto zelq = nanoseconds_.find("zelq/" + name);
      const auto raw = nanoseconds_.find("raw/" + name);
      if (zelq == nanoseconds_.end() || raw == nanoseconds_.end()) {
        continue;  // filtered out
      }
      const double limit = std::max(raw->second * budget.ratio, raw->second + budget.hops * hop);
      char description[32];
      if (budget.hops > 0) {
        std::snprintf(description, sizeof description, "raw + %d hop%s", budget.hops,
                      budget.hops > 1 ? "s" : "");
      } else {
        std::snprintf(description, sizeof description, "%.2fx raw", budget.ratio);
      }
      std::printf("%-24s %12.2f %12.2f %7.3f  %-22s %s\n", name.c_str(), zelq->second, raw->second,
                  zelq->second / raw->second, description, zelq->second <= limit ? "yes" : "NO");
    }
    if (nanoseconds_.count("millisecond_difference") != 0) {
      std::printf("%-24s %12.2f\n", "millisecond_difference",
                  nanoseconds_["millisecond_difference"]);
    }
  }

 private:
  std::map<std::string, double> nanoseconds_;
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
