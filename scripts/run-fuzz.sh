#!/usr/bin/env bash
# Runs every fuzz target for the given seconds over its seed corpus, at most
# FUZZ_PARALLEL at a time (1 by default). A finding fails the run and shows
# the end of that target's log; otherwise each target prints its figures.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-600}
parallel=${FUZZ_PARALLEL:-1}
export build seconds

run_one() {
  local target=$1 name corpus work log
  name=$(basename "$target")
  corpus="fuzz/corpus/${name%_fuzz}"
  work="$build/fuzz-work/$name"
  log="$build/fuzz-work/$name.log"
  mkdir -p "$work" "$corpus"
  if ! "$target" -max_total_time="$seconds" -print_final_stats=1 "$work" "$corpus" >"$log" 2>&1; then
    echo "fuzz: $name FAILED"
    tail -n 60 "$log"
    return 1
  fi
  local done runs
  done=$(grep -E "^#[0-9]+ +DONE" "$log" | tail -n 1)
  runs=$(grep -E "stat::number_of_executed_units" "$log" | awk '{print $2}')
  echo "fuzz: $name ${seconds}s: $runs runs, ${done#* DONE }"
}
export -f run_one

ls "$build"/fuzz/*_fuzz >/dev/null
printf '%s\n' "$build"/fuzz/*_fuzz | xargs -P "$parallel" -I{} bash -c 'run_one "$1"' _ {}
