#!/usr/bin/env bash
# Runs the fenced blocks of README.md, CONTRIBUTING.md and docs/android.md
# as a new user types them: each scenario starts in a folder of its own
# that holds a copy of this checkout named libzelq_platform (the folder
# the quick starts say they run from), with a private, empty /opt for the
# paths the documents install to.
#
# Every fenced block names itself in its info string: "```sh step=NAME"
# runs NAME as a bash script from the scenario's folder (or, after
# @checkout, from inside the copy), and "```cmake step=NAME file=PATH"
# writes PATH there. A block without a step, or a step that no scenario
# runs and that is not listed in UNRUN with its reason, fails the run, so
# that no block a user is told to type goes unchecked.
#
# Besides the documents' steps, a scenario holds the harness's own actions:
#   @checkout   the steps after it run inside the copy of the checkout
#   @gone       the copy and every build folder are deleted, as a product
#               build that keeps only what was installed
#   @usr-prefix a tree configured for /opt/zelq, installed with only
#               "--prefix /usr", puts the library in usr/lib (README)
#   @packaged   the packager's staging tree has the Debian layout, and its
#               pkg-config file read through the sysroot names its folders
#   @ndk        ANDROID_NDK names an NDK for the steps after it: the one
#               the environment names, or a stand-in NDK made from
#               ZELQ_BIONIC_TREE (tests/android/ndk.sh), outside the copy
#   @needs-library  the Android client the steps built NEEDs the library
#
#   tests/documents/run_documents.sh WORK_DIR [SCENARIO...]
set -euo pipefail
tree=$(cd "$(dirname "$0")/../.." && pwd)
documents=("$tree/README.md" "$tree/CONTRIBUTING.md" "$tree/docs/android.md")

# name|steps and actions, in order
SCENARIOS=(
  "example|@checkout run-example"
  "presets|@checkout presets"
  "host|host-library @usr-prefix @gone client-source client-cmake host-client host-pkg-config"
  "arm|armel-library armhf-library arm64-library @gone client-source client-cmake armel-toolchain armel-client armel-pkg-config armhf-client arm64-client"
  "subproject|client-source subproject-cmake subproject-build"
  "fetchcontent|@gone client-source fetchcontent-cmake fetchcontent-build"
  "packager|@checkout packager @packaged"
  "android|@checkout android-stage"
  "android-installed|@ndk android-library android-aar @gone client-source client-cmake android-client @needs-library"
)
# step|why it is not run here
UNRUN=(
  "ci|it is .ci/run itself, which runs this"
  "benchmarks|the ARM stages run the instruction counts (--check-instructions); timings judge no build"
  "android-studio|no Android SDK or NDK on the build machines"
  "android-aar-settings-groovy|no Gradle on the build machines; readme_gradle_block checks its shape"
  "android-aar-groovy|no Gradle on the build machines; the android stage checks the AAR it names"
  "android-aar-settings-kotlin|no Gradle on the build machines; readme_gradle_block checks its shape"
  "android-aar-kotlin|no Gradle on the build machines; the android stage checks the AAR it names"
)

fail() {
  echo "documents: $*" >&2
  exit 1
}

usage() {
  local scenario
  echo "usage: tests/documents/run_documents.sh WORK_DIR [SCENARIO...]" >&2
  echo "scenarios:" >&2
  for scenario in "${SCENARIOS[@]}"; do
    echo "  ${scenario%%|*}" >&2
  done
  exit 2
}

