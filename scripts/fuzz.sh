#!/usr/bin/env bash
# `make fuzz`: fuzzes each target for FUZZ_SECONDS (default 60) on a working copy of its
# committed corpus in build/fuzz32/corpus/; what a run finds, and its log, land in
# build/fuzz32/findings/. Fails on the first target that finds something.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
targets=${FUZZ_TARGETS:-"wav_header path_rules session scenario wav_report"}
findings=build/fuzz32/findings
mkdir -p "$findings"

for target in $targets; do
    corpus=build/fuzz32/corpus/$target
    mkdir -p "$corpus"
    cp -n "fuzz/corpus/$target/"* "$corpus/"
    # The scenario reader also starts from the scenarios the tests run.
    [ "$target" = scenario ] && cp -n tests/scenarios/*.scn "$corpus/"
    echo "== fuzz_$target for $seconds s"
    log=$findings/$target.log
    status=0
    # The tool's reports read files of several chunks and blocks of samples: inputs up to 64 KiB.
    length=()
    [ "$target" = wav_report ] && length=(-max_len=65536)
    "build/fuzz32/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 "${length[@]}" \
        -artifact_prefix="$findings/$target-" "$corpus" >"$log" 2>&1 || status=$?
    grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|==[0-9]+==ERROR|property failed)' \
        "$log" || true
    if [ $status -ne 0 ]; then
        echo "fuzz_$target failed: see $log"
        exit 1
    fi
done
