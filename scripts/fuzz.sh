#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a few seconds
# (FUZZ_SECONDS, default 5) from its seed corpus under fuzz/corpus/<name>.
source "$(dirname "$0")/common.sh"
seconds=${FUZZ_SECONDS:-5}
cmake --preset fuzz
cmake --build --preset fuzz
status=0
for exe in build/fuzz/fuzz/fuzz_*; do
  [ -x "$exe" ] || continue
  name=$(basename "$exe"); name=${name#fuzz_}
  work=build/fuzz/corpus/$name
  mkdir -p "$work"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  echo "== fuzz $name (${seconds}s)"
  if ! "$exe" -max_total_time="$seconds" -print_final_stats=0 "$work" "${seeds[@]}" >"build/fuzz/$name.log" 2>&1; then
    tail -n 40 "build/fuzz/$name.log"
    status=1
  fi
done
exit $status
