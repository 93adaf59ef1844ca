#!/bin/sh
# run-fuzzer.sh FUZZER OUTDIR SEEDS: fuzzes for ${VO4_FUZZ_SECONDS:-30}
# seconds; new inputs go to OUTDIR/corpus, findings to OUTDIR, the log to
# OUTDIR/last-run.log.
set -eu
fuzzer=$1 out=$2 seeds=$3
mkdir -p "$out/corpus"
exec "$fuzzer" -max_total_time="${VO4_FUZZ_SECONDS:-30}" -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$out/" "$out/corpus" "$seeds" >"$out/last-run.log" 2>&1
