# Sourced by the project's scripts: installs the Debian packages a step
# needs when they are missing. As root it runs apt-get itself; any other
# user gets the one command to run and the script stops.

zelq_missing_packages() {
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
      printf '%s\n' "$package"
    fi
  done
}

# zelq_require_packages PACKAGE... (names may carry :armhf)
zelq_require_packages() {
  local missing
  missing=$(zelq_missing_packages "$@" | tr '\n' ' ')
  missing=${missing% }
  [ -z "$missing" ] && return 0
  local needs_armhf=""
  case " $missing " in *:armhf*) needs_armhf=yes ;; esac
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages. Install them with:" >&2
    if [ -n "$needs_armhf" ] && ! dpkg --print-foreign-architectures | grep -qx armhf; then
      echo "  sudo dpkg --add-architecture armhf && sudo apt-get update && sudo apt-get install -y $missing" >&2
    else
      echo "  sudo apt-get update && sudo apt-get install -y $missing" >&2
    fi
    exit 1
  fi
  echo "Installing missing packages: $missing"
  if [ -n "$needs_armhf" ] && ! dpkg --print-foreign-architectures | grep -qx armhf; then
    dpkg --add-architecture armhf
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >/dev/null
  # shellcheck disable=SC2086
  apt-get install -y -q --no-install-recommends $missing >/dev/null
}

ZELQ_BASE_PACKAGES="cmake make g++ gcc pkgconf android-liblog-dev"

# Debian's armel liblog cannot be installed next to the host's C library
# (its libc6:armel dependency lags), so the Android-ABI build takes the
# library from the unpacked packages instead.
zelq_fetch_armel_liblog() {
  local root=$1
  [ -f "$root/usr/lib/arm-linux-gnueabi/android/liblog.so" ] && return 0
  if ! dpkg --print-foreign-architectures | grep -qx armel; then
    if [ "$(id -u)" -ne 0 ]; then
      echo "The armel package lists are needed. Add them with:" >&2
      echo "  sudo dpkg --add-architecture armel && sudo apt-get update" >&2
      exit 1
    fi
    dpkg --add-architecture armel
    apt-get update -q >/dev/null
  fi
  local download
  download=$(mktemp -d)
  (cd "$download" && apt-get download -q android-liblog:armel android-liblog-dev:armel >/dev/null 2>&1) || {
    [ "$(id -u)" -eq 0 ] && apt-get update -q >/dev/null
    (cd "$download" && apt-get download -q android-liblog:armel android-liblog-dev:armel >/dev/null)
  } || { echo "could not download android-liblog:armel" >&2; exit 1; }
  mkdir -p "$root"
  local package
  for package in "$download"/*.deb; do
    dpkg-deb -x "$package" "$root"
  done
  rm -rf "$download"
}
