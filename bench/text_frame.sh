#!/usr/bin/env bash
# Text at the cost of sprites: the sprite frame of bench/sprite_frame.sh with 40 lines of 30
# characters printed over it every frame (bench/text_frame/velto: GPRINT on a layer of its own,
# cleared each frame; bench/text_frame/love: love.graphics.print in the same 8 x 8 font), measured
# the same way, on the same display, against LÖVE.
#
#   bench/text_frame.sh [seconds]   (default 10; BACKENDS, WARMUP and VELTO_BUILD as there)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SCENE=text_frame exec "$here/sprite_frame.sh" "$@"
