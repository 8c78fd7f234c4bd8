#!/usr/bin/env bash
# make fuzz: FUZZ_RUNS inputs (ten million by default) through the readers of outside
# bytes, from the seeds and the corpus of earlier long runs. An input that crashes a
# reader is left in tests/fuzz/regressions/, which make test replays. Prints the inputs
# run, the inputs per second and the coverage reached.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${FUZZ_RUNS:-10000000}
mkdir -p build/fuzz/long-corpus build/fuzz/seeds
build/fuzz/bin/fuzz_seeds build/fuzz/seeds
log=build/fuzz/long-run.log
start=$(date +%s)
status=0
build/fuzz/bin/fuzz_readers -runs="$runs" -max_len=40000 -print_final_stats=1 \
  -artifact_prefix=tests/fuzz/regressions/ build/fuzz/long-corpus build/fuzz/seeds >"$log" 2>&1 || status=$?
seconds=$(( $(date +%s) - start ))
executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
coverage=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1 || true)
echo "fuzz_readers: ${executed:-?} inputs in ${seconds} s, ${rate:-?} inputs per second, ${coverage:-no coverage line}"
if [ "$status" -ne 0 ]; then
  grep -E '^(==[0-9]+==ERROR|SUMMARY|artifact_prefix)' "$log" || true
  echo "fuzz_readers failed (exit $status); the whole output is in $log"
  exit "$status"
fi
