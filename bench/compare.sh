#!/usr/bin/env bash
# VeltoPlayer against Lua 5.4, LuaJIT's interpreter (luajit -joff) and yabasic on the kernels of
# bench/kernels: each kernel runs several times on each runtime, every runtime must print the
# same result, and the table shows the median wall times and the ratio VeltoPlayer / peer.
# Start-up is measured on its own (the first output of a one-line program, and the whole run of
# an empty one) and not subtracted from the kernels.
#
#   bench/compare.sh [runs]        (default 5; the build is taken from $VELTO_BUILD or build/)
#
# Missing peers are installed from the Debian packages lua5.4, luajit and yabasic. Velto games
# run on the player (build/bin/veltoplayer --no-splash <folder>) when it prints PRINT output
# on standard output, else on bench/kernel_bench, which runs a game inside its own process.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=${VELTO_BUILD:-$root/build}
runs=${1:-5}
kernels=(loop sieve fib strings floatmath entities)

missing=()
command -v lua5.4 >/dev/null || missing+=(lua5.4)
command -v luajit >/dev/null || missing+=(luajit)
command -v yabasic >/dev/null || missing+=(yabasic)
if ((${#missing[@]})); then
    echo "installing ${missing[*]}" >&2
    sudo=()
    [[ $(id -u) == 0 ]] || sudo=(sudo)
    "${sudo[@]}" flock /tmp/velto-apt.lock apt-get install -y "${missing[@]}" >&2
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The player when it runs a game headless and prints to standard output, else the driver.
mkdir -p "$scratch/probe"
printf 'PRINT 6 * 7\n' > "$scratch/probe/main.bas"
velto=("$build/bin/kernel_bench")
if [[ -x $build/bin/veltoplayer ]] &&
    [[ $(timeout 20 "$build/bin/veltoplayer" --no-splash "$scratch/probe" 2>/dev/null) == 42 ]]; then
    velto=("$build/bin/veltoplayer" --no-splash)
fi
[[ -x ${velto[0]} ]] || { echo "build ${velto[0]} first" >&2; exit 1; }

# Runs a command `runs` times; sets `median` (milliseconds) and `printed` (its last output).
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

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

printf 'VeltoPlayer through: %s\n' "${velto[*]}"
printf 'Machine: %s cores, %s runs per cell, median wall time in ms\n\n' "$(nproc)" "$runs"
printf '| kernel | velto | lua5.4 | luajit -joff | yabasic | velto/lua | velto/luajit | velto/yabasic |\n'
printf '|---|---:|---:|---:|---:|---:|---:|---:|\n'
status=0
for kernel in "${kernels[@]}"; do
    dir=$here/kernels/$kernel
    measure "${velto[@]}" "$dir"
    v=$median expected=$printed
    measure lua5.4 "$dir/$kernel.lua"
    l=$median
    [[ $printed == "$expected" ]] || { echo "$kernel: lua5.4 printed '$printed', velto '$expected'" >&2; status=1; }
    measure luajit -joff "$dir/$kernel.lua"
    j=$median
    [[ $printed == "$expected" ]] || { echo "$kernel: luajit printed '$printed', velto '$expected'" >&2; status=1; }
    measure yabasic "$dir/$kernel.yab"
    y=$median
    [[ $printed == "$expected" ]] || { echo "$kernel: yabasic printed '$printed', velto '$expected'" >&2; status=1; }
    printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' "$kernel" "$v" "$l" "$j" "$y" \
        "$(ratio "$v" "$l")" "$(ratio "$v" "$j")" "$(ratio "$v" "$y")"
done

# Start-up: the time until the first statement's output arrives (a program of one PRINT, with
# standard output line-buffered), and the whole run of an empty program, which for the player
# includes the 100 ms the host loop waits after the program has ended.
first_output() {
    local times=() t0 t1 i line
    for ((i = 0; i < runs; i++)); do
        t0=$EPOCHREALTIME
        {
            read -r line
            t1=$EPOCHREALTIME
            cat >/dev/null
        } < <(stdbuf -oL "$@" 2>/dev/null)
        times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", (b - a) * 1000 }')")
    done
    median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{v[NR] = $1} END {printf "%.1f", v[int((NR + 1) / 2)]}')
}
mkdir -p "$scratch/hello"
printf 'PRINT 1\n' > "$scratch/hello/main.bas"
printf 'print(1)\n' > "$scratch/hello.lua"
printf 'print 1\n' > "$scratch/hello.yab"
printf '' > "$scratch/empty.lua"
printf '' > "$scratch/empty.yab"
printf '\n| start-up | velto | lua5.4 | luajit -joff | yabasic |\n|---|---:|---:|---:|---:|\n'
row="| first output |"
first_output "${velto[@]}" "$scratch/hello"; row+=" $median |"
first_output lua5.4 "$scratch/hello.lua"; row+=" $median |"
first_output luajit -joff "$scratch/hello.lua"; row+=" $median |"
first_output yabasic "$scratch/hello.yab"; row+=" $median |"
echo "$row"
row="| empty program, whole run |"
measure "${velto[@]}" "$here/kernels/empty"; row+=" $median |"
measure lua5.4 "$scratch/empty.lua"; row+=" $median |"
measure luajit -joff "$scratch/empty.lua"; row+=" $median |"
measure yabasic "$scratch/empty.yab"; row+=" $median |"
echo "$row"
exit $status
