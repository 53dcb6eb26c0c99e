#!/usr/bin/env bash
# Builds and runs every test: the host suite, the sanitizer suites, the
# static checks and the 32-bit ARM suites. Installs what is missing first.
#   scripts/test.sh            all stages
#   scripts/test.sh host tsan  only the named stages
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

ALL_STAGES=(host asan tsan static valgrind arm-android-abi armhf system)
stages=("$@")
[ ${#stages[@]} -eq 0 ] && stages=("${ALL_STAGES[@]}")

# shellcheck disable=SC2086
zelq_require_packages $ZELQ_BASE_PACKAGES googletest

jobs=$(nproc)
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs  # the workflow presets' build steps
mkdir -p build/logs
total_passed=0
total_failed=0
failed_stages=()

# Configures afresh, builds and runs ctest for one workflow preset.
workflow_stage() {
  local preset=$1
  cmake --workflow --preset "$preset" --fresh
}

# Makes sure the host CI build exists (the host stage builds it).
ensure_host_build() {
  [ -f build/ci/CMakeCache.txt ] || cmake --preset ci >/dev/null
  cmake --build --preset ci -j "$jobs" >/dev/null
}

# clang-tidy on the library's sources, clang-format on every C/C++ file.
static_checks() {
  zelq_require_packages clang-tidy clang-format
  ensure_host_build
  local passed=0 failed=0
  if clang-tidy -p build/ci --quiet src/*/*.cpp; then
    passed=$((passed + 1)); echo "clang-tidy: clean"
  else
    failed=$((failed + 1)); echo "clang-tidy: FAILED"
  fi
  # shellcheck disable=SC2046
  if clang-format --dry-run -Werror $(git ls-files '*.c' '*.cpp' '*.h'); then
    passed=$((passed + 1)); echo "clang-format: clean"
  else
    failed=$((failed + 1)); echo "clang-format: FAILED"
  fi
  echo "static checks: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# Every unit-test executable under memcheck: not the stress tests, and not
# the display test that needs the emulated machine's framebuffers.
valgrind_stage() {
  zelq_require_packages valgrind
  ensure_host_build
  local passed=0 failed=0 test
  for test in build/ci/tests/*_test; do
    case "$(basename "$test")" in stress_test | system_display_test) continue ;; esac
    if valgrind -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
        --track-fds=no "$test" --gtest_brief=1 >"build/logs/valgrind-$(basename "$test").log" 2>&1; then
      passed=$((passed + 1))
      echo "valgrind $(basename "$test"): clean"
    else
      failed=$((failed + 1))
      echo "valgrind $(basename "$test"): FAILED"
      cat "build/logs/valgrind-$(basename "$test").log"
    fi
  done
  echo "valgrind: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# The Android-ABI suite inside a full-system emulated ARM machine with real
# framebuffer devices (tests/system/run.sh).
system_stage() {
  zelq_require_packages g++-arm-linux-gnueabi qemu-system-arm cpio
  zelq_fetch_armel_liblog build/third_party/liblog-armel
  zelq_unpack_packages build/third_party/system/busybox busybox-static:armhf
  local kernel
  kernel=$(apt-cache depends linux-image-armmp:armhf 2>/dev/null |
    sed -n 's/.*Depends: \(linux-image-[^ :]*\).*/\1/p' | head -n 1)
  [ -n "$kernel" ] || { echo "no linux-image-armmp:armhf in the package lists"; return 1; }
  zelq_unpack_packages build/third_party/system/kernel "$kernel:armhf"
  [ -f build/arm-android-abi/CMakeCache.txt ] || cmake --preset arm-android-abi >/dev/null
  cmake --build --preset arm-android-abi -j "$jobs" >/dev/null
  tests/system/run.sh build/arm-android-abi /usr/arm-linux-gnueabi build/third_party/system
}

run_stage() {
  local stage=$1
  local log="build/logs/$stage.log"
  echo "==== $stage"
  local status=0 started=$SECONDS
  case "$stage" in
    host) workflow_stage ci ;;
    asan) workflow_stage asan ;;
    tsan) workflow_stage tsan ;;
    static) static_checks ;;
    valgrind) valgrind_stage ;;
    system) system_stage ;;
    arm-android-abi)
      zelq_require_packages g++-arm-linux-gnueabi qemu-user
      zelq_fetch_armel_liblog build/third_party/liblog-armel
      workflow_stage arm-android-abi ;;
    armhf)
      zelq_require_packages g++-arm-linux-gnueabihf qemu-user android-liblog-dev:armhf
      workflow_stage armhf ;;
    *) echo "unknown stage: $stage"; return 2 ;;
  esac > >(tee "$log") 2>&1 || status=$?
  sleep 0.2  # let tee finish writing the log
  local summary own passed failed
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  own=$(grep -E '^[a-z ]+: [0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1)
  if [ -n "$own" ]; then
    summary=$own
    passed=$(sed -E 's/.*: ([0-9]+) passed.*/\1/' <<<"$own")
    failed=$(sed -E 's/.* ([0-9]+) failed$/\1/' <<<"$own")
    total_passed=$((total_passed + passed))
    total_failed=$((total_failed + failed))
  elif [ -n "$summary" ]; then
    failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")
    passed=$(( $(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary") - failed ))
    total_passed=$((total_passed + passed))
    total_failed=$((total_failed + failed))
  fi
  if [ "$status" -ne 0 ]; then
    failed_stages+=("$stage")
    [ -z "$summary" ] && total_failed=$((total_failed + 1))
  fi
  echo "==== $stage: $([ "$status" -eq 0 ] && echo ok || echo FAILED) ($((SECONDS - started)) s)"
}

for stage in "${stages[@]}"; do
  run_stage "$stage"
done

echo
if [ ${#failed_stages[@]} -ne 0 ]; then
  echo "failed stages: ${failed_stages[*]}"
fi
echo "$total_passed passed, $total_failed failed"
[ ${#failed_stages[@]} -eq 0 ]
