#!/usr/bin/env bash
# Shows that run_documents.sh fails a step as the shell a user types into
# would stop: at a failing command in the middle of a block, at a failing
# command in the middle of a pipeline, at an unset variable. Each case
# runs the runner, unchanged, on a small tree of its own whose README has a
# block for every step the runner knows; only the "example" scenario's
# step differs from case to case. The last command of each block leaves a
# mark, so a runner that went on past the failure is seen even where it
# reported the step's end. Then this check is run on a broken copy of the
# runner, one that runs each block to its end and fails the step there
# if a command failed: it must fail, for the mark alone.
#
#   tests/documents/check_runner.sh WORK_DIR [RUNNER]
set -euo pipefail
[[ $# -eq 1 || $# -eq 2 ]] ||
  { echo "usage: tests/documents/check_runner.sh WORK_DIR [RUNNER]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
runner=${2:-$here/run_documents.sh}
work=$1
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

# name|expected (fails or passes)|the step's body, lines split at ";;"
CASES=(
  "middle_command_fails|fails|echo first;;false"
  "pipeline_middle_fails|fails|false | cat"
  "unset_variable|fails|echo \"\$zelq_no_such_variable\""
  "every_command_succeeds|passes|echo first;;true | cat"
)

# Every step the runner's scenarios name, and the UNRUN ones, once each.
runner_steps() {
  sed -n '/^SCENARIOS=(/,/^)/p' "$runner" | sed -n 's/^ *"[^|]*|\(.*\)"$/\1/p' |
    tr ' ' '\n' | grep -v '^@' | sort -u
}

# A tree as the runner expects one: the runner at its place, its
# documents (every block in README.md), .ci/run, all committed.
make_tree() {
  local tree=$1 body=$2 mark=$3 step fence='```'
  mkdir -p "$tree/tests/documents" "$tree/.ci" "$tree/docs"
  cp "$runner" "$tree/tests/documents/"
  printf 'bash .ci/run\n' >"$tree/.ci/run"
  {
    for step in $(runner_steps); do
      [[ $step == run-example ]] && continue
      printf '%ssh step=%s\ntrue\n%s\n\n' "$fence" "$step" "$fence"
    done
    printf '%ssh step=run-example\n%s\ntouch %q\n%s\n' "$fence" "${body//;;/$'\n'}" "$mark" \
      "$fence"
  } >"$tree/README.md"
  printf '%ssh step=ci\nbash .ci/run\n%s\n' "$fence" "$fence" >"$tree/CONTRIBUTING.md"
  : >"$tree/docs/android.md"
  git -C "$tree" init -q
  git -C "$tree" add -A
  git -C "$tree" -c user.name=check -c user.email=check@localhost commit -qm fixture
}

failures=0
for entry in "${CASES[@]}"; do
  IFS='|' read -r name expected body <<<"$entry"
  tree=$work/$name/libzelq_platform mark=$work/$name/ran-past-the-failure
  make_tree "$tree" "$body" "$mark"
  outcome=passes
  "$tree/tests/documents/run_documents.sh" "$work/$name/run" example >"$work/$name.log" 2>&1 ||
    outcome=fails
  if [[ $outcome != "$expected" ]]; then
    echo "documents runner: $name: the runner $outcome, expected it $expected:"
    cat "$work/$name.log"
    failures=$((failures + 1))
  elif [[ $expected == fails ]] && ! grep -qF 'the step run-example failed' "$work/$name.log"; then
    echo "documents runner: $name: the runner failed, but not at the step:"
    cat "$work/$name.log"
    failures=$((failures + 1))
  elif [[ $expected == fails && -e $mark ]]; then
    echo "documents runner: $name: the step went on past its failing command"
    failures=$((failures + 1))
  elif [[ $expected == passes && ! -e $mark ]]; then
    echo "documents runner: $name: the step passed without running its last command"
    failures=$((failures + 1))
  else
    echo "documents runner: $name: $outcome, as it should"
  fi
done
[[ $failures -eq 0 ]] || exit 1

# The broken runner, checked only where the runner is the real one.
[[ $# -eq 1 ]] || exit 0
# shellcheck disable=SC2016 # the runner's own text, not expanded here
preamble='{ echo "set -euo pipefail"; cat "$blocks/$step"; } >"$script"'
# shellcheck disable=SC2016 # the broken runner's own text, not expanded here
broken_preamble='{ echo "set -uo pipefail; zelq_status=0; trap '"'"'zelq_status=1'"'"' ERR"; cat "$blocks/$step"; echo '"'"'exit $zelq_status'"'"'; } >"$script"'
broken=$work/broken-runner/run_documents.sh
mkdir -p "$(dirname "$broken")"
grep -qF "$preamble" "$runner" || { echo "documents runner: no block preamble to break in $runner"; exit 1; }
while IFS= read -r line; do
  if [[ $line == *"$preamble"* ]]; then
    line=${line/"$preamble"/"$broken_preamble"}
  fi
  printf '%s\n' "$line"
done <"$runner" >"$broken"
chmod +x "$broken"
if "$here/check_runner.sh" "$work/broken" "$broken" >"$work/broken.log" 2>&1; then
  echo "documents runner: a runner that goes on past a failing command passed this check"
  exit 1
elif ! grep -q 'went on past its failing command' "$work/broken.log"; then
  echo "documents runner: the broken runner failed this check, but not for the mark:"
  cat "$work/broken.log"
  exit 1
fi
echo "documents runner: a runner that goes on past a failing command: caught by the mark"
