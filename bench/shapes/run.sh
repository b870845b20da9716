#!/usr/bin/env bash
# The shape kernels of this folder against Lua 5.4 and LuaJIT's interpreter (luajit -joff): one
# kernel per way of writing a program (FUNCTION results by name and by RETURN, SUB calls, IF
# blocks, SELECT CASE, loops, GOTO, arrays, objects, texts, builtins), each beside a Lua
# translation doing the same work. Every runtime must print the same result. Times are medians
# of `runs` wall times with the start-up subtracted (the median run of the empty program of the
# same runtime). Each kernel also runs with an idle BASIC thread alive (one that only YIELDs),
# and the last column is that time over the kernel's own.
#
#   bench/shapes/run.sh [runs] [kernel...]   (default 5 runs, every kernel; the build is taken
#                                             from $VELTO_BUILD, else build/release, else build/)
#
# The summary lines give the worst and the median ratio against each peer.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$(dirname "$here")")
build=${VELTO_BUILD:-}
if [[ -z $build ]]; then
    build=$root/build
    [[ -x $root/build/release/bin/veltoplayer ]] && build=$root/build/release
fi
runs=${1:-5}
shift || true
kernels=("$@")
if ((${#kernels[@]} == 0)); then
    for dir in "$here"/*/; do
        name=$(basename "$dir")
        [[ $name == empty ]] || kernels+=("$name")
    done
fi
player=$build/bin/veltoplayer
[[ -x $player ]] || { echo "build $player first" >&2; exit 1; }
for peer in lua5.4 luajit; do
    command -v "$peer" >/dev/null || { echo "install $peer (Debian package of that name)" >&2; exit 1; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export SDL_AUDIODRIVER=dummy

# Runs a command `runs` times; sets `median` (milliseconds) and `printed` (its output).
measure() {
    local times=() t0 t1 i
    for ((i = 0; i < runs; i++)); do
        t0=$EPOCHREALTIME
        printed=$("$@" 2>"$scratch/stderr") || {
            echo "failed: $* ($(head -c 300 "$scratch/stderr"))" >&2
            printed="<failed>"
        }
        t1=$EPOCHREALTIME
        times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", (b - a) * 1000 }')")
    done
    median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{v[NR] = $1} END {printf "%.1f", v[int((NR + 1) / 2)]}')
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
less() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (a - b > 1 ? a - b : 1) }'; }

measure "$player" --no-splash "$here/empty"
velto_start=$median
measure lua5.4 "$here/empty/empty.lua"
lua_start=$median
measure luajit -joff "$here/empty/empty.lua"
jit_start=$median

printf 'VeltoPlayer: %s (start-up %s ms; lua5.4 %s ms, luajit %s ms)\n' "$player" "$velto_start" \
    "$lua_start" "$jit_start"
printf 'Machine: %s cores, %s runs per cell, median wall time in ms, start-up subtracted\n\n' \
    "$(nproc)" "$runs"
printf '| kernel | velto | lua5.4 | luajit -joff | velto/lua | velto/luajit | with idle thread | idle/plain |\n'
printf '|---|---:|---:|---:|---:|---:|---:|---:|\n'
status=0
lua_ratios=()
jit_ratios=()
idle_ratios=()
for kernel in "${kernels[@]}"; do
    dir=$here/$kernel
    measure "$player" --no-splash "$dir"
    v=$(less "$median" "$velto_start")
    expected=$printed
    measure lua5.4 "$dir/$kernel.lua"
    l=$(less "$median" "$lua_start")
    [[ $printed == "$expected" ]] || { echo "$kernel: lua5.4 printed '$printed', velto '$expected'" >&2; status=1; }
    measure luajit -joff "$dir/$kernel.lua"
    j=$(less "$median" "$jit_start")
    [[ $printed == "$expected" ]] || { echo "$kernel: luajit printed '$printed', velto '$expected'" >&2; status=1; }
    # The same program with an idle thread started first.
    mkdir -p "$scratch/idle"
    {
        printf 'SUB VELTO_IDLE()\n    DO\n        YIELD\n    LOOP\nEND SUB\n'
        printf 'CALL THREAD VELTO_IDLE() AS "idle"\n'
        cat "$dir/main.bas"
    } >"$scratch/idle/main.bas"
    measure "$player" --no-splash "$scratch/idle"
    i=$(less "$median" "$velto_start")
    [[ $printed == "$expected" ]] || { echo "$kernel: with a thread printed '$printed', without '$expected'" >&2; status=1; }
    lr=$(ratio "$v" "$l") jr=$(ratio "$v" "$j") ir=$(ratio "$i" "$v")
    lua_ratios+=("$lr") jit_ratios+=("$jr") idle_ratios+=("$ir")
    printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' "$kernel" "$v" "$l" "$j" "$lr" "$jr" "$i" "$ir"
done

summary() {
    printf '%s\n' "${@:2}" | sort -g | awk -v what="$1" '{v[NR] = $1}
        END {printf "%s: worst %.2f, median %.2f\n", what, v[NR], (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2)}'
}
echo
summary "velto/lua5.4" "${lua_ratios[@]}"
summary "velto/luajit -joff" "${jit_ratios[@]}"
summary "idle thread/plain" "${idle_ratios[@]}"
exit $status
