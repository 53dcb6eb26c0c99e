#!/usr/bin/env bash
# The main job: build the library (host) and run its example client.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
# shellcheck disable=SC2086
zelq_require_packages $ZELQ_BASE_PACKAGES

cmake --preset default -DZELQ_BUILD_TESTS=OFF >/dev/null
cmake --build --preset default --target zelq_platform zelq_example -j "$(nproc)"
./build/default/examples/zelq_example