# Writes each block of the documents to BLOCKS/NAME, with its target file
# (if any) in BLOCKS/NAME.file, and fails on a block that names no step or
# a step named twice.
extract_blocks() {
  local blocks=$1 document line in_block=0 info step file number
  mkdir -p "$blocks"
  for document in "${documents[@]}"; do
    number=0
    while IFS= read -r line || [[ -n $line ]]; do
      number=$((number + 1))
      if [[ $in_block -eq 0 && $line =~ ^\`\`\`([a-z]+)(.*)$ ]]; then
        info=${BASH_REMATCH[2]}
        step=""
        file=""
        [[ $info =~ (^|[[:space:]])step=([^[:space:]]+) ]] && step=${BASH_REMATCH[2]}
        [[ $info =~ (^|[[:space:]])file=([^[:space:]]+) ]] && file=${BASH_REMATCH[2]}
        [[ -n $step ]] || fail "${document##*/}:$number: a block that names no step=NAME"
        [[ ! -e $blocks/$step ]] || fail "${document##*/}:$number: step $step named twice"
        : >"$blocks/$step"
        [[ -z $file ]] || printf '%s\n' "$file" >"$blocks/$step.file"
        in_block=1
      elif [[ $in_block -eq 1 && $line == '```' ]]; then
        in_block=0
      elif [[ $in_block -eq 1 ]]; then
        printf '%s\n' "$line" >>"$blocks/$step"
      fi
    done <"$document"
    [[ $in_block -eq 0 ]] || fail "${document##*/}: a block is never closed"
  done
}

# Every step is run by a scenario or listed in UNRUN, and every step a
# scenario names exists.
check_coverage() {
  local blocks=$1 path step entry used=" "
  for entry in "${SCENARIOS[@]}"; do
    used+="${entry#*|} "
  done
  for entry in "${UNRUN[@]}"; do
    used+="${entry%%|*} "
  done
  for path in "$blocks"/*; do
    step=$(basename "$path")
    [[ $step == *.file ]] && continue
    [[ $used == *" $step "* ]] || fail "the block step=$step is run by no scenario"
  done
  for entry in "${SCENARIOS[@]}"; do
    for step in ${entry#*|}; do
      [[ $step == @* || -e $blocks/$step ]] || fail "scenario ${entry%%|*}: no block step=$step"
    done
  done
  # Of the blocks not run here, the command CI runs must be .ci/run's.
  grep -qF "$(sed 's/ *#.*//' "$blocks/ci")" "$tree/.ci/run" ||
    fail ".ci/run does not run the block step=ci: $(cat "$blocks/ci")"
}

# A copy of the checkout as git sees it (its tracked and new files, not
# its build folders), and a clone of its history for the FetchContent pin.
copy_checkout() {
  local destination=$1 listed
  mkdir -p "$destination"
  listed=$(git -C "$tree" ls-files -co --exclude-standard)
  [[ -n $listed ]] || fail "git lists no file in $tree"
  while IFS= read -r path; do
    [[ -e $tree/$path ]] && printf '%s\0' "$path"
  done <<<"$listed" | tar -C "$tree" --null -T - -cf - | tar -C "$destination" -xf -
}

# Runs one scenario's steps, inside the private /opt.
run_scenario_inside() {
  local blocks=$1 folder=$2 name=$3 steps=$4 step here log script
  mount -t tmpfs tmpfs /opt
  # The copy is no repository, like an unpacked archive: git must not find
  # the one that the work folder may lie in.
  export GIT_CEILING_DIRECTORIES=$folder
  mkdir -p "$folder"
  cd "$folder"
  here=$folder
  copy_checkout "$folder/libzelq_platform"
  for step in $steps; do
    log=$folder.$step.log
    case $step in
      @checkout) here=$folder/libzelq_platform; continue ;;
      @gone) rm -rf "$folder/libzelq_platform" "$folder"/build*; continue ;;
      @usr-prefix) usr_prefix_check "$folder" >"$log" 2>&1 || { cat "$log"; return 1; }; continue ;;
      @packaged) packaged_check "$here" >"$log" 2>&1 || { cat "$log"; return 1; }; continue ;;
      @ndk) ndk_for_steps "$folder" "$log" || { cat "$log"; return 1; }; continue ;;
      @needs-library) needs_library_check "$folder" >"$log" 2>&1 || { cat "$log"; return 1; }; continue ;;
    esac
    if [[ -e $blocks/$step.file ]]; then
      mkdir -p "$(dirname "$here/$(cat "$blocks/$step.file")")"
      sed "s|<url of this repository>|file://$folder.git|" "$blocks/$step" \
        >"$here/$(cat "$blocks/$step.file")"
      continue
    fi
    script=$folder.$step.sh
    { echo "set -euo pipefail"; cat "$blocks/$step"; } >"$script"
    if ! (cd "$here" && bash "$script") >"$log" 2>&1; then
      echo "---- $name: the step $step failed; its last lines ($log):"
      tail -n 40 "$log"
      return 1
    fi
  done
}

