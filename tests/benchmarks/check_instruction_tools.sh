#!/usr/bin/env bash
# The instruction guard's tools fed inputs of each kind they must judge:
# - count_instructions.pl on a small trace of two threads, of which only
#   the one that runs the marked regions may be counted;
# - the guard's verdict (scripts/benchmark.sh --judge-instructions) on
#   counts at their baseline, one risen, one dropped, one gone and one new.
# Prints "instruction tools: N passed, M failed".
#   tests/benchmarks/check_instruction_tools.sh WORK_DIR
set -euo pipefail
cd "$(dirname "$0")/../.."
work=$1
rm -rf "$work"
mkdir -p "$work"
passed=0
failed=0
verdict() {
  if [[ $1 == ok ]]; then
    passed=$((passed + 1)); echo "ok instruction tools $2"
  else
    failed=$((failed + 1)); echo "FAILED instruction tools $2: $3"
  fi
}

# A probe's map: the library at 0x2000, the program at 0x1000 (its PLT at
# 0x1500), the mark at 0x100, two regions of one call each.
cat >"$work/map.txt" <<'MAP'
map 1000-1800 r-xp probe
map 2000-3000 r-xp libzelq_platform.so
mark 100
calls 1
region zelq_fixture zelq -
region zelq_fixture direct fixture_direct
MAP
# readelf -SW's line for the probe's .plt.
cat >"$work/readelf" <<'READELF'
#!/bin/sh
echo '  [12] .plt              PROGBITS        0000000000001500 001500 000100 10  AX  0   0 16'
READELF
chmod +x "$work/readelf"
# The measured thread (CPU 0): in the first region two instructions of the
# library, one of the program's PLT and one of the C library (0x9000),
# none of the program's own code counted; in the second region, three of
# the C library. A second thread (CPU 1) runs the library meanwhile.
trace_line() { printf 'Trace %s: 0x0 [00000000/%016x/00000000/00000000]\n' "$1" "$2"; }
{
  trace_line 0 0x100
  trace_line 0 0x2000
  trace_line 1 0x2010
  trace_line 0 0x2004
  trace_line 1 0x2014
  trace_line 1 0x100
  trace_line 0 0x1010
  trace_line 0 0x1500
  trace_line 1 0x2018
  trace_line 0 0x9000
  trace_line 0 0x100
  trace_line 1 0x9000
  trace_line 0 0x100
  trace_line 0 0x9000
  trace_line 1 0x2020
  trace_line 0 0x9004
  trace_line 0 0x9008
  trace_line 0 0x100
} >"$work/trace.log"
if table=$(perl scripts/count_instructions.pl fixture "$work/map.txt" "$work/trace.log" probe \
    "$work/readelf" 2>&1); then
  row=$(grep '^zelq_fixture ' <<<"$table" | tr -s ' ')
  if [[ $row == "zelq_fixture 2 4 3 fixture_direct" ]]; then
    verdict ok "count: the measured thread alone"
  else
    verdict failed "count: the measured thread alone" "row '$row', not 'zelq_fixture 2 4 3 fixture_direct'"
  fi
else
  verdict failed "count: the measured thread alone" "$table"
fi

# The verdict: name|counts on standard input|passes or fails
printf 'zelq_a 5\nzelq_b 9\n' >"$work/baseline.txt"
for case in "at the baseline|zelq_a 5,zelq_b 9|passes" "a rise|zelq_a 6,zelq_b 9|fails" \
            "a drop|zelq_a 4,zelq_b 9|fails" "an export gone|zelq_a 5|fails" \
            "an export new|zelq_a 5,zelq_b 9,zelq_c 1|fails"; do
  IFS='|' read -r name counts expected <<<"$case"
  outcome=passes
  tr ',' '\n' <<<"$counts" | scripts/benchmark.sh --judge-instructions fixture "$work/baseline.txt" \
    >"$work/verdict.log" 2>&1 || outcome=fails
  if [[ $outcome == "$expected" ]]; then
    verdict ok "verdict: $name: $outcome"
  else
    verdict failed "verdict: $name" "the guard $outcome, expected it $expected: $(cat "$work/verdict.log")"
  fi
done
echo "instruction tools: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
