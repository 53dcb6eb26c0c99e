#!/usr/bin/env bash
# Refreshes the instruction baselines under benchmarks/instructions/ on
# purpose: run it when a change makes an export cheaper (the guard reports
# the drop) or dearer on purpose, and commit the result with the change.
# Each ARM user-mode stage (not the system stages) compares its build with
# these files.
#   scripts/update-instructions.sh
set -euo pipefail
cd "$(dirname "$0")/.."
exec scripts/benchmark.sh --update-instructions
