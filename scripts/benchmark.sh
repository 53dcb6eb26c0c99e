#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them: every export side by side
# with the system call behind it, repeated in random order, then the table
# of ratios.
#   scripts/benchmark.sh [ARGS...]                   the host
#   scripts/benchmark.sh --target armhf [ARGS...]    a smoke run under qemu-arm
#   scripts/benchmark.sh --target arm-android-abi    (figures under emulation
#                                                    are not comparable)
# ARGS go to Google Benchmark (e.g. --benchmark_filter=memcpy).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/setup.sh
. scripts/setup.sh

target=host
if [ "${1:-}" = "--target" ]; then
  target=$2
  shift 2
fi

run_host() {
  zelq_require_packages "${ZELQ_BASE_PACKAGES[@]}" libbenchmark-dev
  cmake --preset bench >/dev/null
  cmake --build --preset bench -j "$(nproc)"
  # One core, so both rows of a pair meet the same cache and frequency.
  local pin=()
  command -v taskset >/dev/null && pin=(taskset -c "$(($(nproc) - 1))")
  "${pin[@]}" ./build/bench/benchmarks/zelq_benchmark --benchmark_min_time=0.1 \
    --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true "$@"
}

# Google Benchmark for the ARM targets comes unpacked from Debian's armel or
# armhf packages; the run is a smoke run that proves it builds and runs.
run_arm() {
  local triplet arch extra=()
  case "$target" in
    arm-android-abi) triplet=arm-linux-gnueabi; arch=armel
      zelq_require_packages g++-arm-linux-gnueabi qemu-user
      zelq_fetch_armel_liblog build/third_party/liblog-armel ;;
    armhf) triplet=arm-linux-gnueabihf; arch=armhf
      zelq_require_packages g++-arm-linux-gnueabihf qemu-user android-liblog-dev:armhf ;;
    *) echo "unknown target: $target" >&2; exit 2 ;;
  esac
  local root=build/third_party/benchmark-$arch
  zelq_unpack_packages "$root" "libbenchmark-dev:$arch" "libbenchmark1debian:$arch"
  local build=build/bench-$target
  cmake --preset "$target" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZELQ_BUILD_TESTS=OFF \
    -DZELQ_BUILD_BENCHMARKS=ON -Dbenchmark_DIR="$PWD/$root/usr/lib/$triplet/cmake/benchmark" \
    "${extra[@]}" >/dev/null
  cmake --build "$build" -j "$(nproc)" --target zelq_benchmark
  local prefix=/usr/$triplet
  [ "$target" = armhf ] && prefix=/
  LD_LIBRARY_PATH="$PWD/$root/usr/lib/$triplet" qemu-arm -L "$prefix" \
    "$build/benchmarks/zelq_benchmark" --benchmark_min_time=0.01 "$@"
}

if [ "$target" = host ]; then
  run_host "$@"
else
  run_arm "$@"
fi
