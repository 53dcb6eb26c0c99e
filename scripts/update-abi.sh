#!/usr/bin/env bash
# Refreshes the ABI baselines under abi/ from fresh builds, on purpose: run
# it when an interface change is intended, and commit the result with it.
# The abi_* tests compare every later build with these files.
#   scripts/update-abi.sh
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/setup.sh
. scripts/setup.sh
mapfile -t target_packages < <(zelq_target_packages arm-android-abi arm64)
zelq_require_packages "${ZELQ_BASE_PACKAGES[@]}" googletest abigail-tools "${target_packages[@]}"

# preset:baseline name
builds=(ci:x86_64 arm-android-abi:arm-android-abi arm64:arm64)
for build in "${builds[@]}"; do
  preset=${build%%:*}
  name=${build#*:}
  cmake --preset "$preset" --fresh >/dev/null
  cmake --build --preset "$preset" --target zelq_platform -j "$(nproc)" >/dev/null
  # Source paths are dropped, so that the file does not depend on where
  # the tree was checked out.
  abidw --headers-dir include --drop-private-types --no-show-locs --no-corpus-path \
    --no-comp-dir-path --type-id-style hash "build/$preset/libzelq_platform.so" |
    sed "s|path='$PWD/|path='|" >"abi/libzelq_platform-$name.abi"
  echo "abi/libzelq_platform-$name.abi"
done
