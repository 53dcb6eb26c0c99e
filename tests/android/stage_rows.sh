# shellcheck shell=bash
# How the android stage counts its checks, sourced by run_stage.sh and held
# to its cases by check_stage_rows.sh. Each check prints "ok ..." and
# "FAILED ..." lines; the stage passes only where some passed and none
# failed.
passed=0
failed=0

# Counts the "ok" and "FAILED" lines of a check's output, which it shows.
count() {
  local output=$1
  printf '%s\n' "$output"
  passed=$((passed + $(grep -c '^ok ' <<<"$output" || true)))
  failed=$((failed + $(grep -c '^FAILED ' <<<"$output" || true)))
}
# rows NAME COMMAND...: a command that prints its own ok and FAILED lines;
# one that fails without a FAILED line, or prints no row at all, counts as
# one failure.
rows() {
  local name=$1 output status=0
  output=$("${@:2}" 2>&1) || status=$?
  if [[ $status -ne 0 ]] && ! grep -q '^FAILED ' <<<"$output"; then
    output+=$'\n'"FAILED $name: the check stopped (status $status)"
  elif ! grep -q -E '^(ok|FAILED) ' <<<"$output"; then
    output+=$'\n'"FAILED $name: the check printed no row"
  fi
  count "$output"
}
# check NAME COMMAND...: one check of its own, ok when the command passes.
check() {
  local name=$1 output
  if output=$("${@:2}" 2>&1); then
    count "ok $name"
  else
    count "FAILED $name:"$'\n'"$output"
  fi
}
# The stage's verdict.
stage_passed() {
  [[ $failed -eq 0 && $passed -gt 0 ]]
}
