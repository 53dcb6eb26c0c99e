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
  apt-get update -q >/dev/null || { echo "apt-get update failed" >&2; exit 1; }
  # shellcheck disable=SC2086
  apt-get install -y -q --no-install-recommends $missing >/dev/null ||
    { echo "apt-get install failed for: $missing" >&2; exit 1; }
}

ZELQ_BASE_PACKAGES="cmake make g++ gcc pkgconf android-liblog-dev"

# zelq_unpack_packages ROOT PACKAGE:ARCH... downloads Debian packages and
# unpacks them under ROOT without installing them: for packages of an
# architecture whose C library cannot be installed beside the host's, such
# as armel's liblog (its libc6:armel dependency lags). Skipped when ROOT
# already holds them.
zelq_unpack_packages() {
  local root=$1
  shift
  local stamp
  stamp="$root/.unpacked-$(printf '%s ' "$@" | md5sum | cut -c1-12)"
  [ -f "$stamp" ] && return 0
  local arch
  for arch in $(printf '%s\n' "$@" | sed -n 's/.*:\(.*\)/\1/p' | sort -u); do
    [ "$arch" = "$(dpkg --print-architecture)" ] && continue
    dpkg --print-foreign-architectures | grep -qx "$arch" && continue
    if [ "$(id -u)" -ne 0 ]; then
      echo "The $arch package lists are needed. Add them with:" >&2
      echo "  sudo dpkg --add-architecture $arch && sudo apt-get update" >&2
      exit 1
    fi
    dpkg --add-architecture "$arch"
    apt-get update -q >/dev/null
  done
  local download
  download=$(mktemp -d)
  if ! (cd "$download" && apt-get download -q "$@" >/dev/null 2>&1); then
    [ "$(id -u)" -eq 0 ] && apt-get update -q >/dev/null
    (cd "$download" && apt-get download -q "$@" >/dev/null) ||
      { echo "could not download: $*" >&2; rm -rf "$download"; exit 1; }
  fi
  mkdir -p "$root"
  local package
  for package in "$download"/*.deb; do
    dpkg-deb -x "$package" "$root"
  done
  rm -rf "$download"
  touch "$stamp"
}

zelq_fetch_armel_liblog() {
  zelq_unpack_packages "$1" android-liblog:armel android-liblog-dev:armel
}
