#!/usr/bin/env python3
"""Makes the tile_scroll example's pictures and map, and the picture its first frame must show.

The reference is composed here from the same definitions, independently of the player: the
background colour, the map scrolled by (SCROLL_X, SCROLL_Y) and the ships on top, at the
example's 320 x 200 screen. Run it from the repository root after changing any of them.
"""
import json
import struct
import zlib

TILE = 16
MAP_W, MAP_H = 30, 13
SCROLL_X, SCROLL_Y = 37, 6
BACKGROUND = (0, 0, 170, 255)  # CLS 1
SCREEN_W, SCREEN_H = 320, 200
# Ships: (x, y, layer); on the map's layer 1 a ship scrolls with the map, on layer 2 it stays.
SHIPS = [(40, 20, 1), (120, 100, 1), (250, 150, 1), (290, 170, 2)]


def tile_pixel(tile, x, y):
    if tile == 1:  # grass, lighter on top
        return (90, 200, 90, 255) if y < 4 else (60, 160, 60, 255)
    if tile == 2:  # water, lighter on the left
        return (80, 120, 230, 255) if x < 4 else (40, 80, 200, 255)
    if tile == 3:  # sand with a pebble
        return (120, 100, 40, 255) if 4 <= x <= 5 and 4 <= y <= 5 else (220, 200, 120, 255)
    # rock, darker at the bottom right
    return (80, 80, 80, 255) if x >= 8 and y >= 8 else (120, 120, 120, 255)


def map_tile(column, row):
    """Tile ids 1 to 4, with a few empty cells (0) that show the background."""
    if (column * 7 + row * 3) % 11 == 0:
        return 0
    return 1 + (column // 2 + row + (column * row) % 3) % 4


def ship_pixel(x, y):
    """A 16 x 16 arrow pointing up: transparent outside, a red cockpit inside."""
    if abs(x - 7.5) > (y + 1) / 2:
        return (0, 0, 0, 0)
    if 6 <= x <= 9 and 6 <= y <= 9:
        return (255, 60, 60, 255)
    return (230, 230, 230, 255)


def write_png(path, width, height, pixel):
    rows = b"".join(
        b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        out.write(chunk(b"IEND", b""))


def screen_pixel(x, y):
    colour = BACKGROUND
    mx, my = x + SCROLL_X, y + SCROLL_Y
    if mx < MAP_W * TILE and my < MAP_H * TILE:
        tile = map_tile(mx // TILE, my // TILE)
        if tile:
            colour = tile_pixel(tile, mx % TILE, my % TILE)
    for layer in (1, 2):
        for sx, sy, ship_layer in SHIPS:
            if ship_layer != layer:
                continue
            if layer == 1:
                sx, sy = sx - SCROLL_X, sy - SCROLL_Y
            if sx <= x < sx + 16 and sy <= y < sy + 16:
                dot = ship_pixel(x - sx, y - sy)
                if dot[3]:
                    colour = dot
    return colour


def main():
    game = "examples/tile_scroll/"
    write_png(game + "tiles.png", 4 * TILE, TILE,
              lambda x, y: tile_pixel(1 + x // TILE, x % TILE, y))
    write_png(game + "ship.png", 16, 16, ship_pixel)
    cells = [map_tile(c, r) for r in range(MAP_H) for c in range(MAP_W)]
    with open(game + "map.json", "w") as out:
        json.dump({"width": MAP_W, "height": MAP_H, "tilewidth": TILE, "tileheight": TILE,
                   "tileset": "tiles.png", "layers": [{"data": cells}]}, out)
        out.write("\n")
    write_png("tests/player/data/window/tile_scroll.png", SCREEN_W, SCREEN_H, screen_pixel)


if __name__ == "__main__":
    main()
