#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them.
#   scripts/benchmark.sh [ARGS...]
#       the host: the exports with a row beside the C library call behind
#       them, in random order, then the table of ratios and budgets. ARGS go to
#       Google Benchmark, e.g. --benchmark_filter=memcpy (the call_hop,
#       system_call and guard_calls rows are always kept: the budgets
#       need them) or --benchmark_out=FILE
#       --benchmark_out_format=json for a machine-readable copy.
#   scripts/benchmark.sh --instructions [TARGET...]
#       ARM: exact instructions per call, counted from qemu's trace of
#       every executed instruction, for each ARM preset with a baseline in
#       benchmarks/instructions/ (or those named).
#   scripts/benchmark.sh --check-instructions TARGET
#       the guard: counts TARGET's build and compares each export's
#       instructions inside the library with its baseline in
#       benchmarks/instructions/TARGET.txt; fails on any difference
#       (scripts/update-instructions.sh refreshes the baselines).
#   scripts/benchmark.sh --judge-instructions TARGET BASELINE
#       the guard's verdict alone, on counts read from standard input.
#   scripts/benchmark.sh --record
#       the host's table and the ARM counts (--instructions), written to
#       docs/benchmarks.md with the command, the commit, the machine and
#       the date.
#   scripts/benchmark.sh --target ARM-PRESET [ARGS...]
#       a smoke run of the timing benchmarks under qemu for arm-android-abi,
#       arm-android-abi-clang, armhf, arm64 or arm64-clang (times under
#       emulation are not comparable with anything).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/setup.sh
. scripts/setup.sh

