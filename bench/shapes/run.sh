#!/usr/bin/env bash
# The shape kernels of this folder against Lua 5.4 and LuaJIT's interpreter (luajit -joff): one
# kernel per way of writing a program (FUNCTION results by name and by RETURN, SUB calls, IF
# blocks, SELECT CASE, loops, GOTO, arrays, objects, texts, builtins), each beside a Lua
# translation doing the same work. Every runtime must print the same result. Times are medians
# of `runs` wall times with the start-up subtracted (the median run of the empty program of the
# same runtime, run in the same rounds as the kernel: see below). Each kernel also runs with an
# idle BASIC thread alive (one that only YIELDs), and the last column is that time over the
# kernel's own; its start-up is the empty program's with the same idle thread, so that the
# column measures what the thread costs while both run (its start and the end of a run that must
# stop it take a fixed 0-30 ms, most of a kernel this short).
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

# The runs of one kernel are interleaved: each round runs every runtime's empty program, the
# kernel on each runtime and the kernel with the idle thread once, the round's order turned by one
# each time, so that every ratio compares runs made in the same seconds (the machine's speed moves
# by a half within minutes). Each cell is the median of its `runs` wall times.
cells=(velto_start lua_start jit_start idle_start velto lua jit idle)
declare -A times printed_by

# Runs the cell once (of the kernel in `kernel`, `dir`); appends its wall time (milliseconds) to
# times[cell] and keeps the cell's first output in printed_by[cell].
run_cell() {
    local cell=$1 t0 t1 out
    local -a command
    case $cell in
        velto_start) command=("$player" --no-splash "$here/empty") ;;
        lua_start) command=(lua5.4 "$here/empty/empty.lua") ;;
        jit_start) command=(luajit -joff "$here/empty/empty.lua") ;;
        idle_start) command=("$player" --no-splash "$scratch/idle_empty") ;;
        velto) command=("$player" --no-splash "$dir") ;;
        lua) command=(lua5.4 "$dir/$kernel.lua") ;;
        jit) command=(luajit -joff "$dir/$kernel.lua") ;;
        idle) command=("$player" --no-splash "$scratch/idle_$kernel") ;;
    esac
    t0=$EPOCHREALTIME
    out=$("${command[@]}" 2>"$scratch/stderr") || {
        echo "failed: ${command[*]} ($(head -c 300 "$scratch/stderr"))" >&2
        out="<failed>"
    }
    t1=$EPOCHREALTIME
    times[$cell]+=" $(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", (b - a) * 1000 }')"
    [[ -v printed_by[$cell] ]] || printed_by[$cell]=$out
}
median_of() {
    printf '%s\n' $1 | sort -g | awk '{v[NR] = $1} END {printf "%.1f", v[int((NR + 1) / 2)]}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
less() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (a - b > 1 ? a - b : 1) }'; }

load_before=$(cut -d' ' -f1 /proc/loadavg)
status=0
rows=()
lua_ratios=()
jit_ratios=()
idle_ratios=()
all_starts=("" "" "" "")
# The empty program with the idle thread, the idle cells' start-up.
mkdir -p "$scratch/idle_empty"
{
    printf 'SUB VELTO_IDLE()\n    DO\n        YIELD\n    LOOP\nEND SUB\n'
    printf 'CALL THREAD VELTO_IDLE() AS "idle"\n'
    cat "$here/empty/main.bas"
} >"$scratch/idle_empty/main.bas"
for kernel in "${kernels[@]}"; do
    dir=$here/$kernel
    # The same program with an idle thread started first.
    mkdir -p "$scratch/idle_$kernel"
    {
        printf 'SUB VELTO_IDLE()\n    DO\n        YIELD\n    LOOP\nEND SUB\n'
        printf 'CALL THREAD VELTO_IDLE() AS "idle"\n'
        cat "$dir/main.bas"
    } >"$scratch/idle_$kernel/main.bas"
    times=() printed_by=()
    for ((round = 0; round < runs; round++)); do
        for ((c = 0; c < ${#cells[@]}; c++)); do
            run_cell "${cells[(c + round) % ${#cells[@]}]}"
        done
    done
    expected=${printed_by[velto]}
    [[ ${printed_by[lua]} == "$expected" ]] || { echo "$kernel: lua5.4 printed '${printed_by[lua]}', velto '$expected'" >&2; status=1; }
    [[ ${printed_by[jit]} == "$expected" ]] || { echo "$kernel: luajit printed '${printed_by[jit]}', velto '$expected'" >&2; status=1; }
    [[ ${printed_by[idle]} == "$expected" ]] || { echo "$kernel: with a thread printed '${printed_by[idle]}', without '$expected'" >&2; status=1; }
    all_starts[0]+=${times[velto_start]} all_starts[1]+=${times[lua_start]} all_starts[2]+=${times[jit_start]}
    all_starts[3]+=${times[idle_start]}
    velto_start=$(median_of "${times[velto_start]}")
    v=$(less "$(median_of "${times[velto]}")" "$velto_start")
    l=$(less "$(median_of "${times[lua]}")" "$(median_of "${times[lua_start]}")")
    j=$(less "$(median_of "${times[jit]}")" "$(median_of "${times[jit_start]}")")
    i=$(less "$(median_of "${times[idle]}")" "$(median_of "${times[idle_start]}")")
    lr=$(ratio "$v" "$l") jr=$(ratio "$v" "$j") ir=$(ratio "$i" "$v")
    lua_ratios+=("$lr") jit_ratios+=("$jr") idle_ratios+=("$ir")
    rows+=("$(printf '| %s | %s | %s | %s | %s | %s | %s | %s |' "$kernel" "$v" "$l" "$j" "$lr" "$jr" "$i" "$ir")")
    if [[ -t 2 ]]; then echo "$kernel done" >&2; fi
done

printf 'VeltoPlayer: %s (start-up %s ms, with the idle thread %s ms; lua5.4 %s ms, luajit %s ms)\n' \
    "$player" "$(median_of "${all_starts[0]}")" "$(median_of "${all_starts[3]}")" \
    "$(median_of "${all_starts[1]}")" "$(median_of "${all_starts[2]}")"
printf 'Machine: %s cores, load %s to %s, %s interleaved runs per cell, median wall time in ms, start-up subtracted\n\n' \
    "$(nproc)" "$load_before" "$(cut -d' ' -f1 /proc/loadavg)" "$runs"
printf '| kernel | velto | lua5.4 | luajit -joff | velto/lua | velto/luajit | with idle thread | idle/plain |\n'
printf '|---|---:|---:|---:|---:|---:|---:|---:|\n'
printf '%s\n' "${rows[@]}"

summary() {
    printf '%s\n' "${@:2}" | sort -g | awk -v what="$1" '{v[NR] = $1}
        END {printf "%s: worst %.2f, median %.2f\n", what, v[NR], (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2)}'
}
echo
summary "velto/lua5.4" "${lua_ratios[@]}"
summary "velto/luajit -joff" "${jit_ratios[@]}"
summary "idle thread/plain" "${idle_ratios[@]}"
exit $status
