#!/usr/bin/env bash
# Builds the library as Android ships it and checks what comes out: the
# android-ndk presets, configured and built as a user runs them, for the
# four ABIs an app's package carries, at the presets' API level, with a real
# NDK or a stand-in (tests/android/ndk.sh).
# - First, the stage's own counting (check_stage_rows.sh) and the verdicts
#   its checks share (check_verdicts.cmake), each fed inputs to refuse.
# - The NDK's stub libraries hold what bionic's map files give an app
#   (check_stubs.cmake), and the stand-in's stub maker leaves out what an
#   app may not link (check_stub_maker.cmake). The stand-in's model of
#   bionic's headers declares only what those stubs define, with the ABIs'
#   sizes (check_model.cmake); its toolchain file gives the NDK's defaults
#   (check_toolchain_defaults.cmake).
# - Each artefact passes every row of check_artefact.cmake, its imports
#   among them (abi/android-ABI-imports.txt), and keeps its ABI
#   (abi/libzelq_platform-android-ABI.abi).
# - Each fault the rows look for, built into a small library on purpose,
#   is caught (check_faults.cmake).
# - Nothing read code from the folder of bionic's data that
#   ZELQ_BIONIC_TREE names (check_bionic_reads.sh).
# - The AAR that scripts/make-aar.sh makes of the four passes the rows of
#   check_aar.cmake, and each fault they look for is caught
#   (check_aar_faults.cmake); make-aar.sh refuses a library that fails a
#   row, and records the NDK that built the trees.
#   tests/android/run_stage.sh WORK_DIR
# Prints one "ok ..." or "FAILED ..." line a check and "android: N passed,
# M failed" at the end. Exits 1 if a check failed, 3 if there was no NDK
# and no map files to make a stand-in with (nothing was built).
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=tests/android/ndk.sh
. tests/android/ndk.sh
mkdir -p "$1" build/logs
work=$(cd "$1" && pwd)

ndk=$(zelq_android_ndk "$work") || exit $?
export ANDROID_NDK=$ndk
unset ANDROID_NDK_HOME ANDROID_NDK_ROOT
sysroot=$ndk/toolchains/llvm/prebuilt/linux-x86_64/sysroot
ndk_description=$(zelq_ndk_description "$ndk")
echo "android: the artefacts are built by $ndk_description"

api=21
# shellcheck source=tests/android/stage_rows.sh
. tests/android/stage_rows.sh

# First, the stage's own counting and the verdicts its checks share, each
# fed inputs that they must refuse.
rows stage_rows tests/android/check_stage_rows.sh
rows verdicts cmake -DWORK_DIR="$work/verdicts" -P tests/android/check_verdicts.cmake
rows stubs cmake -DNDK="$ndk" -DREADELF=readelf -P tests/android/check_stubs.cmake
rows stub_maker cmake -DWORK_DIR="$work/stub-maker" -P tests/android/check_stub_maker.cmake
# The stand-in's model of bionic's headers, held to the map files and the
# ABIs' sizes (a real NDK's headers are bionic's own).
if [[ $ndk_description == "the stand-in"* ]]; then
  rows model cmake -DNDK="$ndk" -DREADELF=readelf -DWORK_DIR="$work/model" \
    -P tests/android/check_model.cmake
  rows toolchain cmake -DNDK="$ndk" -DWORK_DIR="$work/toolchain" \
    -P tests/android/check_toolchain_defaults.cmake
fi

for build in "${ZELQ_ANDROID_BUILDS[@]}"; do
  read -r preset abi folder <<<"$build"
  log=build/logs/$preset-build.log
  if ! { cmake --preset "$preset" --fresh && cmake --build --preset "$preset" -j "$(nproc)"; } \
      >"$log" 2>&1; then
    count "FAILED $abi build (the last lines of $log):"$'\n'"$(tail -n 40 "$log")"
    continue
  fi
  count "ok $abi build"
  library=build/$preset/libzelq_platform.so
  api=$(zelq_android_level "build/$preset")
  rows "$abi rows" cmake -DLIBRARY="$library" -DABI="$abi" -DAPI="$api" \
    -DSTUBS="$sysroot/usr/lib/$folder/$api" -DIMPORTS="abi/android-$abi-imports.txt" \
    -DREADELF=readelf -DNDK_DESCRIPTION="$ndk_description" -P tests/android/check_artefact.cmake
  check "$abi abi" cmake -DABIDIFF="$(command -v abidiff)" -DHEADERS=include \
    -DBASELINE="abi/libzelq_platform-android-$abi.abi" -DLIBRARY="$library" \
    -P tests/cmake/check_abi.cmake
done

rows faults cmake -DNDK="$ndk" -DAPI="$api" -DREADELF=readelf -DEXPORTS_MAP="$PWD/cmake/exports.map" \
  -DWORK_DIR="$work/faults" -P tests/android/check_faults.cmake

