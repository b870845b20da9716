#!/usr/bin/env bash
# The player's fixed cost per run, headless: the time until a one-line program's first output
# arrives and the whole run of an empty program, each the median of several runs, once with
# the audio driver SDL picks by itself and once with SDL's dummy driver (a working device, so
# that opening and closing the audio is paid as on a machine with a sound card).
#
#   bench/startup.sh [runs] [player]   (default 10 runs; the player of $VELTO_BUILD or build/)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=${VELTO_BUILD:-$root/build}
runs=${1:-10}
player=${2:-$build/bin/veltoplayer}
[[ -x $player ]] || { echo "build $player first" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/hello" "$scratch/empty"
printf 'PRINT 1\n' > "$scratch/hello/main.bas"
: > "$scratch/empty/main.bas"

median() { sort -g | awk '{v[NR] = $1} END {printf "%.1f", v[int((NR + 1) / 2)]}'; }
ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f\n", (b - a) * 1000 }'; }

first_output() {
    local i t0 t1 line
    for ((i = 0; i < runs; i++)); do
        t0=$EPOCHREALTIME
        {
            read -r line
            t1=$EPOCHREALTIME
            cat >/dev/null
        } < <(env "$@" stdbuf -oL "$player" --no-splash "$scratch/hello" 2>/dev/null)
        ms "$t0" "$t1"
    done | median
}

whole_run() {
    local i t0 t1
    for ((i = 0; i < runs; i++)); do
        t0=$EPOCHREALTIME
        env "$@" "$player" --no-splash "$scratch/empty" >/dev/null 2>&1
        t1=$EPOCHREALTIME
        ms "$t0" "$t1"
    done | median
}

printf 'player: %s, %s runs, medians in ms, load %s\n\n' "$player" "$runs" \
    "$(cut -d' ' -f1 /proc/loadavg)"
printf '| audio driver | first output | empty program, whole run |\n|---|---:|---:|\n'
printf '| (SDL picks) | %s | %s |\n' "$(first_output -u SDL_AUDIODRIVER)" \
    "$(whole_run -u SDL_AUDIODRIVER)"
printf '| dummy | %s | %s |\n' "$(first_output SDL_AUDIODRIVER=dummy)" \
    "$(whole_run SDL_AUDIODRIVER=dummy)"
