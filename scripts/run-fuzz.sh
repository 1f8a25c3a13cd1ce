#!/usr/bin/env bash
# Runs every fuzz target for the given seconds over its seed corpus.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-600}
for target in "$build"/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="fuzz/corpus/${name%_fuzz}"
  work="$build/fuzz-work/$name"
  mkdir -p "$work"
  echo "fuzz: $name for ${seconds}s"
  "$target" -max_total_time="$seconds" "$work" "$corpus"
done
