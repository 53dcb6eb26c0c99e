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
