#!/usr/bin/env bash
# Refreshes the instruction baselines under benchmarks/instructions/ on
# purpose: run it when a change makes an export cheaper (the guard reports
# the drop) or dearer on purpose, and commit the result with the change.
# scripts/test.sh's ARM stages compare their builds with these files.
#   scripts/update-instructions.sh
set -euo pipefail
cd "$(dirname "$0")/.."
exec scripts/benchmark.sh --update-instructions
