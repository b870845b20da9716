#!/usr/bin/env bash
# Instruction counts of the shape kernels, the steadier measure on a shared machine: each kernel
# with its outer loop (`FOR R`, else `FOR F`, else `FOR K` = 1 TO n) cut to a tenth, run under
# callgrind without engines (VELTO_ENGINES=null), the empty program's count subtracted; with
# --lua, the Lua 5.4 twins counted the same way. Millions of instructions, one kernel a line.
#
#   bench/shapes/count.sh [--lua] [kernel...]   (every kernel by default; the build is taken
#                                                from $VELTO_BUILD, else build/release, else build/)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$(dirname "$here")")
lua=0
if [[ ${1:-} == --lua ]]; then
    lua=1
    shift
fi
build=${VELTO_BUILD:-}
if [[ -z $build ]]; then
    build=$root/build
    [[ -x $root/build/release/bin/veltoplayer ]] && build=$root/build/release
fi
player=$build/bin/veltoplayer
command -v valgrind >/dev/null || { echo "install valgrind" >&2; exit 1; }
((lua)) || [[ -x $player ]] || { echo "build $player first" >&2; exit 1; }
((!lua)) || command -v lua5.4 >/dev/null || { echo "install lua5.4" >&2; exit 1; }

kernels=("$@")
if ((${#kernels[@]} == 0)); then
    for dir in "$here"/*/; do
        name=$(basename "$dir")
        [[ $name == empty ]] || kernels+=("$name")
    done
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Cuts the first loop of the first of R, F, K counting from 1 to a literal of 100 or more.
cut_outer_loop() {
    local file=$1 pattern=$2 var
    for var in R F K; do
        if awk -v re="$(printf "$pattern" "$var")" '
            !done && match($0, re) {
                head = substr($0, 1, RLENGTH); rest = substr($0, RLENGTH + 1)
                n = head; sub(/.*[^0-9]/, "", n)
                if (n + 0 >= 100) { sub(/[0-9]+$/, "", head); $0 = head int(n / 10) rest; done = 1 }
            }
            { print }
            END { exit done ? 0 : 1 }' "$file" >"$file.cut"; then
            mv "$file.cut" "$file"
            return 0
        fi
    done
    echo "count.sh: no outer loop to cut in $file" >&2
    rm -f "$file.cut"
}

count() {
    valgrind --tool=callgrind --callgrind-out-file="$scratch/callgrind.out" "$@" \
        >/dev/null 2>"$scratch/valgrind" </dev/null || true
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$scratch/valgrind"
}
run_kernel() {
    local dir=$1 name=$2
    if ((lua)); then
        count lua5.4 "$dir/$name.lua"
    else
        VELTO_ENGINES=null count "$player" --no-splash "$dir"
    fi
}

empty=$(run_kernel "$here/empty" empty)
printf '%-20s %10.1f (start-up, not subtracted)\n' empty "$(awk -v e="$empty" 'BEGIN { print e / 1e6 }')"
for name in "${kernels[@]}"; do
    rm -rf "${scratch:?}/kernel"
    cp -r "$here/$name" "$scratch/kernel"
    for file in "$scratch"/kernel/*.bas "$scratch"/kernel/*.velto; do
        [[ -f $file ]] && cut_outer_loop "$file" '^[ \t]*FOR %s = 1 TO [0-9]+'
    done
    ((lua)) && cut_outer_loop "$scratch/kernel/$name.lua" '^[ \t]*for %s = 1, [0-9]+'
    total=$(run_kernel "$scratch/kernel" "$name")
    printf '%-20s %10.1f\n' "$name" "$(awk -v t="$total" -v e="$empty" 'BEGIN { print (t - e) / 1e6 }')"
done
