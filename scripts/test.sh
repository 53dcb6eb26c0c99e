#!/usr/bin/env bash
# Builds and runs every test: the host suite, the sanitizer suites, the
# static checks and the 32-bit ARM suites. Installs what is missing first.
#   scripts/test.sh            all stages
#   scripts/test.sh host tsan  only the named stages
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

ALL_STAGES=(host asan tsan arm-android-abi armhf)
stages=("$@")
[ ${#stages[@]} -eq 0 ] && stages=("${ALL_STAGES[@]}")

# shellcheck disable=SC2086
zelq_require_packages $ZELQ_BASE_PACKAGES googletest

jobs=$(nproc)
mkdir -p build/logs
total_passed=0
total_failed=0
failed_stages=()

# Runs one ctest workflow preset and adds its counts to the totals.
workflow_stage() {
  local preset=$1
  cmake --workflow --preset "$preset" --fresh
}

run_stage() {
  local stage=$1
  local log="build/logs/$stage.log"
  echo "==== $stage"
  local status=0
  case "$stage" in
    host) workflow_stage ci ;;
    asan) workflow_stage asan ;;
    tsan) workflow_stage tsan ;;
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
  local summary passed failed
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$summary" ]; then
    failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")
    passed=$(( $(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary") - failed ))
    total_passed=$((total_passed + passed))
    total_failed=$((total_failed + failed))
  fi
  if [ "$status" -ne 0 ]; then
    failed_stages+=("$stage")
    [ -z "$summary" ] && total_failed=$((total_failed + 1))
  fi
  echo "==== $stage: $([ "$status" -eq 0 ] && echo ok || echo FAILED)"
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
