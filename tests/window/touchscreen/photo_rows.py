#!/usr/bin/env python3
"""A photo library whose grid tells how far it scrolled: every photo of a row
of the grid is of that row's own colour, the rows newest first, so that the
colour seen at a point of the screen names the row there.

    photo_rows.py write FOLDER     writes the photos, ROWS rows of the grid
    photo_rows.py seen FILE X Y    prints the rows that a recording (animated
                                   PNG or WebP) showed at point X, Y, in the
                                   order they showed, each once in a run of
                                   frames; "-" where the colour was no row's
"""
import itertools
import os
import struct
import sys
import zlib

COLUMNS = 4
# Each colour far from the others, and from the cube's white and the black
# around it.
LEVELS = (0, 128, 255)
COLOURS = [c for c in itertools.product(LEVELS, repeat=3) if c not in ((0, 0, 0), (255, 255, 255), (128, 128, 128))]
ROWS = len(COLOURS)
NEAR = 40


def png(colour, width=64, height=48):
    rows = b"".join(b"\x00" + bytes(colour) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def write(folder):
    newest = 1_700_000_000
    for row, colour in enumerate(COLOURS):
        for column in range(COLUMNS):
            path = os.path.join(folder, f"row{row:02d}-{column}.png")
            with open(path, "wb") as f:
                f.write(png(colour))
            # The grid shows the newest first, row by row.
            age = row * COLUMNS + column
            os.utime(path, (newest - age, newest - age))


def row_of(pixel):
    for row, colour in enumerate(COLOURS):
        if all(abs(p - c) <= NEAR for p, c in zip(pixel, colour)):
            return str(row)
    return "-"


def seen(path, x, y):
    from PIL import Image, ImageSequence
    with Image.open(path) as recording:
        rows = [row_of(frame.convert("RGB").getpixel((x, y))) for frame in ImageSequence.Iterator(recording)]
    print(*(row for row, _ in itertools.groupby(rows)))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "write":
        write(sys.argv[2])
    elif len(sys.argv) == 5 and sys.argv[1] == "seen":
        seen(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
