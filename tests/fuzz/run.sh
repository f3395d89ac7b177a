#!/usr/bin/env bash
# Runs one fuzz target for a fixed time, starting from its seed corpus. Inputs it discovers go to
# WORK_DIR/corpus (the seeds in the repository are never written); a crashing input is saved in
# WORK_DIR and printed in hex so that it can become a regression case.
#   tests/fuzz/run.sh FUZZER SEED_DIR SECONDS WORK_DIR
set -euo pipefail
fuzzer=$1 seeds=$2 seconds=$3 work=$4

mkdir -p "$work/corpus"
set +e
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -max_len=65536 \
  -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" "$seeds" 2>"$work/log"
status=$?
set -e
if [[ $status -ne 0 ]]; then
  tail -n 60 "$work/log"
  for finding in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
    [[ -f $finding ]] || continue
    echo "finding $finding:"
    od -A d -t x1 "$finding" | head -n 20
  done
  exit "$status"
fi
grep -E '^stat::number_of_executed_units|^Done' "$work/log" || true
