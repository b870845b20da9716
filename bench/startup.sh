#!/usr/bin/env bash
# The player's fixed cost per run. In the terminal (no display): the time until a one-line
# program's first output arrives and the whole run of an empty program, once with the audio
# driver SDL picks by itself and once with SDL's dummy driver (a working device, so that opening
# and closing the audio is paid as on a machine with a sound card). In a window: the time from
# the launch until the first pixel the game draws is on the screen (bench/first_pixel: a SCREEN
# filled with one colour, read back from the X screen as a user sees it, without the splash),
# against LÖVE's launch to its first frame measured the same way. Each figure is the median of
# several runs.
#
#   bench/startup.sh [runs] [player]   (default 10 runs; the player of $VELTO_BUILD or build/)
#
# Without DISPLAY the window part runs under Xvfb (Mesa's llvmpipe); LÖVE (Debian package love)
# is measured when it is installed. FIRST_PIXEL=0 leaves the window part out.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=${VELTO_BUILD:-$root/build}
runs=${1:-10}
player=${2:-$build/bin/veltoplayer}
poll=${FIRST_PIXEL_TOOL:-$build/bin/first_pixel}
[[ -x $player ]] || { echo "build $player first" >&2; exit 1; }

if [[ ${FIRST_PIXEL:-1} != 0 && -z ${DISPLAY:-} ]]; then
    exec xvfb-run -n "${XVFB_NUMBER:-356}" -s "-screen 0 1280x1024x24" "$0" "$@"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/hello" "$scratch/empty"
printf 'PRINT 1\n' > "$scratch/hello/main.bas"
: > "$scratch/empty/main.bas"

median() { sort -g | awk '{v[NR] = $1} END {if (NR) printf "%.1f", v[int((NR + 1) / 2)]; else printf "-"}'; }
ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f\n", (b - a) * 1000 }'; }

# Terminal runs have no display, whatever this script runs under.
terminal() { env -u DISPLAY -u WAYLAND_DISPLAY "$@"; }

first_output() {
    local i t0 t1 line
    for ((i = 0; i < runs; i++)); do
        t0=$EPOCHREALTIME
        {
            read -r line
            t1=$EPOCHREALTIME
            cat >/dev/null
        } < <(terminal env "$@" stdbuf -oL "$player" --no-splash "$scratch/hello" 2>/dev/null)
        ms "$t0" "$t1"
    done | median
}

whole_run() {
    local i t0 t1
    for ((i = 0; i < runs; i++)); do
        t0=$EPOCHREALTIME
        terminal env "$@" "$player" --no-splash "$scratch/empty" >/dev/null 2>&1
        t1=$EPOCHREALTIME
        ms "$t0" "$t1"
    done | median
}

# Launch to the first AA0000 pixel of a program on the screen; a run that never shows it counts
# as nothing.
first_pixel() {
    local i
    for ((i = 0; i < runs; i++)); do
        "$poll" AA0000 10000 "$@" 2>/dev/null || true
        sleep 0.2  # the window is gone before the next run looks at the screen
    done | median
}

printf 'player: %s, %s runs, medians in ms, load %s\n\n' "$player" "$runs" \
    "$(cut -d' ' -f1 /proc/loadavg)"
printf '| audio driver | first output | empty program, whole run |\n|---|---:|---:|\n'
printf '| (SDL picks) | %s | %s |\n' "$(first_output -u SDL_AUDIODRIVER)" \
    "$(whole_run -u SDL_AUDIODRIVER)"
printf '| dummy | %s | %s |\n' "$(first_output SDL_AUDIODRIVER=dummy)" \
    "$(whole_run SDL_AUDIODRIVER=dummy)"

[[ ${FIRST_PIXEL:-1} != 0 ]] || exit 0
[[ -x $poll ]] || { echo "build $poll first (target first_pixel)" >&2; exit 1; }
printf '\n| launch to the first pixel (display %s) | ms |\n|---|---:|\n' "$DISPLAY"
printf '| VeltoPlayer --no-splash | %s |\n' \
    "$(SDL_AUDIODRIVER=dummy first_pixel "$player" --no-splash "$here/first_pixel/velto")"
if command -v love >/dev/null; then
    printf '| LÖVE 11.4 | %s |\n' "$(first_pixel love "$here/first_pixel/love")"
fi
