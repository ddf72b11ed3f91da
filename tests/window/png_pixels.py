#!/usr/bin/env python3
"""What the window tests read of a PNG the program wrote (8-bit RGB or RGBA,
not interlaced): its size, and how many of its 2 x 2 blocks, at even
coordinates, are not one colour.

usage: png_pixels.py FILE.png   prints "WIDTH HEIGHT MIXED_BLOCKS"
"""
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, "not 8-bit RGB(A)"
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + left) & 255
            elif kind == 2:
                row[i] = (row[i] + up) & 255
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                row[i] = (row[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(row))
        previous = row
    return width, height, channels, rows


def mixed_blocks(width, height, channels, rows):
    count = 0
    for y in range(0, height - 1, 2):
        top, bottom = rows[y], rows[y + 1]
        for x in range(0, width - 1, 2):
            a = x * channels
            b = a + channels
            first = top[a:b]
            if top[b:b + channels] != first or bottom[a:b] != first or bottom[b:b + channels] != first:
                count += 1
    return count


width, height, channels, rows = read_png(sys.argv[1])
print(width, height, mixed_blocks(width, height, channels, rows))
