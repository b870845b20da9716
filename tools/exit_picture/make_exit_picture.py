#!/usr/bin/env python3
"""Draws the exit confirmation's picture: a 256 x 256 RGBA PNG of an open door with light
falling out of it, on a transparent background. Standard library only.

    python3 tools/exit_picture/make_exit_picture.py src/veltogfx/engine/text_renderer/exit_picture.png
"""
import math
import struct
import sys
import zlib

SIZE = 256


def blend(dst, src):
    """src over dst, both (r, g, b, a) with 0..255 channels."""
    sa = src[3] / 255.0
    da = dst[3] / 255.0
    out_a = sa + da * (1 - sa)
    if out_a <= 0:
        return (0, 0, 0, 0)
    channels = [
        (src[i] * sa + dst[i] * da * (1 - sa)) / out_a for i in range(3)
    ]
    return tuple(int(round(c)) for c in channels) + (int(round(out_a * 255)),)


def coverage(inside, x, y, samples=4):
    """The share of a pixel's sub-samples for which inside(px, py) holds."""
    hits = 0
    for sy in range(samples):
        for sx in range(samples):
            if inside(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples):
                hits += 1
    return hits / (samples * samples)


def draw(pixels, inside, colour):
    for y in range(SIZE):
        for x in range(SIZE):
            c = coverage(inside, x, y)
            if c > 0:
                r, g, b, a = colour(x, y) if callable(colour) else colour
                pixels[y][x] = blend(pixels[y][x], (r, g, b, int(a * c)))


def main(path):
    pixels = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]
    # A round backdrop, dark blue fading toward the edge.
    centre = SIZE / 2
    draw(pixels, lambda x, y: math.hypot(x - centre, y - centre) < 120,
         lambda x, y: (30, 40, 90, int(255 - 80 * math.hypot(x - centre, y - centre) / 120)))
    # Light spilling from the doorway onto the floor: a trapezoid widening downward.
    def light(x, y):
        if y < 200 or y > 236:
            return False
        t = (y - 200) / 36
        return 104 - 30 * t < x < 160 + 40 * t
    draw(pixels, light, (255, 220, 120, 150))
    # The door frame and the bright opening.
    draw(pixels, lambda x, y: 92 <= x < 172 and 48 <= y < 204, (120, 80, 50, 255))
    draw(pixels, lambda x, y: 102 <= x < 162 and 58 <= y < 200, (255, 230, 150, 255))
    # The door, swung open: a parallelogram hinged on the left edge of the opening.
    def door(x, y):
        if not 102 <= x < 134:
            return False
        t = (x - 102) / 32
        return 58 + 14 * t <= y < 200 - 6 * t
    draw(pixels, door, (150, 100, 60, 255))
    draw(pixels, lambda x, y: math.hypot(x - 128, y - 132) < 3.5, (240, 200, 80, 255))
    # An arrow pointing out through the doorway.
    def arrow(x, y):
        if 140 <= x < 176 and 124 <= y < 140:
            return True
        return 176 <= x < 200 and abs(y - 132) < (200 - x) * 0.75
    draw(pixels, arrow, (90, 200, 110, 255))

    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in pixels)
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    png = (b"\x89PNG\r\n\x1a\n"
           + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(raw, 9))
           + chunk(b"IEND", b""))
    with open(path, "wb") as out:
        out.write(png)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_exit_picture.py OUTPUT.png")
    main(sys.argv[1])
