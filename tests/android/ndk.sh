# shellcheck shell=bash
# Sourced by the scripts that build the library as Android ships it.

# zelq_android_ndk WORK_DIR prints the NDK to build with: the one that
# ANDROID_NDK, ANDROID_NDK_HOME or ANDROID_NDK_ROOT names (the first one
# set), else a stand-in NDK made in WORK_DIR/stand-in-ndk from the copy of
# bionic's public source that ZELQ_BIONIC_TREE names
# (tests/android/make_stand_in_ndk.cmake). With neither it says what to
# set and returns 3; a stand-in that cannot be made returns 1.
zelq_android_ndk() {
  local work=$1 variable
  for variable in ANDROID_NDK ANDROID_NDK_HOME ANDROID_NDK_ROOT; do
    if [[ -n ${!variable:-} ]]; then
      echo "the NDK named by $variable: ${!variable}" >&2
      printf '%s\n' "${!variable}"
      return 0
    fi
  done
  if [[ -z ${ZELQ_BIONIC_TREE:-} ]]; then
    echo "no NDK: set ANDROID_NDK (or ANDROID_NDK_HOME, ANDROID_NDK_ROOT) to an NDK's folder," \
      "or ZELQ_BIONIC_TREE to a copy of bionic's public source for a stand-in NDK" >&2
    return 3
  fi
  local tree
  tree=$(cd "$ZELQ_BIONIC_TREE" 2>/dev/null && pwd) || {
    echo "ZELQ_BIONIC_TREE is $ZELQ_BIONIC_TREE, which does not exist" >&2
    return 1
  }
  mkdir -p "$work"
  # The levels the builds use (21) and those that check_stubs.cmake reads.
  cmake -DBIONIC_TREE="$tree" -DOUT="$work/stand-in-ndk" "-DAPI_LEVELS=21;23;24" \
    -P tests/android/make_stand_in_ndk.cmake >&2 || return 1
  echo "a stand-in NDK made from $tree" >&2
  printf '%s\n' "$(cd "$work/stand-in-ndk" && pwd)"
}

# The Android builds: preset, ABI, and the NDK sysroot's folder for it.
# shellcheck disable=SC2034
ZELQ_ANDROID_BUILDS=(
  "android-ndk armeabi-v7a arm-linux-androideabi"
  "android-ndk-arm64 arm64-v8a aarch64-linux-android"
  "android-ndk-x86 x86 i686-linux-android"
  "android-ndk-x86_64 x86_64 x86_64-linux-android"
)

# zelq_android_level BUILD_DIR prints the API level the build was
# configured for (its ANDROID_PLATFORM).
zelq_android_level() {
  sed -n 's/^ANDROID_PLATFORM:[A-Z]*=android-//p' "$1/CMakeCache.txt"
}
