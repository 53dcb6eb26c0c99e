# shellcheck shell=bash
# Sourced by the project's scripts: installs the Debian packages a step
# needs when they are missing, always without recommended packages (what a
# stage needs must be named here, not pulled in by luck). As root it runs
# apt-get itself; any other user gets the one command to run and the
# script stops.

# Used by the scripts that source this file.
# shellcheck disable=SC2034
ZELQ_BASE_PACKAGES=(cmake make ninja-build g++ gcc pkgconf git android-liblog-dev)
# The one list of what each ARM build needs beyond the base packages: its
# compiler, the user-mode emulator and, where Debian has one for it, its
# liblog (the armel one is unpacked instead: zelq_unpack_armel_liblog).
# shellcheck disable=SC2034
declare -A ZELQ_TARGET_PACKAGES=(
  [arm-android-abi]="g++-arm-linux-gnueabi qemu-user"
  [arm-android-abi-clang]="clang g++-arm-linux-gnueabi qemu-user"
  [armhf]="g++-arm-linux-gnueabihf qemu-user android-liblog-dev:armhf"
  [arm64]="g++-aarch64-linux-gnu qemu-user android-liblog-dev:arm64"
  [arm64-clang]="clang g++-aarch64-linux-gnu qemu-user android-liblog-dev:arm64"
)

# Prints the packages of the builds named ("arm64 armhf ..."), one a line.
zelq_target_packages() {
  local target package
  local packages=()
  for target in "$@"; do
    read -r -a packages <<<"${ZELQ_TARGET_PACKAGES[$target]}"
    for package in "${packages[@]}"; do
      printf '%s\n' "$package"
    done
  done
}

# Prints the packages among "$@" that are not installed.
zelq_missing_packages() {
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
      printf '%s\n' "$package"
    fi
  done
}

# Prints the foreign architectures (from names such as pkg:armhf) that
# dpkg does not know yet.
zelq_missing_architectures() {
  local native package arch
  native=$(dpkg --print-architecture)
  for package in "$@"; do
    [[ $package == *:* ]] || continue
    arch=${package##*:}
    [[ $arch == "$native" ]] && continue
    dpkg --print-foreign-architectures | grep -qx "$arch" || printf '%s\n' "$arch"
  done | sort -u
}

# zelq_require_packages PACKAGE... (names may carry :armhf). A package that
# several stages need is named once.
zelq_require_packages() {
  local missing=() architectures=()
  mapfile -t missing < <(zelq_missing_packages "$@" | awk '!seen[$0]++')
  [[ ${#missing[@]} -eq 0 ]] && return 0
  mapfile -t architectures < <(zelq_missing_architectures "${missing[@]}")
  if [[ $(id -u) -ne 0 ]]; then
    local add=""
    local arch
    for arch in "${architectures[@]}"; do
      add+="sudo dpkg --add-architecture $arch && "
    done
    echo "Missing Debian packages. Install them with:" >&2
    echo "  ${add}sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing missing packages: ${missing[*]}"
  local arch
  for arch in "${architectures[@]}"; do
    dpkg --add-architecture "$arch"
  done
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >/dev/null || { echo "apt-get update failed" >&2; exit 1; }
  apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null ||
    { echo "apt-get install failed for: ${missing[*]}" >&2; exit 1; }
}

# Prints the version of PACKAGE that the package lists offer, or nothing:
# before its architecture is added (a new machine) apt-cache knows no such
# package and fails, which is an answer here, not an error.
zelq_offered_version() {
  { apt-cache show --no-all-versions "$1" 2>/dev/null || true; } | sed -n 's/^Version: //p' | head -n 1
}

# zelq_unpack_packages ROOT PACKAGE:ARCH... downloads Debian packages and
# unpacks them under ROOT without installing them: for packages of an
# architecture whose C library cannot be installed beside the host's, such
# as armel's liblog (its libc6:armel dependency lags). Skipped when ROOT
# already holds them.
zelq_unpack_packages() {
  local root=$1
  shift
  # Keyed on the versions the package lists offer now, so that a newer
  # package is unpacked again (with no lists yet, on the names alone).
  local stamp package versions=()
  for package in "$@"; do
    versions+=("$package=$(zelq_offered_version "$package")")
  done
  stamp="$root/.unpacked-$(printf '%s ' "${versions[@]}" | md5sum | cut -c1-12)"
  [[ -f $stamp ]] && return 0
  local architectures=()
  mapfile -t architectures < <(zelq_missing_architectures "$@")
  if [[ ${#architectures[@]} -gt 0 ]]; then
    if [[ $(id -u) -ne 0 ]]; then
      echo "The package lists of ${architectures[*]} are needed. Add them with:" >&2
      printf '  sudo dpkg --add-architecture %s\n' "${architectures[@]}" >&2
      echo "  sudo apt-get update" >&2
      exit 1
    fi
    local arch
    for arch in "${architectures[@]}"; do
      dpkg --add-architecture "$arch"
    done
    apt-get update -q >/dev/null || { echo "apt-get update failed" >&2; exit 1; }
  fi
  # In a subshell of its own, whose exit (on any failure too) removes the
  # download folder.
  (
    download=$(mktemp -d) || exit 1
    trap 'rm -rf "$download"' EXIT
    if ! (cd "$download" && apt-get download -q "$@" >/dev/null 2>&1); then
      if [[ $(id -u) -eq 0 ]]; then
        apt-get update -q >/dev/null || { echo "apt-get update failed" >&2; exit 1; }
      fi
      (cd "$download" && apt-get download -q "$@" >/dev/null) ||
        { echo "could not download: $*" >&2; exit 1; }
    fi
    mkdir -p "$root" || exit 1
    for package in "$download"/*.deb; do
      dpkg-deb -x "$package" "$root" || { echo "could not unpack $package" >&2; exit 1; }
    done
  ) || exit 1
  touch "$stamp"
}

# zelq_unpack_armel_liblog FOLDER: Debian's armel liblog unpacked there.
# Configuring an Android-ABI preset does it for the project's own builds
# (cmake/log_sink.cmake, into the preset's ZELQ_LIBLOG_ROOT).
zelq_unpack_armel_liblog() {
  zelq_unpack_packages "$1" android-liblog:armel android-liblog-dev:armel
}
