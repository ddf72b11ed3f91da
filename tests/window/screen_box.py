#!/usr/bin/env python3
"""Prints the box "LEFT TOP RIGHT BOTTOM" of the program's window content on
the X screen's top left WIDTH x HEIGHT: the rows with a long run of the
cube's black background, once white (the cube) shows among them; fails
otherwise. The content's last row is BOTTOM, and it is 320 wide.

usage: screen_box.py X_DISPLAY WIDTH HEIGHT
"""
import sys

from PIL import ImageGrab


def main():
    display, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    shot = ImageGrab.grab(bbox=(0, 0, width, height), xdisplay=display).convert("RGB")
    pixels = shot.load()
    box = None
    white = False
    for y in range(height):
        black = [x for x in range(width) if pixels[x, y] == (0, 0, 0)]
        # A row of the background, not of the pointer's few black pixels.
        if len(black) < 100:
            continue
        left, right = black[0], black[-1]
        white = white or any(pixels[x, y] == (255, 255, 255) for x in range(left, right + 1))
        box = (left, y, right, y) if box is None else (min(box[0], left), box[1], max(box[2], right), y)
    if box is None or not white:
        return 1
    print(*box)
    return 0


if __name__ == "__main__":
    sys.exit(main())
