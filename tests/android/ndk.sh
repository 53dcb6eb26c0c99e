# shellcheck shell=bash
# Sourced by the scripts that build the library as Android ships it.

# shellcheck source=scripts/setup.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/setup.sh"

# zelq_android_ndk WORK_DIR prints the NDK to build with: the one that
# ANDROID_NDK, ANDROID_NDK_HOME or ANDROID_NDK_ROOT names (the first one
# set), else a stand-in NDK made in WORK_DIR/stand-in-ndk
# (tests/android/make_stand_in_ndk.cmake) from the folder of bionic's map
# files that ZELQ_BIONIC_TREE names and Debian's compiler-rt builtins,
# unpacked in WORK_DIR/clang-rt. With neither it says what to set and
# returns 3; a stand-in that cannot be made returns 1.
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
      "or ZELQ_BIONIC_TREE to a folder of bionic's map files for a stand-in NDK" >&2
    return 3
  fi
  local tree
  if [[ ! -e $ZELQ_BIONIC_TREE ]]; then
    echo "ZELQ_BIONIC_TREE is $ZELQ_BIONIC_TREE, which does not exist" >&2
    return 1
  elif [[ ! -d $ZELQ_BIONIC_TREE ]]; then
    echo "ZELQ_BIONIC_TREE is $ZELQ_BIONIC_TREE, which is not a folder" >&2
    return 1
  fi
  tree=$(cd "$ZELQ_BIONIC_TREE" && pwd)
  mkdir -p "$work"
  work=$(cd "$work" && pwd)
  local builtins=$work/clang-rt
  (zelq_unpack_packages "$builtins" libclang-rt-14-dev:amd64 libclang-rt-14-dev:i386 \
    libclang-rt-14-dev:arm64 libclang-rt-14-dev:armhf) >&2 || return 1
  # The levels the builds use (21) and those that check_stubs.cmake and the
  # model's rows read.
  cmake -DMAP_TREE="$tree" -DBUILTINS_ROOT="$builtins" -DOUT="$work/stand-in-ndk" \
    "-DAPI_LEVELS=21;23;24" -P tests/android/make_stand_in_ndk.cmake >&2 || return 1
  echo "the stand-in (the project's model of the NDK), made in $work/stand-in-ndk" \
    "with the map files of $tree" >&2
  printf '%s\n' "$(cd "$work/stand-in-ndk" && pwd)"
}

# zelq_ndk_description NDK prints what an NDK folder is, for messages:
# "the stand-in (the project's model of the NDK)" or "the NDK at FOLDER,
# revision R"; it returns 1 for a folder that is no NDK.
zelq_ndk_description() {
  local properties=$1/source.properties revision
  if [[ ! -f $properties ]]; then
    echo "$1 is not an NDK: it holds no source.properties" >&2
    return 1
  fi
  if grep -q '^Pkg\.BaseRevision *= *stand-in$' "$properties"; then
    echo "the stand-in (the project's model of the NDK)"
    return 0
  fi
  revision=$(sed -n 's/^Pkg\.Revision *= *//p' "$properties")
  echo "the NDK at $1, revision ${revision:-unknown}"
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
