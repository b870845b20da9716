#!/usr/bin/env python3
"""Makes an outline TrueType font from an 8 x 8 PSF1 console font: one square per lit pixel.

800 units per em, one pixel is 100 units, every glyph advances one em, ascent 700 and descent
-100, so that at 8 pixels a glyph rasterises to exactly the console font's bitmap.

usage: make_bitmap_font.py <console font .psf.gz> <family name> <output .ttf>
"""
import gzip
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

UNITS_PER_EM = 800
PIXEL = 100
ASCENT = 700
DESCENT = -100


def read_psf1(path):
    data = gzip.open(path).read()
    if data[:2] != b"\x36\x04":
        raise SystemExit(f"{path}: not a PSF1 console font")
    mode, height = data[2], data[3]
    if height != 8:
        raise SystemExit(f"{path}: glyphs are {height} rows high, not 8")
    count = 512 if mode & 1 else 256
    glyphs = [data[4 + i * 8 : 4 + (i + 1) * 8] for i in range(count)]
    mapping = {}
    if mode & 2:  # the Unicode table: per glyph, code points up to 0xFFFF
        at = 4 + count * 8
        for index in range(count):
            in_sequence = False
            while at + 1 < len(data):
                value = data[at] | data[at + 1] << 8
                at += 2
                if value == 0xFFFF:
                    break
                if value == 0xFFFE:
                    in_sequence = True
                elif not in_sequence:
                    mapping.setdefault(value, index)
    else:
        mapping = {i: i for i in range(count)}
    return glyphs, mapping


def outline(rows):
    pen = TTGlyphPen(None)
    for row, bits in enumerate(rows):
        top = ASCENT - row * PIXEL
        column = 0
        while column < 8:
            if not bits & (0x80 >> column):
                column += 1
                continue
            start = column
            while column < 8 and bits & (0x80 >> column):
                column += 1
            left, right = start * PIXEL, column * PIXEL
            pen.moveTo((left, top - PIXEL))
            pen.lineTo((left, top))
            pen.lineTo((right, top))
            pen.lineTo((right, top - PIXEL))
            pen.closePath()
    return pen.glyph()


def main():
    source, family, output = sys.argv[1:4]
    bitmaps, mapping = read_psf1(source)
    names = [".notdef"] + [f"g{i}" for i in range(len(bitmaps))]
    glyphs = {".notdef": TTGlyphPen(None).glyph()}
    for index, rows in enumerate(bitmaps):
        glyphs[f"g{index}"] = outline(rows)
    cmap = {code: f"g{index}" for code, index in mapping.items()}

    fb = FontBuilder(UNITS_PER_EM, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    # Every glyph advances one cell; its left side bearing is where its ink starts, so that a
    # renderer places a narrow glyph ("I", "l", "!") inside its cell rather than at the cell's
    # left edge (TrueType puts the origin at xMin - lsb).
    glyf = fb.font["glyf"]
    metrics = {}
    for name in names:
        glyph = glyf[name]
        glyph.recalcBounds(glyf)
        metrics[name] = (UNITS_PER_EM, glyph.xMin if glyph.numberOfContours > 0 else 0)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ASCENT, descent=DESCENT)
    fb.setupNameTable({"familyName": family, "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=ASCENT, sTypoDescender=DESCENT, usWinAscent=ASCENT,
                usWinDescent=-DESCENT)
    fb.setupPost()
    fb.save(output)


if __name__ == "__main__":
    main()
