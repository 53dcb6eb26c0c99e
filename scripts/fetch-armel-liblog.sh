#!/usr/bin/env bash
# Unpacks Debian's armel liblog (library and headers) under FOLDER, for the
# Android-ABI builds: armel's C library cannot be installed beside the
# host's, so the packages are unpacked, not installed.
#   scripts/fetch-armel-liblog.sh FOLDER
set -euo pipefail
if [[ $# -ne 1 ]]; then
  echo "usage: scripts/fetch-armel-liblog.sh FOLDER" >&2
  exit 2
fi
# shellcheck source=scripts/setup.sh
. "$(dirname "$0")/setup.sh"
zelq_unpack_armel_liblog "$1"
