#!/usr/bin/env bash
# The main job: build the library (host) and run its example client. The
# build has a folder of its own, build/example, so that it never changes
# the test builds under build/.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/setup.sh
. scripts/setup.sh
zelq_require_packages "${ZELQ_BASE_PACKAGES[@]}"

cmake --preset default -B build/example -DZELQ_BUILD_TESTS=OFF >/dev/null
cmake --build build/example --target zelq_platform zelq_example -j "$(nproc)"
./build/example/examples/zelq_example
