#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them: every export side by side
# with the system call behind it, repeated in random order, then the table
# of ratios. Extra arguments go to Google Benchmark (e.g.
# --benchmark_filter=memcpy).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
# shellcheck disable=SC2086
zelq_require_packages $ZELQ_BASE_PACKAGES libbenchmark-dev

cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)"
# One core, so both rows of a pair meet the same cache and frequency.
pin=()
command -v taskset >/dev/null && pin=(taskset -c "$(( $(nproc) - 1 ))")
"${pin[@]}" ./build/bench/benchmarks/zelq_benchmark --benchmark_min_time=0.1 \
  --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true "$@"
