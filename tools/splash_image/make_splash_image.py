#!/usr/bin/env python3
"""Draws the splash logo: a 640 x 480 RGBA PNG, transparent except for a round badge in the
middle (a dark blue disc, a light ring and a white V), so the splash's checkerboard shows
around it. Standard library only.

    python3 tools/splash_image/make_splash_image.py src/veltocore/start/splash/splash.png

The splash tests read these colours and places back from the window; change them together.
"""
import math
import struct
import sys
import zlib

WIDTH, HEIGHT = 640, 480
CENTRE = (320.0, 240.0)
RADIUS = 120.0        # outer edge of the ring
RING_INNER = 108.0    # inner edge of the ring, where the disc begins
FILL = (24, 72, 160)  # the disc
LIGHT = (235, 240, 250)  # the ring and the V
V_STROKES = (((262.0, 180.0), (320.0, 300.0)), ((378.0, 180.0), (320.0, 300.0)))
V_HALF_WIDTH = 14.0
SUBSAMPLES = 4  # per axis, for smooth edges


def segment_distance(p, a, b):
    ax, ay = a
    bx, by = b
    px, py = p
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def sample(x, y):
    """The colour and coverage (0 or 1) at one point."""
    r = math.hypot(x - CENTRE[0], y - CENTRE[1])
    if r > RADIUS:
        return None
    if r >= RING_INNER:
        return LIGHT
    if any(segment_distance((x, y), a, b) <= V_HALF_WIDTH for a, b in V_STROKES):
        return LIGHT
    return FILL


def pixel(px, py):
    # Away from every edge one sample decides; near them the pixel is averaged.
    cx, cy = px + 0.5, py + 0.5
    r = math.hypot(cx - CENTRE[0], cy - CENTRE[1])
    if r > RADIUS + 1.5:
        return (0, 0, 0, 0)
    step = 1.0 / SUBSAMPLES
    totals = [0, 0, 0]
    covered = 0
    for i in range(SUBSAMPLES):
        for j in range(SUBSAMPLES):
            colour = sample(px + (i + 0.5) * step, py + (j + 0.5) * step)
            if colour is None:
                continue
            covered += 1
            for k in range(3):
                totals[k] += colour[k]
    if covered == 0:
        return (0, 0, 0, 0)
    alpha = round(255 * covered / (SUBSAMPLES * SUBSAMPLES))
    return tuple(round(t / covered) for t in totals) + (alpha,)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(rows):
    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_splash_image.py <output.png>")
    rows = [[pixel(x, y) for x in range(WIDTH)] for y in range(HEIGHT)]
    with open(sys.argv[1], "wb") as out:
        out.write(png(rows))


if __name__ == "__main__":
    main()
