#!/usr/bin/env bash
# The android stage's counting (stage_rows.sh), fed checks that pass, fail,
# stop and print nothing: each case names its checks and the verdict the
# stage must reach. The counted checks' own lines are kept from the
# caller, who counts only these: "ok stage_rows ..." or "FAILED stage_rows ...".
#   tests/android/check_stage_rows.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

row_ok() { echo "ok a"; }
row_failed_status_0() { echo "ok a"; echo "FAILED b: made to fail"; }
row_failed_status_1() { echo "FAILED b: made to fail"; return 1; }
row_stopped() { echo "some words"; return 2; }
row_silent() { true; }
row_ok_but_status_1() { echo "ok a"; return 1; }

# case NAME VERDICT STEP...: each STEP is "rows FUNCTION" or "check
# FUNCTION"; VERDICT is passes or fails.
failures=0
case_of() {
  local label=$1 expected=$2 verdict
  shift 2
  verdict=$(
    # shellcheck source=tests/android/stage_rows.sh
    . tests/android/stage_rows.sh
    local step
    for step in "$@"; do
      read -r kind function <<<"$step"
      "$kind" "$function" "$function" >/dev/null
    done
    if stage_passed; then echo passes; else echo fails; fi
  )
  if [[ $verdict == "$expected" ]]; then
    echo "ok stage_rows $label: $verdict"
  else
    echo "FAILED stage_rows $label: the stage $verdict, expected it $expected"
    failures=$((failures + 1))
  fi
}

case_of "every row passes" passes "rows row_ok" "check row_ok"
case_of "a FAILED row, status 0" fails "rows row_ok" "rows row_failed_status_0"
case_of "a FAILED row, status 1" fails "rows row_ok" "rows row_failed_status_1"
case_of "a check that stopped without a row" fails "rows row_ok" "rows row_stopped"
case_of "a check that printed no row" fails "rows row_ok" "rows row_silent"
case_of "rows that passed, status 1" fails "rows row_ok_but_status_1"
case_of "a single check that failed" fails "rows row_ok" "check row_stopped"
case_of "no check at all" fails
[[ $failures -eq 0 ]]
