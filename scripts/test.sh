#!/usr/bin/env bash
# Builds and runs every test, stage by stage (the table below; --help lists
# it). Installs what is missing first.
# Each stage builds what it runs and fails on its first failing command.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/setup.sh
. scripts/setup.sh

# The stages, in the order they run: one line each, "NAME|PACKAGES|WHAT",
# from which the usage, the name check and the set-up all come. PACKAGES
# are the Debian packages the stage needs beyond the base ones; @TARGET
# stands for an ARM build's (ZELQ_TARGET_PACKAGES, scripts/setup.sh).
STAGES=(
  "host||the suite on x86_64 (warnings are errors), both log sinks"
  "asan||the suite under AddressSanitizer and UndefinedBehaviorSanitizer"
  "tsan||the suite under ThreadSanitizer"
  "packager|dpkg-dev|CONTRIBUTING.md's package build as it stands (dpkg-buildflags, build type None, prefix /usr, the suite, a staged install), warnings as errors"
  "documents|@arm-android-abi @armhf @arm64 clang lld llvm libc++-dev|the command blocks of README.md, CONTRIBUTING.md and docs/android.md as written: every scenario of tests/documents/run_documents.sh except the packager's (the two android ones only where the android stage can run), each from a copy of the checkout; first, tests/documents/check_runner.sh"
  "static|clang-tidy clang-format shellcheck golang-go golang-android-soong-dev golang-github-google-blueprint-dev golang-github-golang-protobuf-1-3-dev blueprint-tools|clang-tidy on every source the library builds, clang-format, shellcheck; Android.bp read by Soong itself (tests/soong/check_android_bp.go), bpfmt and gofmt, and the instruction guard's tools (tests/benchmarks/check_instruction_tools.sh)"
  "valgrind|valgrind|every unit-test program under memcheck"
  "arm-android-abi|@arm-android-abi|the suite as Android armeabi-v7a code, under qemu-arm, and the instruction guard"
  "arm-android-abi-clang|@arm-android-abi-clang|the same built by clang (the NDK's compiler family)"
  "armhf|@armhf|the same for hard-float 32-bit ARM Linux"
  "arm64|@arm64|the suite as arm64-v8a code under qemu-aarch64, and the instruction guard"
  "arm64-clang|@arm64-clang|the same built by clang (the NDK's compiler family)"
  "system|@arm-android-abi qemu-system-arm cpio|the Android-ABI suite inside an emulated ARM machine"
  "system-arm64|@arm64 qemu-system-arm cpio|the arm64 suite inside an emulated AArch64 machine"
  "android|clang lld llvm libc++-dev|the library as Android ships it: the android-ndk presets for the four ABIs, built by the NDK that ANDROID_NDK names or by a stand-in made with the bionic map files that ZELQ_BIONIC_TREE names, each artefact checked (tests/android/run_stage.sh); without either, not run"
)
declare -A STAGE_PACKAGES=()
ALL_STAGES=()
for stage_line in "${STAGES[@]}"; do
  IFS='|' read -r stage_name stage_packages _ <<<"$stage_line"
  ALL_STAGES+=("$stage_name")
  STAGE_PACKAGES[$stage_name]=$stage_packages
done

usage() {
  local line name what
  echo "usage: scripts/test.sh [STAGE...]"
  echo
  echo "Runs the named stages in turn (all of them when none is named) and fails"
  echo "if any fails. Stages:"
  for line in "${STAGES[@]}"; do
    IFS='|' read -r name _ what <<<"$line"
    printf '  %-22s %s\n' "$name" "$what"
  done
}

