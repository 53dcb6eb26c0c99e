#!/usr/bin/env bash
# Nothing reads code from the folder of bionic's data (ZELQ_BIONIC_TREE):
# only its map files (*.map.txt), its system-call and seccomp lists (*.TXT)
# and the levels list beside it may be read. Rows:
# - sources: no file of the project names another path under the folder;
# - the NDK: no file of the stand-in is a link into the folder;
# - each build folder given: no dependency file, compile command or build
#   file of it names a path under the folder;
# then each row is fed a break (a fixture file that names a header under
# the folder; a link to it; a build that included one) and must fail.
#   tests/android/check_bionic_reads.sh TREE NDK WORK_DIR BUILD_DIR...
# Prints "ok bionic_reads ..." or "FAILED bionic_reads ..." for each row.
set -euo pipefail
cd "$(dirname "$0")/../.."
tree=$1 ndk=$2 work=$3
shift 3
builds=("$@")
failed=0

# clean LABEL FOUND: the row passes where nothing was found.
clean() {
  if [[ -z $2 ]]; then
    echo "ok bionic_reads $1"
  else
    echo "FAILED bionic_reads $1: $2"
    failed=$((failed + 1))
  fi
}
# caught LABEL FOUND: a break's row passes where its fault was found.
caught() {
  if [[ -n $2 ]]; then
    echo "ok bionic_reads break $1: caught"
  else
    echo "FAILED bionic_reads break $1: not seen"
    failed=$((failed + 1))
  fi
}

# Paths under the folder that the files of a listing name, but the data
# files. The project names the folder as ZELQ_BIONIC_TREE, MAP_TREE or
# shared/bionic.
# (The folder's name is kept apart here, so that this file does not name
# a path under it.)
folder_name=shared/bionic
named_code() {
  local listing=$1
  xargs -0 -r grep -o -I -E "(BIONIC_TREE|MAP_TREE)[}]?/[^ \"')]*|$folder_name/[^ \"')\`]*" \
    <"$listing" | grep -v -E '\.(map\.txt|TXT)$|/$' || true
}

# Files under FOLDER that name a path under the tree (dependency files,
# compile commands and the build tool's own records, binary ones too).
build_reads() {
  grep -r -l -a -F --exclude='*.log' -- "$tree/" "$1" 2>/dev/null || true
}

links_into() {
  find "$1" -type l -lname "$tree/*" -print 2>/dev/null || true
}

listing=$work/sources.list
mkdir -p "$work"
# The tracked files; a copy of the checkout without git (the documents
# stage's) lists its files but the build's.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z >"$listing"
else
  find . -path ./build -prune -o -type f -print0 >"$listing"
fi
found=$(named_code "$listing")
clean sources "${found:+names $found}"
found=$(links_into "$ndk")
clean ndk "${found:+links into the folder: $found}"
for build in "${builds[@]}"; do
  found=$(build_reads "$build")
  clean "build ${build#"$PWD/"}" "${found:+names paths under $tree in: $found}"
done

# The breaks: each must fail its row.
fixture=$work/fixture
rm -rf "$fixture"
mkdir -p "$fixture/source" "$fixture/ndk" "$fixture/build"
# shellcheck disable=SC2016 # the fixture's own text, not expanded here
printf 'include("${%s}/libc/include/stdio.h")\n' ZELQ_BIONIC_TREE >"$fixture/source/names_code.cmake"
printf '%s\0' "$fixture/source/names_code.cmake" >"$fixture/sources.list"
caught "a source names a header" "$(named_code "$fixture/sources.list")"
ln -s "$tree/libc/include" "$fixture/ndk/include"
caught "a link into the folder" "$(links_into "$fixture/ndk")"
# A build that included a header under the folder: its dependency file
# names it, as the compiler writes it.
printf 'probe.o: probe.c %s/libc/include/stdio.h\n' "$tree" >"$fixture/build/probe.d"
caught "a build included a header" "$(build_reads "$fixture/build")"

echo "bionic_reads: $failed failed"
[[ $failed -eq 0 ]]