# Exports ANDROID_NDK for the steps that follow (tests/android/ndk.sh),
# the stand-in made beside the scenario's folder, so that @gone keeps it.
ndk_for_steps() {
  local folder=$1 log=$2 ndk
  # shellcheck source=tests/android/ndk.sh
  . "$tree/tests/android/ndk.sh"
  ndk=$(cd "$tree" && zelq_android_ndk "$folder.ndk" 2>"$log") || return 1
  export ANDROID_NDK=$ndk
}

# The Android client links the installed library: it NEEDs it by name.
needs_library_check() {
  local client=$1/build-mine-android/my_component
  readelf -d "$client" | grep -F '(NEEDED)' | grep -qF '[libzelq_platform.so]' ||
    { echo "$client does not NEED libzelq_platform.so:"; readelf -d "$client"; return 1; }
}

# "--prefix /usr" at install time alone: GNUInstallDirs chose lib when the
# tree was configured for another prefix.
usr_prefix_check() {
  local folder=$1
  DESTDIR=$folder/usr-prefix cmake --install "$folder/build" --prefix /usr
  [[ -f $folder/usr-prefix/usr/lib/libzelq_platform.so ]] ||
    { echo "--prefix /usr alone did not install usr/lib/libzelq_platform.so"; return 1; }
}

# The packager's staging tree: the Debian layout, and a pkg-config file
# that, read through the sysroot, names the staged folders.
packaged_check() {
  local checkout=$1 root triplet flags
  root=$checkout/build/packager-root
  triplet=$(gcc -print-multiarch)
  local file
  for file in "usr/lib/$triplet/libzelq_platform.so" "usr/include/zelq_platform.h" \
      "usr/lib/$triplet/pkgconfig/zelq_platform.pc" \
      "usr/lib/$triplet/cmake/zelq_platform/zelq_platformConfig.cmake"; do
    [[ -f $root/$file ]] || { echo "the staging tree has no $file"; return 1; }
  done
  flags=$(PKG_CONFIG_SYSROOT_DIR=$root PKG_CONFIG_PATH=$root/usr/lib/$triplet/pkgconfig \
    pkg-config --cflags-only-I --libs-only-L zelq_platform)
  local include lib
  include=$(realpath -m "$(sed -n 's/.*-I\([^ ]*\).*/\1/p' <<<"$flags")")
  lib=$(realpath -m "$(sed -n 's/.*-L\([^ ]*\).*/\1/p' <<<"$flags")")
  [[ $include == "$(realpath "$root/usr/include")" && $lib == "$(realpath "$root/usr/lib/$triplet")" ]] ||
    { echo "pkg-config through the sysroot gives: $flags"; return 1; }
}

if [[ ${1:-} == --inside ]]; then
  shift
  run_scenario_inside "$@"
  exit
fi

[[ $# -ge 1 && $1 != -* ]] || usage
work=$1
shift
declare -A scenario_steps=()
names=()
for entry in "${SCENARIOS[@]}"; do
  scenario_steps[${entry%%|*}]=${entry#*|}
  names+=("${entry%%|*}")
done
chosen=("$@")
for name in "${chosen[@]}"; do
  [[ -n ${scenario_steps[$name]+known} ]] || usage
done
[[ ${#chosen[@]} -gt 0 ]] || chosen=("${names[@]}")

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
extract_blocks "$work/blocks"
check_coverage "$work/blocks"

# A private mount namespace for /opt: as root directly, else as root of a
# user namespace of its own.
namespace=(unshare --mount --propagation private)
[[ $(id -u) -eq 0 ]] || namespace=(unshare --map-root-user --mount --propagation private)
# Making / private needs / to be a mount point, which a plain chroot's is not.
if ! "${namespace[@]}" true; then
  fail "no private mount namespace for /opt (unshare's message is above); in a chroot," \
    "bind-mount its root onto itself first (mount --bind ROOT ROOT)"
fi

passed=0
failed=0
for name in "${chosen[@]}"; do
  folder=$work/$name
  git clone -q "$tree" "$folder.git"
  started=$SECONDS
  if "${namespace[@]}" bash "$0" --inside "$work/blocks" "$folder" "$name" \
      "${scenario_steps[$name]}"; then
    passed=$((passed + 1))
    echo "documents $name: ok ($((SECONDS - started)) s)"
  else
    failed=$((failed + 1))
    echo "documents $name: FAILED"
  fi
done
echo "documents: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
