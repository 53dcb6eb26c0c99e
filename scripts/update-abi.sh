#!/usr/bin/env bash
# Refreshes the baselines under abi/ from fresh builds, on purpose: run it
# when an interface or an import change is intended, and commit the result
# with it. The abi_* tests and the android stage compare every later build
# with these files.
#   scripts/update-abi.sh             the glibc builds' ABI, then Android's
#   scripts/update-abi.sh --android   the Android builds' ABI and imports only
# The Android builds need an NDK or bionic's map files (tests/android/ndk.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/setup.sh
. scripts/setup.sh
# shellcheck source=tests/android/ndk.sh
. tests/android/ndk.sh
android_only=false
case "${1:-}" in
  --android) android_only=true ;;
  "") ;;
  *) echo "usage: scripts/update-abi.sh [--android]" >&2; exit 2 ;;
esac
mapfile -t target_packages < <(zelq_target_packages arm-android-abi arm64)
zelq_require_packages "${ZELQ_BASE_PACKAGES[@]}" googletest abigail-tools "${target_packages[@]}" \
  clang lld llvm libc++-dev

# abi_description LIBRARY NAME: the library's ABI as abi/libzelq_platform-NAME.abi.
# Source paths are dropped, so that the file does not depend on where the
# tree was checked out.
abi_description() {
  abidw --headers-dir include --drop-private-types --no-show-locs --no-corpus-path \
    --no-comp-dir-path --type-id-style hash "$1" |
    sed "s|path='$PWD/|path='|" >"abi/libzelq_platform-$2.abi"
  echo "abi/libzelq_platform-$2.abi"
}

if ! $android_only; then
  # preset:baseline name
  builds=(ci:x86_64 arm-android-abi:arm-android-abi arm64:arm64)
  for build in "${builds[@]}"; do
    preset=${build%%:*}
    cmake --preset "$preset" --fresh >/dev/null
    cmake --build --preset "$preset" --target zelq_platform -j "$(nproc)" >/dev/null
    abi_description "build/$preset/libzelq_platform.so" "${build#*:}"
  done
fi

ANDROID_NDK=$(zelq_android_ndk build/android)
export ANDROID_NDK
unset ANDROID_NDK_HOME ANDROID_NDK_ROOT
for build in "${ZELQ_ANDROID_BUILDS[@]}"; do
  read -r preset abi _ <<<"$build"
  cmake --preset "$preset" --fresh >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)" >/dev/null
  abi_description "build/$preset/libzelq_platform.so" "android-$abi"
  # The imports as the android stage reads them: NAME@VERSION, or NAME
  # where the stub defines it without a version.
  {
    echo "# What the $abi library built by the $preset preset imports, NAME@VERSION"
    echo "# (NAME alone: the stub library defines it without a version at this API"
    echo "# level). Written by scripts/update-abi.sh; the android stage compares."
    readelf --dyn-syms -W "build/$preset/libzelq_platform.so" |
      awk '$7 == "UND" && $8 != "" { sub("@@", "@", $8); print $8 }' | LC_ALL=C sort
  } >"abi/android-$abi-imports.txt"
  echo "abi/android-$abi-imports.txt"
done
