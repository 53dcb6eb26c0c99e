// Baseline functions for the benchmarks, exported from a shared library of
// their own so that each call crosses a library boundary as the library's
// exports do.
#pragma once

#define ZELQ_BENCH_API extern "C" __attribute__((visibility("default")))

// Does nothing: the cost of one call into a shared library.
ZELQ_BENCH_API void zelq_bench_noop(void);

// Loads a relaxed atomic flag and returns, with the log call's signature:
// what a switched-off log call cannot be cheaper than.
ZELQ_BENCH_API void zelq_bench_load_flag(int always, const char *file, int line, int severity,
                                         const char *format, ...);