# The AAR of the four artefacts, as scripts/make-aar.sh makes it, checked
# and consumed by a client of each ABI; then each fault its rows look for.
built=()
for build in "${ZELQ_ANDROID_BUILDS[@]}"; do
  read -r preset abi _ <<<"$build"
  built+=("$abi=$PWD/build/$preset/libzelq_platform.so")
done
libraries=$(IFS=';' && echo "${built[*]}")
rm -rf "$work/maven"
if aar=$(scripts/make-aar.sh --built "$work/maven" 2>"$work/make-aar.log" | tail -n 1) &&
    [[ -f $aar ]]; then
  count "ok aar made: ${aar#"$PWD/"}"
  aar_checks=(-DAAR="$aar" -DPOM="${aar%.aar}.pom" -DHEADER="$PWD/include/zelq_platform.h"
    -DCHANGELOG="$PWD/CHANGELOG.md"
    "-DLIBRARIES=$libraries" -DREADELF=readelf)
  rows aar cmake "${aar_checks[@]}" -DWORK_DIR="$work/aar" -DNDK="$ndk" \
    -DCLIENT="$PWD/tests/android/prefab_client" -P tests/android/check_aar.cmake
  rows aar_faults cmake "${aar_checks[@]}" -DWORK_DIR="$work/aar-faults" \
    -P tests/android/check_aar_faults.cmake
else
  count "FAILED aar made: scripts/make-aar.sh failed:"$'\n'"$(cat "$work/make-aar.log")"
fi

# make-aar.sh refuses a library that fails a row: the x86_64 build's,
# replaced for one run by the fault fixture that is bound lazily.
refused_packing() {
  local library=build/android-ndk-x86_64/libzelq_platform.so status=0
  cp "$library" "$work/kept-x86_64.so"
  cp "$work/faults/lazy_binding-x86_64/libzelq_platform.so" "$library"
  rm -rf "$work/maven-refused"
  scripts/make-aar.sh --built "$work/maven-refused" >"$work/make-aar-refused.log" 2>&1 || status=$?
  cp "$work/kept-x86_64.so" "$library"
  if [[ $status -eq 0 ]] || find "$work/maven-refused" -name '*.aar' 2>/dev/null | grep -q .; then
    echo "make-aar.sh packed a library that fails bind_now (status $status)"
    return 1
  fi
  grep -q 'fails the artefact rows: not packed' "$work/make-aar-refused.log" ||
    { cat "$work/make-aar-refused.log"; return 1; }
}
check "aar refuses a library that fails a row" refused_packing

# make-aar.sh --built records the NDK that built the trees, not one that
# the environment names afterwards (a decoy of another revision).
records_the_trees_ndk() {
  local decoy=$work/decoy-ndk recorded
  mkdir -p "$decoy"
  printf 'Pkg.Desc = Android NDK\nPkg.Revision = 99.0.0\n' >"$decoy/source.properties"
  rm -rf "$work/maven-decoy"
  ANDROID_NDK=$decoy scripts/make-aar.sh --built "$work/maven-decoy" >"$work/make-aar-decoy.log" 2>&1 ||
    { cat "$work/make-aar-decoy.log"; return 1; }
  local aar unpacked=$work/decoy-unpacked
  aar=$(find "$work/maven-decoy" -name '*.aar')
  rm -rf "$unpacked" && mkdir -p "$unpacked"
  (cd "$unpacked" && cmake -E tar xf "$aar")
  recorded=$(sed -n 's/.*"ndk": \([0-9]*\).*/\1/p' \
    "$unpacked/prefab/modules/platform/libs/android.x86/abi.json")
  [[ $recorded == "$(sed -n 's/^Pkg\.Revision *= *\([0-9]*\)\..*/\1/p' "$ndk/source.properties")" ]] ||
    { echo "abi.json records NDK ${recorded:-nothing}, not the trees' NDK"; return 1; }
}
check "aar records the NDK that built the trees" records_the_trees_ndk

# Nothing of the stage read code from the folder of bionic's data.
if [[ -n ${ZELQ_BIONIC_TREE:-} && -d $ZELQ_BIONIC_TREE ]]; then
  build_folders=()
  for build in "${ZELQ_ANDROID_BUILDS[@]}"; do
    read -r preset _ <<<"$build"
    build_folders+=("$PWD/build/$preset")
  done
  rows bionic_reads tests/android/check_bionic_reads.sh "$(cd "$ZELQ_BIONIC_TREE" && pwd)" \
    "$ndk" "$work/bionic-reads" "${build_folders[@]}" "$work/faults" "$work/aar"
fi

echo "android: $passed passed, $failed failed"
stage_passed
