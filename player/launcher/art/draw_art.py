#!/usr/bin/env python3
"""Draws the launcher's artwork and the player's icon, our own, with the standard library only.

Usage: draw_art.py [<output folder>]   (default: this script's folder)

header.png  1024 x 340, RGBA: the launcher window's background. A night sky over a glowing
            horizon grid; the left part stays dark so the form reads on it, the emblem sits on
            the right where no widget covers it. The lowest rows fade out (alpha).
icon.png    1024 x 1024, RGBA: a rounded tile with the same emblem, transparent corners.

The emblem's tile is one flat colour (EMBLEM) and its triangle pure white, so tests can check
exact pixels of the picture where it shows.
"""
import math
import os
import struct
import sys
import zlib

EMBLEM = (236, 112, 48)       # the tile behind the play triangle
WHITE = (255, 255, 255)


def png(path, width, height, rows):
    """Writes RGBA rows (bytes of width*4) as a PNG, each row filtered with "Up"."""
    raw = bytearray()
    previous = bytes(width * 4)
    for row in rows:
        raw.append(2)
        raw.extend((row[i] - previous[i]) & 0xFF for i in range(len(row)))
        previous = row

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def coverage(distance):
    """Anti-aliased coverage of a shape from the signed distance of a pixel centre (inside < 0)."""
    return min(1.0, max(0.0, 0.5 - distance))


def rounded_box(px, py, cx, cy, half, radius):
    qx = abs(px - cx) - half + radius
    qy = abs(py - cy) - half + radius
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def triangle(px, py, cx, cy, size):
    """A play triangle pointing right, centred on (cx, cy)."""
    # Vertices: left top, left bottom, right middle.
    a = (cx - size * 0.42, cy - size * 0.5)
    b = (cx - size * 0.42, cy + size * 0.5)
    c = (cx + size * 0.58, cy)
    best = None
    for (x0, y0), (x1, y1) in ((a, b), (b, c), (c, a)):
        ex, ey = x1 - x0, y1 - y0
        # Signed distance to the edge's line, negative on the triangle's side.
        d = ((py - y0) * ex - (px - x0) * ey) / math.hypot(ex, ey)
        best = d if best is None else max(best, d)
    return best


def emblem(px, py, cx, cy, half, base):
    """The emblem over `base`: the flat tile with a soft shadow ring and the white triangle."""
    radius = half * 0.28
    tile = coverage(rounded_box(px, py, cx, cy, half, radius))
    colour = base
    if tile > 0:
        colour = mix(colour, EMBLEM, tile)
        tri = coverage(triangle(px, py, cx + half * 0.04, cy, half * 0.9))
        if tri > 0:
            colour = mix(colour, WHITE, tri)
    return colour


def star_field(width, height, seed):
    """Deterministic stars: (x, y, brightness)."""
    stars = []
    state = seed
    for _ in range(170):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        x = state % width
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        y = state % (height * 2 // 3)
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        stars.append((x, y, 90 + state % 150))
    return stars


def header(width=1024, height=340):
    top = (10, 12, 34)
    bottom = (46, 18, 66)
    horizon = int(height * 0.70)
    stars = {}
    for x, y, bright in star_field(width, height, 7):
        stars[(x, y)] = bright
    cx, cy, half = 872, 150, 78
    rows = []
    for y in range(height):
        row = bytearray()
        t = y / (height - 1)
        sky = mix(top, bottom, t)
        for x in range(width):
            colour = sky
            # Darker towards the left, where the form is.
            shade = 0.55 + 0.45 * min(1.0, x / 760.0)
            colour = tuple(round(c * shade) for c in colour)
            if (x, y) in stars and y < horizon:
                colour = mix(colour, (255, 244, 220), stars[(x, y)] / 255.0 * (0.4 + 0.6 * shade))
            if y >= horizon:
                # The grid: lines converging on the emblem's foot, rows closer near the bottom.
                depth = (y - horizon + 1) / (height - horizon)
                glow = (255, 92, 160)
                line = 0.0
                fx = (x - cx) / (depth * 6.0 + 0.5)
                if abs(fx - round(fx / 40.0) * 40.0) < 1.2:
                    line = 0.55
                if abs(math.sin(math.log(depth + 0.02) * 9.0)) < 0.06 + 0.1 * depth:
                    line = max(line, 0.45)
                colour = mix(colour, glow, line * shade * (0.3 + 0.7 * depth))
                edge = max(0.0, 1.0 - (y - horizon) / 6.0)
                colour = mix(colour, (255, 160, 110), 0.6 * edge * shade)
            # A soft halo behind the emblem.
            halo = math.hypot(x - cx, y - cy)
            if halo < 170:
                colour = mix(colour, (120, 60, 140), 0.5 * (1.0 - halo / 170.0) ** 2)
            colour = emblem(x + 0.5, y + 0.5, cx, cy, half, colour)
            # The lowest rows fade into the window's clear colour.
            alpha = 255 if y < height - 24 else round(255 - 110 * (y - (height - 24)) / 23.0)
            row.extend((colour[0], colour[1], colour[2], alpha))
        rows.append(bytes(row))
    return rows


def icon(size=1024):
    centre = size / 2
    half = size * 0.46
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            px, py = x + 0.5, y + 0.5
            outer = coverage(rounded_box(px, py, centre, centre, half, half * 0.36))
            if outer <= 0:
                row.extend((0, 0, 0, 0))
                continue
            t = py / size
            base = mix((30, 22, 70), (86, 26, 96), t)
            colour = emblem(px, py, centre, centre + size * 0.02, half * 0.62, base)
            row.extend((colour[0], colour[1], colour[2], round(255 * outer)))
        rows.append(bytes(row))
    return rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    png(os.path.join(out, "header.png"), 1024, 340, header())
    png(os.path.join(out, "icon.png"), 1024, 1024, icon())


if __name__ == "__main__":
    main()