# The ARM presets whose instructions are counted: one baseline file each.
# A new one starts as an empty file that scripts/update-instructions.sh fills.
INSTRUCTION_TARGETS=()
for instruction_baseline in benchmarks/instructions/*.txt; do
  INSTRUCTION_TARGETS+=("$(basename "$instruction_baseline" .txt)")
done

usage() {
  sed -n '2,/^set -euo/s/^# \{0,1\}//p' "$0"
}

# Keeps the rows that budgets are judged against (call_hop, system_call,
# guard_calls) in any --benchmark_filter.
host_arguments() {
  local argument
  for argument in "$@"; do
    if [[ $argument == --benchmark_filter=* ]]; then
      printf '%s\n' "--benchmark_filter=(${argument#--benchmark_filter=})|^(call_hop|system_call|guard_calls)\$"
    else
      printf '%s\n' "$argument"
    fi
  done
}

# The highest CPU number in a list such as "0-3,8,10-11".
last_cpu() {
  local range last=0
  local ranges=()
  IFS=, read -r -a ranges <<<"$1"
  for range in "${ranges[@]}"; do
    range=${range##*-}
    ((range > last)) && last=$range
  done
  echo "$last"
}

run_host() {
  zelq_require_packages "${ZELQ_BASE_PACKAGES[@]}" libbenchmark-dev
  cmake --preset bench >/dev/null
  cmake --build --preset bench -j "$(nproc)" >&2
  local arguments=()
  mapfile -t arguments < <(host_arguments "$@")
  # One core, so both rows of a pair meet the same cache and frequency: the
  # last of those this run may use (its affinity list, which a cpuset or an
  # outer taskset narrows), not the machine's last.
  local pin=() allowed
  if command -v taskset >/dev/null; then
    allowed=$(taskset -cp $$ | sed 's/.*: //')
    pin=(taskset -c "$(last_cpu "$allowed")")
  fi
  "${pin[@]}" ./build/bench/benchmarks/zelq_benchmark --benchmark_min_time=0.05 \
    --benchmark_repetitions=30 --benchmark_enable_random_interleaving=true \
    --benchmark_display_aggregates_only=true \
    "${arguments[@]}"
}

# Sets triplet, arch and the emulator of an ARM target, and installs the
# packages it needs.
arm_target() {
  qemu="qemu-arm"
  case "$1" in
    arm-android-abi | arm-android-abi-clang)
      triplet=arm-linux-gnueabi arch=armel qemu_prefix=/usr/arm-linux-gnueabi ;;
    armhf)
      triplet=arm-linux-gnueabihf arch=armhf qemu_prefix=/ ;;
    arm64 | arm64-clang)
      triplet=aarch64-linux-gnu arch=arm64 qemu_prefix=/ qemu=qemu-aarch64 ;;
    *) echo "unknown target: $1" >&2; usage >&2; exit 2 ;;
  esac
  local packages=()
  mapfile -t packages < <(zelq_target_packages "$1")
  zelq_require_packages "${packages[@]}"
}

# Configures a Release build of the benchmarks for an ARM target.
configure_arm() {
  local target=$1 build=$2
  shift 2
  cmake --preset "$target" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZELQ_BUILD_TESTS=OFF \
    -DZELQ_BUILD_EXAMPLES=OFF -DZELQ_BUILD_BENCHMARKS=ON --no-warn-unused-cli "$@" >/dev/null
}

# Google Benchmark for the ARM targets comes unpacked from Debian's armel or
# armhf packages; the run is a smoke run that proves it builds and runs.
run_arm_smoke() {
  local target=$1 triplet arch qemu_prefix qemu
  shift
  arm_target "$target"
  local root=build/third_party/benchmark-$arch build=build/bench-$target
  zelq_unpack_packages "$root" "libbenchmark-dev:$arch" "libbenchmark1debian:$arch"
  configure_arm "$target" "$build" -Dbenchmark_DIR="$PWD/$root/usr/lib/$triplet/cmake/benchmark"
  cmake --build "$build" -j "$(nproc)" --target zelq_benchmark
  LD_LIBRARY_PATH="$PWD/$root/usr/lib/$triplet" "$qemu" -L "$qemu_prefix" \
    "$build/benchmarks/zelq_benchmark" --benchmark_min_time=0.01 "$@"
}

# Instructions are the ARM benchmark: under emulation times mean nothing,
# but with -singlestep qemu logs every executed instruction, so the count
# of one call is exact and the same on every run. Writes TARGET's table to
# build/instructions-TARGET/table.txt.
count_instructions() {
  local target=$1 triplet arch qemu_prefix qemu
  arm_target "$target"
  local build=build/instructions-$target
  configure_arm "$target" "$build"
  if ! cmake --build "$build" -j "$(nproc)" --target zelq_instruction_probe \
      >"$build.log" 2>&1; then
    tail -n 40 "$build.log"
    return 1
  fi
  local probe=$build/benchmarks/zelq_instruction_probe
  "$qemu" -L "$qemu_prefix" -singlestep -d nochain,exec -D "$build/trace.log" "$probe" \
    >/dev/null 2>"$build/map.txt"
  local compiler
  compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER_\(ID\|VERSION\) "\(.*\)")$/\2/p' \
    "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake | tr '\n' ' ')
  perl scripts/count_instructions.pl "$target (${compiler% })" "$build/map.txt" \
    "$build/trace.log" "$probe" "$triplet-readelf" >"$build/table.txt"
  rm -f "$build/trace.log"
}

# The baseline's form: "export instructions-inside-the-library", a line each.
library_counts() {
  awk '$1 ~ /^zelq_/ { print $1, $2 }' "$1"
}

run_instructions() {
  local targets=("$@") target
  [[ ${#targets[@]} -gt 0 ]] || targets=("${INSTRUCTION_TARGETS[@]}")
  for target in "${targets[@]}"; do
    count_instructions "$target"
    cat "build/instructions-$target/table.txt"
    echo
  done
}

# Writes each target's baseline afresh (scripts/update-instructions.sh).
update_instructions() {
  local target
  mkdir -p benchmarks/instructions
  for target in "${INSTRUCTION_TARGETS[@]}"; do
    count_instructions "$target"
    library_counts "build/instructions-$target/table.txt" >"benchmarks/instructions/$target.txt"
    echo "benchmarks/instructions/$target.txt"
  done
}

check_instructions() {
  local target=$1 baseline=benchmarks/instructions/$1.txt
  [[ -f $baseline ]] || { echo "no instruction baseline $baseline"; return 1; }
  count_instructions "$target"
  local measured
  measured=$(library_counts "build/instructions-$target/table.txt")
  [[ -n $measured ]] || { echo "the probe of $target counted no export"; return 1; }
  judge_instructions "$target" "$baseline" <<<"$measured"
}

# judge_instructions TARGET BASELINE: the counts on standard input against
# the baseline; any difference fails (tests/benchmarks/check_instruction_tools.sh
# feeds it each kind).
judge_instructions() {
  local target=$1 baseline=$2
  awk -v target="$target" '
    NR == FNR { old[$1] = $2; next }
    { new[$1] = $2 }
    END {
      for (name in old) {
        if (!(name in new)) { printf "%s: %s is no longer counted\n", target, name; rose = 1 }
        else if (new[name] > old[name]) {
          printf "%s: %s rose from %s to %s instructions\n", target, name, old[name], new[name]
          rose = 1
        } else if (new[name] < old[name]) {
          # A drop fails too: a baseline left above the count would hide
          # every later rise below it.
          printf "%s: %s dropped from %s to %s instructions: refresh the baseline " \
                 "(scripts/update-instructions.sh)\n", target, name, old[name], new[name]
          rose = 1
        }
      }
      for (name in new) if (!(name in old)) {
        printf "%s: %s has no baseline yet\n", target, name; rose = 1
      }
      if (rose) exit 1
      printf "instruction guard: %d exports of %s at their baseline\n", length(new), target
    }' "$baseline" -
}

# Runs both measurements and writes docs/benchmarks.md.
record() {
  local host arm commit state machine
  # The judged table, without Google Benchmark's per-row aggregates above it.
  host=$(run_host | sed -n '/^call into a shared library/,$p')
  [[ -n $host ]] || { echo "the host benchmark printed no table" >&2; return 1; }
  arm=$(run_instructions)
  commit=$(git rev-parse --short HEAD)
  state=""
  if [[ -n $(git status --porcelain -- src include cmake CMakeLists.txt benchmarks) ]]; then
    state=", with uncommitted changes to the library or benchmarks"
  fi
  machine="a machine of $(nproc --all) CPUs ($(sed -n 's/^model name\t*: //p' /proc/cpuinfo |
    head -n 1)), $(nproc) of them given to the run, Linux $(uname -r)"
  mkdir -p docs
  {
    echo "# Measured figures"
    echo
    echo "Written by \`scripts/benchmark.sh --record\`; not edited by hand. Commit $commit$state,"
    echo "$(date -u +%Y-%m-%d), on $machine."
    echo
    echo "## The host: \`scripts/benchmark.sh\`"
    echo
    echo '```'
    echo "$host"
    echo '```'
    echo
    echo "## ARM (32-bit and 64-bit), instructions per call: \`scripts/benchmark.sh --instructions\`"
    echo
    echo "Exact counts. The \`library\` column of each build is the baseline under"
    echo "\`benchmarks/instructions/\` that the ARM stages hold it to; the \`whole\` and"
    echo "\`direct\` columns include the C library, whose \`pthread_create\` has run a"
    echo "few instructions more or fewer from one run to the next."
    echo
    echo '```'
    echo "$arm"
    echo '```'
  } >docs/benchmarks.md
  echo "docs/benchmarks.md"
}

case "${1:-}" in
  -h | --help) usage ;;
  --instructions) shift; run_instructions "$@" ;;
  --update-instructions) update_instructions ;;
  --record) record ;;
  --check-instructions)
    [[ $# -eq 2 ]] || { usage >&2; exit 2; }
    check_instructions "$2" ;;
  --judge-instructions)
    [[ $# -eq 3 ]] || { usage >&2; exit 2; }
    judge_instructions "$2" "$3" ;;
  --target)
    [[ $# -ge 2 ]] || { usage >&2; exit 2; }
    target=$2
    shift 2
    run_arm_smoke "$target" "$@" ;;
  *) run_host "$@" ;;
esac
