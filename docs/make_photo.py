"""Draws the photo that the README's animation picks: a sunset over the sea,
in a few flat colours, so that the recording stays small.

    /usr/bin/python3 docs/make_photo.py docs/photos/sunset.png

(Pillow, from Debian's python3-pil.)
"""

import sys

from PIL import Image, ImageDraw

WIDTH, HEIGHT = 512, 384


def main(path):
    image = Image.new("RGB", (WIDTH, HEIGHT))
    draw = ImageDraw.Draw(image)
    sky = [(255, 94, 77), (255, 140, 66), (255, 186, 73), (255, 221, 120)]
    band = HEIGHT * 0.6 / len(sky)
    for i, colour in enumerate(sky):
        draw.rectangle([0, i * band, WIDTH, (i + 1) * band], fill=colour)
    horizon = int(HEIGHT * 0.6)
    draw.ellipse([WIDTH * 0.5, horizon - 110, WIDTH * 0.5 + 150, horizon + 40], fill=(255, 244, 196))
    draw.polygon([(0, horizon), (90, horizon - 90), (170, horizon - 40), (250, horizon - 120), (360, horizon)],
                 fill=(92, 44, 92))
    sea = [(38, 70, 140), (30, 58, 120), (24, 46, 100), (18, 34, 80)]
    depth = (HEIGHT - horizon) / len(sea)
    for i, colour in enumerate(sea):
        draw.rectangle([0, horizon + i * depth, WIDTH, horizon + (i + 1) * depth], fill=colour)
    for i in range(5):
        y = horizon + 14 + i * 22
        draw.rectangle([WIDTH * 0.5 + 20 + i * 6, y, WIDTH * 0.5 + 130 - i * 6, y + 5], fill=(255, 214, 140))
    image.save(path, optimize=True)


if __name__ == "__main__":
    main(sys.argv[1])
