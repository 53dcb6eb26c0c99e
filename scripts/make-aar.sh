#!/usr/bin/env bash
# Makes the prebuilt that Android apps take: an AAR holding a Prefab
# package of the library for armeabi-v7a, arm64-v8a, x86 and x86_64, in a
# Maven repository under MAVEN_REPO, with its POM.
#   scripts/make-aar.sh [--built] MAVEN_REPO
# It builds the four android-ndk presets with the NDK that ANDROID_NDK (or
# ANDROID_NDK_HOME, ANDROID_NDK_ROOT) names, or with a stand-in made from
# ZELQ_BIONIC_TREE's map files (tests/android/ndk.sh); --built takes the presets' trees
# as they stand. Each library must pass the android stage's artefact rows
# (tests/android/check_artefact.cmake) before it is packed.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/setup.sh
. scripts/setup.sh
# shellcheck source=tests/android/ndk.sh
. tests/android/ndk.sh

# The coordinates an app's build names, and the Prefab package and module
# that make its CMake target zelq::platform.
GROUP=dev.zelq
ARTIFACT=zelq-platform
PACKAGE=zelq
MODULE=platform
MIN_SDK=21

build=true
if [[ ${1:-} == --built ]]; then
  build=false
  shift
fi
[[ $# -eq 1 ]] || { echo "usage: scripts/make-aar.sh [--built] MAVEN_REPO" >&2; exit 2; }
repo=$1
version=$(sed -n 's/^#define ZELQ_PLATFORM_VERSION_STRING "\(.*\)"$/\1/p' include/zelq_platform.h)
[[ -n $version ]] || { echo "no ZELQ_PLATFORM_VERSION_STRING in include/zelq_platform.h" >&2; exit 1; }

# A real NDK brings its compilers; the stand-in takes Debian's.
needed=("${ZELQ_BASE_PACKAGES[@]}" binutils)
if [[ -z ${ANDROID_NDK:-}${ANDROID_NDK_HOME:-}${ANDROID_NDK_ROOT:-} ]]; then
  needed+=(clang lld llvm libc++-dev)
fi
zelq_require_packages "${needed[@]}"
# The Maven version (cmake/maven_version.cmake): the release's, or the next
# one's -SNAPSHOT.
maven_version=$(cmake -DVERSION="$version" -DCHANGELOG=CHANGELOG.md -P cmake/maven_version.cmake 2>&1)
[[ $maven_version =~ ^[0-9]+\.[0-9]+\.[0-9]+(-SNAPSHOT)?$ ]] ||
  { echo "no Maven version for $version: $maven_version" >&2; exit 1; }
# Built here, the trees take the NDK of the environment (or a stand-in);
# taken as built, each tree's own (the ZELQ_ANDROID_NDK it was configured
# with), whatever the environment names now.
if $build; then
  ANDROID_NDK=$(zelq_android_ndk build/android)
  export ANDROID_NDK
  unset ANDROID_NDK_HOME ANDROID_NDK_ROOT
fi
# ndk_facts NDK: what the package records of the NDK that built a tree.
ndk_facts() {
  ndk_description=$(zelq_ndk_description "$1")
  ndk_major=$(sed -n 's/^Pkg\.Revision *= *\([0-9]*\)\..*/\1/p' "$1/source.properties")
  [[ -n $ndk_major ]] || { echo "no Pkg.Revision in $1/source.properties" >&2; exit 1; }
  sysroot=$1/toolchains/llvm/prebuilt/linux-x86_64/sysroot
}

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
module_dir=$staging/prefab/modules/$MODULE
mkdir -p "$module_dir/include"
cp include/zelq_platform.h "$module_dir/include/"

for entry in "${ZELQ_ANDROID_BUILDS[@]}"; do
  read -r preset abi folder <<<"$entry"
  if $build; then
    cmake --preset "$preset" --fresh >/dev/null
    cmake --build --preset "$preset" -j "$(nproc)" >/dev/null
  fi
  library=build/$preset/libzelq_platform.so
  tree_ndk=$(sed -n 's/^ZELQ_ANDROID_NDK:PATH=//p' "build/$preset/CMakeCache.txt" 2>/dev/null || true)
  [[ -n $tree_ndk ]] ||
    { echo "build/$preset names no NDK (ZELQ_ANDROID_NDK): configure it with its preset" >&2; exit 1; }
  ndk_facts "$tree_ndk"
  api=$(zelq_android_level "build/$preset")
  if [[ $api -gt $MIN_SDK ]]; then
    echo "$library is built for API $api, above the package's minSdkVersion $MIN_SDK" >&2
    exit 1
  fi
  cmake -DLIBRARY="$library" -DABI="$abi" -DAPI="$api" -DSTUBS="$sysroot/usr/lib/$folder/$api" \
    -DIMPORTS="abi/android-$abi-imports.txt" -DREADELF=readelf \
    -DNDK_DESCRIPTION="$ndk_description" -P tests/android/check_artefact.cmake >"$staging/rows-$abi.txt" 2>&1 ||
    { cat "$staging/rows-$abi.txt" >&2; echo "$library fails the artefact rows: not packed" >&2; exit 1; }
  libs=$module_dir/libs/android.$abi
  mkdir -p "$libs"
  cp "$library" "$libs/"
  printf '{\n  "abi": "%s",\n  "api": %s,\n  "ndk": %s,\n  "stl": "none",\n  "static": false\n}\n' \
    "$abi" "$api" "$ndk_major" >"$libs/abi.json"
done
rm -f "$staging"/rows-*.txt

# Nothing of a C++ runtime is linked, so the STL is "none", and the module
# exports no library beyond its own.
printf '{\n  "schema_version": 2,\n  "name": "%s",\n  "version": "%s",\n  "dependencies": []\n}\n' \
  "$PACKAGE" "$version" >"$staging/prefab/prefab.json"
printf '{\n  "export_libraries": [],\n  "library_name": "libzelq_platform"\n}\n' \
  >"$module_dir/module.json"
cat >"$staging/AndroidManifest.xml" <<EOF
<?xml version="1.0" encoding="utf-8"?>
<manifest xmlns:android="http://schemas.android.com/apk/res/android" package="$GROUP.platform">
    <uses-sdk android:minSdkVersion="$MIN_SDK" />
</manifest>
EOF
# An empty zip archive: its end-of-central-directory record alone.
printf 'PK\005\006%018d' 0 | tr 0 '\000' >"$staging/classes.jar"

destination=$repo/${GROUP//.//}/$ARTIFACT/$maven_version
mkdir -p "$destination"
aar=$(cd "$destination" && pwd)/$ARTIFACT-$maven_version.aar
(cd "$staging" && cmake -E tar cf "$aar" --format=zip AndroidManifest.xml classes.jar prefab)
cat >"$destination/$ARTIFACT-$maven_version.pom" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<project xmlns="http://maven.apache.org/POM/4.0.0"
         xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
         xsi:schemaLocation="http://maven.apache.org/POM/4.0.0 http://maven.apache.org/xsd/maven-4.0.0.xsd">
  <modelVersion>4.0.0</modelVersion>
  <groupId>$GROUP</groupId>
  <artifactId>$ARTIFACT</artifactId>
  <version>$maven_version</version>
  <packaging>aar</packaging>
</project>
EOF
echo "$aar"