stages=()
# A stage named on the command line must run; in the whole run a stage
# that cannot (the android stage without an NDK or bionic's map files) is
# reported as not run.
named_stages=$(($# > 0))
for argument in "$@"; do
  case "$argument" in
    -h | --help) usage; exit 0 ;;
  esac
  if [[ -z ${STAGE_PACKAGES[$argument]+known} ]]; then
    echo "unknown stage: $argument" >&2
    usage >&2
    exit 2
  fi
  stages+=("$argument")
done
[[ ${#stages[@]} -eq 0 ]] && stages=("${ALL_STAGES[@]}")

# Everything the stages asked for, in one go: a user who is not root is
# shown one apt-get line for all of them.
needed=("${ZELQ_BASE_PACKAGES[@]}" googletest abigail-tools)
for stage in "${stages[@]}"; do
  read -r -a stage_packages <<<"${STAGE_PACKAGES[$stage]}"
  for package in "${stage_packages[@]}"; do
    if [[ $package == @* ]]; then
      mapfile -t -O "${#needed[@]}" needed < <(zelq_target_packages "${package#@}")
    else
      needed+=("$package")
    fi
  done
done
zelq_require_packages "${needed[@]}"

jobs=$(nproc)
mkdir -p build/logs

# Configures and builds one preset into build/PRESET. The build's output
# goes to a log; when it fails, its last lines are shown and the stage
# fails with it.
build_preset() {
  local preset=$1
  local log=build/logs/$preset-build.log
  cmake --preset "$preset" "${@:2}"
  if ! cmake --build --preset "$preset" -j "$jobs" >"$log" 2>&1; then
    echo "---- the build of $preset failed; its last lines ($log):"
    tail -n 60 "$log"
    return 1
  fi
  echo "built $preset"
}

# A configure from scratch, a build, and the whole ctest suite.
suite_stage() {
  local preset=$1
  build_preset "$preset" --fresh
  ctest --preset "$preset" -j "$jobs"
}

# clang-tidy on the library's sources, clang-format on every C/C++ file,
# and every script through Debian's shellcheck.
static_stage() {
  build_preset ci
  local passed=0 failed=0 sources=() scripts=() library_sources=()
  # Every source the build compiles from src/ (the fallback sink's too), as
  # the build lists them, never a glob that could miss a folder.
  mapfile -t library_sources < <(sed -n 's|^ *"file": "\('"$PWD"'/src/[^"]*\.cpp\)",\{0,1\}$|\1|p' \
    build/ci/compile_commands.json | sort -u)
  [[ ${#library_sources[@]} -gt 0 ]] || { echo "static: the build lists no library source"; return 1; }
  echo "clang-tidy: ${#library_sources[@]} sources"
  if clang-tidy -p build/ci --quiet "${library_sources[@]}"; then
    passed=$((passed + 1)); echo "clang-tidy: clean"
  else
    failed=$((failed + 1)); echo "clang-tidy: FAILED"
  fi
  # The lists come from git, whose failure must fail the stage (inside a
  # process substitution it would not), and an empty list fails it too:
  # clang-format given no file reads standard input and calls it clean.
  local listed
  listed=$(git ls-files '*.c' '*.cpp' '*.h')
  mapfile -t sources <<<"$listed"
  [[ -n $listed ]] || { echo "static: git lists no C or C++ file"; return 1; }
  if clang-format --dry-run -Werror "${sources[@]}"; then
    passed=$((passed + 1)); echo "clang-format: clean"
  else
    failed=$((failed + 1)); echo "clang-format: FAILED"
  fi
  listed=$(git ls-files '*.sh' .ci/run)
  mapfile -t scripts <<<"$listed"
  [[ -n $listed ]] || { echo "static: git lists no script"; return 1; }
  if shellcheck -x "${scripts[@]}"; then
    passed=$((passed + 1)); echo "shellcheck: clean"
  else
    failed=$((failed + 1)); echo "shellcheck: FAILED"
  fi
  # Android.bp as Soong reads it, with Debian's Soong of 2020 and its
  # Blueprint in GOPATH mode; the file as bpfmt writes it, the check as
  # gofmt does.
  local soong=build/soong
  mkdir -p "$soong"
  if GOPATH=/usr/share/gocode GO111MODULE=off GOCACHE="$PWD/$soong/cache" \
      go build -o "$soong/check_android_bp" tests/soong/check_android_bp.go &&
      "$soong/check_android_bp" .; then
    passed=$((passed + 1)); echo "soong: clean"
  else
    failed=$((failed + 1)); echo "soong: FAILED"
  fi
  # The instruction guard's counter and verdict, fed inputs of each kind.
  if tests/benchmarks/check_instruction_tools.sh build/instruction-tools; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1)); echo "instruction tools: FAILED"
  fi
  local formatting
  formatting=$(bpfmt -d Android.bp; gofmt -l tests/soong)
  if [[ -z $formatting ]]; then
    passed=$((passed + 1)); echo "bpfmt and gofmt: clean"
  else
    failed=$((failed + 1)); echo "bpfmt and gofmt: FAILED"$'\n'"$formatting"
  fi
  echo "static checks: $passed passed, $failed failed"
  [[ $failed -eq 0 ]]
}

# Every unit-test program of the build under memcheck, as the build lists
# them (tests/test_programs.txt, kind "unit"): not the stress tests, not the
# system tests that need the emulated machine, and not the storage test,
# whose malloc is a fake that memcheck would replace.
valgrind_stage() {
  build_preset ci
  local passed=0 failed=0 program kind test name log programs=()
  mapfile -t programs < build/ci/tests/test_programs.txt
  for program in "${programs[@]}"; do
    read -r kind test <<<"$program"
    [[ $kind == unit ]] || continue
    name=$(basename "$test")
    log=build/logs/valgrind-$name.log
    if valgrind -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
        --track-fds=no "$test" --gtest_brief=1 >"$log" 2>&1; then
      passed=$((passed + 1))
      echo "valgrind $name: clean"
    else
      failed=$((failed + 1))
      echo "valgrind $name: FAILED"
      cat "$log"
    fi
  done
  [[ $((passed + failed)) -gt 0 ]] || { echo "valgrind: the build lists no unit-test program"; return 1; }
  echo "valgrind: $passed passed, $failed failed"
  [[ $failed -eq 0 ]]
}

# An ARM stage: the suite, then the instruction guard, which fails on any
# export whose count differs from its baseline
# (benchmarks/instructions/PRESET.txt) and where it has none; the stage
# fails unless the guard said it checked them.
arm_stage() {
  local preset=$1 guard
  suite_stage "$preset"
  guard=$(scripts/benchmark.sh --check-instructions "$preset" | tee /dev/stderr)
  grep -q "^instruction guard: [1-9][0-9]* exports of $preset at their baseline$" <<<"$guard" ||
    { echo "$preset: the instruction guard did not check the exports"; return 1; }
}
arm_android_abi_stage() { arm_stage arm-android-abi; }
arm_android_abi_clang_stage() { arm_stage arm-android-abi-clang; }
armhf_stage() { arm_stage armhf; }
arm64_stage() { arm_stage arm64; }
arm64_clang_stage() { arm_stage arm64-clang; }

# Debian's newest kernel of a flavour (armmp:armhf, arm64:arm64) and its
# busybox, unpacked under FOLDER.
zelq_unpack_machine() {
  local folder=$1 kernel_package=$2 arch=$3 depends kernel
  zelq_unpack_packages "$folder/busybox" "busybox-static:$arch"
  # apt's own message, if any, is shown; then ours.
  if ! depends=$(apt-cache depends "$kernel_package:$arch"); then
    echo "apt-cache could not resolve $kernel_package:$arch (its message is above)"
    return 1
  fi
  kernel=$(sed -n 's/.*Depends: \(linux-image-[^ :]*\).*/\1/p' <<<"$depends" | head -n 1)
  [[ -n $kernel ]] || { echo "no $kernel_package:$arch in the package lists"; return 1; }
  zelq_unpack_packages "$folder/kernel" "$kernel:$arch"
}

# The Android-ABI suite inside a full-system emulated ARM machine with real
# framebuffer devices (tests/system/run.sh).
system_stage() {
  zelq_unpack_machine build/third_party/system linux-image-armmp armhf
  build_preset arm-android-abi
  tests/system/run.sh build/arm-android-abi /usr/arm-linux-gnueabi build/third_party/system
}

# The same for the arm64 build, in an emulated AArch64 machine.
system_arm64_stage() {
  zelq_unpack_machine build/third_party/system-arm64 linux-image-arm64 arm64
  build_preset arm64
  tests/system/run.sh build/arm64 /usr/aarch64-linux-gnu build/third_party/system-arm64
}

total_passed=0
total_failed=0
failed_stages=()
not_run_stages=()

# Adds the counts that a stage's log ends with (ctest's summary, or the
# stage's own "...: N passed, M failed") to the totals.
count_results() {
  local log=$1 status=$2 own summary passed=0 failed=0
  own=$(grep -E '^[a-z ]+: [0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1 || true)
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" |
    tail -n 1 || true)
  if [[ -n $own ]]; then
    passed=$(sed -E 's/.*: ([0-9]+) passed.*/\1/' <<<"$own")
    failed=$(sed -E 's/.* ([0-9]+) failed$/\1/' <<<"$own")
  elif [[ -n $summary ]]; then
    failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")
    passed=$(($(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary") - failed))
  fi
  # A stage that failed before its tests could report counts as one failure.
  [[ $status -ne 0 && $failed -eq 0 ]] && failed=1
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
}

run_stage() {
  local stage=$1 log=build/logs/$1.log started=$SECONDS status
  echo "==== $stage"
  # The stage runs in a subshell of its own with errexit on; it must not
  # sit in an && or || list, where bash would switch errexit off inside.
  set +e
  (
    set -euo pipefail
    "${stage//-/_}_stage"
  ) 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  set -e
  count_results "$log" "$status"
  [[ $status -eq 0 ]] || failed_stages+=("$stage")
  local result=ok
  if [[ $status -ne 0 ]]; then
    result=FAILED
  elif grep -q "^$stage: not run" "$log"; then
    result="not run"
    not_run_stages+=("$stage")
  fi
  echo "==== $stage: $result ($((SECONDS - started)) s)"
}

host_stage() { suite_stage ci; }

# The package build that CONTRIBUTING.md gives, run from its block; the
# warnings are made errors the Debian way, through dpkg-buildflags.
packager_stage() {
  DEB_CFLAGS_APPEND=-Werror DEB_CXXFLAGS_APPEND=-Werror \
    tests/documents/run_documents.sh build/documents-packager packager
}

# The documents' other blocks, each scenario from a copy of the checkout;
# the two android ones where the android stage can run. First, the runner is
# shown to stop a step where a user's shell would (tests/documents/check_runner.sh).
documents_stage() {
  tests/documents/check_runner.sh build/documents-runner
  local scenarios=(example presets host arm subproject fetchcontent)
  if [[ -n ${ANDROID_NDK:-}${ANDROID_NDK_HOME:-}${ANDROID_NDK_ROOT:-}${ZELQ_BIONIC_TREE:-} ]]; then
    scenarios+=(android android-installed)
  fi
  tests/documents/run_documents.sh build/documents "${scenarios[@]}"
}
# The Android artefacts (tests/android/run_stage.sh, which exits 3 when it
# has no NDK and no map files to make one from).
android_stage() {
  local status=0
  tests/android/run_stage.sh build/android || status=$?
  if [[ $status -eq 3 && $named_stages -eq 0 ]]; then
    echo "android: not run (no NDK and no map files; see above)"
    return 0
  fi
  return "$status"
}
asan_stage() { suite_stage asan; }
tsan_stage() { suite_stage tsan; }

for stage in "${stages[@]}"; do
  run_stage "$stage"
done

echo
if [[ ${#failed_stages[@]} -ne 0 ]]; then
  echo "failed stages: ${failed_stages[*]}"
fi
if [[ ${#not_run_stages[@]} -ne 0 ]]; then
  echo "stages not run: ${not_run_stages[*]}"
fi
echo "$total_passed passed, $total_failed failed"
[[ ${#failed_stages[@]} -eq 0 ]]
