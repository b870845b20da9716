#!/usr/bin/env bash
# Builds the libFuzzer targets (preset `fuzz`, clang) and runs each for the given seconds, one
# after another:
#   scripts/fuzz.sh 60                 # every target for a minute
#   scripts/fuzz.sh 600 parser_fuzz    # one target for ten minutes
# Each target keeps its corpus in build/fuzz/corpus/<target>; the parser also starts from the
# sample games. A finding is written to build/fuzz/findings/ and ends the run with a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: scripts/fuzz.sh SECONDS [TARGET...]}
shift
scripts/install-deps.sh --fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
    for bin in build/fuzz/bin/*_fuzz; do targets+=("$(basename "$bin")"); done
fi
mkdir -p build/fuzz/findings
for target in "${targets[@]}"; do
    corpus=build/fuzz/corpus/$target
    mkdir -p "$corpus"
    seeds=()
    [[ $target == parser_fuzz ]] && seeds=(examples)
    echo "== $target for ${seconds}s"
    "build/fuzz/bin/$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$target-" \
        "$corpus" "${seeds[@]}"
done
