#!/usr/bin/env bash
# Whole-frame cost: VeltoPlayer running bench/sprite_frame/velto (1,000 sprites of 32 x 32
# swaying over a scrolling tile map at 640 x 480) with --profile, once on each GPU back end
# (--gpu gl, --gpu vulkan), against LÖVE 11.4 running bench/sprite_frame/love (the same picture,
# 1,000 sprite draws one call each), one after the other on the same display. Without DISPLAY
# all run under Xvfb (Mesa's llvmpipe and lavapipe); LÖVE (Debian package love) is installed
# when it is missing.
#
#   bench/sprite_frame.sh [seconds]   (default 10; the build is taken from $VELTO_BUILD or build/)
#
# SCENE names another scene folder beside sprite_frame/ with a velto/ program (run with
# sprite_frame's assets) and a love/ side (given the same pictures and the build's 8 x 8 font):
# bench/text_frame.sh runs text_frame this way.
#
# For each run: frames per second, and the CPU milliseconds of the whole process per frame
# (interpreter, tick thread, engine and the software driver's rendering threads for VeltoPlayer;
# Lua and LÖVE's renderer for LÖVE), taken over the same window after a warm-up of WARMUP
# seconds.
# VeltoPlayer's --profile "Frame Average" is printed too: it is the host loop's turn, which
# holds presents to 60 a second under Xvfb, so at 60 fps it reads about 16.7 ms whatever the
# work; LÖVE runs without vsync, as fast as it can.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=${VELTO_BUILD:-$root/build}
measure=${1:-10}
warmup=${WARMUP:-3}
scene=${SCENE:-sprite_frame}

if [[ -z ${DISPLAY:-} ]]; then
    exec xvfb-run -n "${XVFB_NUMBER:-355}" -s "-screen 0 1280x1024x24" "$0" "$@"
fi
if ! command -v love >/dev/null; then
    echo "installing love" >&2
    sudo=()
    [[ $(id -u) == 0 ]] || sudo=(sudo)
    "${sudo[@]}" flock /tmp/velto-apt.lock apt-get install -y love >&2
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$here/$scene/love" "$scratch/love"
cp "$here/sprite_frame/velto/"*.png "$scratch/love/"
cp "$build/src/veltogfx/fonts/ega_8x8.ttf" "$scratch/love/" 2>/dev/null || true
mkdir "$scratch/velto"
cp "$here/sprite_frame/velto/"* "$scratch/velto/"
cp "$here/$scene/velto/"* "$scratch/velto/"

# CPU time (user + system) of a process in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
ticks_per_second=$(getconf CLK_TCK)


# VeltoPlayer on one back end: CPU over the window from /proc, frames from the profile reports'
# averages.
measure_velto() {
    local backend=$1
    SDL_AUDIODRIVER=dummy "$build/bin/veltoplayer" --no-splash --profile --gpu "$backend" \
        "$scratch/velto" 2>"$scratch/velto.err" >/dev/null &
    local pid=$!
    sleep "$warmup"
    local start start_wall end end_wall
    start=$(cpu_ticks "$pid")
    start_wall=$(date +%s.%N)
    sleep "$measure"
    end=$(cpu_ticks "$pid")
    end_wall=$(date +%s.%N)
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    # The reports of frames inside the window: those after the first one.
    local averages frame_ms
    averages=$(sed -n 's/^Frame Average: \([0-9.]*\)ms.*/\1/p' "$scratch/velto.err")
    if [[ -z $averages ]]; then
        echo "VeltoPlayer ($backend) printed no profile report:" >&2
        cat "$scratch/velto.err" >&2
        exit 1
    fi
    frame_ms=$(echo "$averages" | tail -n +2 | awk '{s += $1; n++} END {if (n) printf "%.2f", s / n}')
    [[ -n $frame_ms ]] || frame_ms=$(echo "$averages" | tail -1)
    awk -v a="$start" -v b="$end" -v w0="$start_wall" -v w1="$end_wall" -v hz="$ticks_per_second" \
        -v f="$frame_ms" -v backend="$backend" 'BEGIN {
            fps = 1000 / f; wall = w1 - w0; cpu = (b - a) / hz
            printf "velto %s frame_average_ms=%.2f fps=%.1f cpu_ms_per_frame=%.3f\n", backend, f, fps,
                cpu * 1000 / (wall * fps)
        }'
}

for backend in ${BACKENDS:-gl vulkan}; do
    measure_velto "$backend"
done

# LÖVE measures itself over the same window length.
WARMUP=$warmup MEASURE=$measure SDL_AUDIODRIVER=dummy love "$scratch/love" 2>/dev/null | grep '^love '
