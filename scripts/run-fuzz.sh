#!/usr/bin/env bash
# Runs every fuzz target for the given seconds over its seed corpus, at most
# FUZZ_PARALLEL at a time (1 by default). A finding fails the run and shows
# the end of that target's log (the input is kept beside it); otherwise each
# target prints its figures: runs, runs a second, coverage.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-600}
parallel=${FUZZ_PARALLEL:-1}
# System libraries' one-time allocations are no finding (fontconfig, SDL).
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export build seconds

run_one() {
  local target=$1 name corpus work log
  name=$(basename "$target")
  corpus="fuzz/corpus/${name%_fuzz}"
  work="$build/fuzz-work/$name"
  log="$build/fuzz-work/$name.log"
  mkdir -p "$work" "$corpus"
  if ! "$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/fuzz-work/$name-" \
      "$work" "$corpus" >"$log" 2>&1; then
    echo "fuzz: $name FAILED (log $log)"
    tail -n 60 "$log"
    return 1
  fi
  local done runs speed
  done=$(grep -E "^#[0-9]+[[:space:]]+DONE" "$log" | tail -n 1 | sed -E 's/^#[0-9]+[[:space:]]+DONE[[:space:]]+//')
  runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
  speed=$(awk '/stat::average_exec_per_sec/ {print $2}' "$log")
  echo "fuzz: $name ${seconds}s: $runs runs, $speed/s, $done"
}
export -f run_one

ls "$build"/fuzz/*_fuzz >/dev/null
printf '%s\n' "$build"/fuzz/*_fuzz | xargs -P "$parallel" -I{} bash -c 'run_one "$1"' _ {}
