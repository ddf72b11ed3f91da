"""Decodes an animated WebP or PNG with Pillow, a reader of its own.

    decode_animation.py IMAGE FOLDER

writes each frame as it is shown (the whole canvas) to FOLDER/frame-N.png,
and each frame's duration in milliseconds, one a line, to FOLDER/durations.
Exit status 1, with the reason on standard error, when the image cannot be read.
"""

import sys

from PIL import Image, ImageSequence


def main(image_path, folder):
    durations = []
    with Image.open(image_path) as image:
        if image.format not in ("WEBP", "PNG"):
            raise ValueError("not a WebP or PNG image but " + str(image.format))
        if image.format == "PNG" and "loop" not in image.info:
            raise ValueError("a PNG without animation control")
        for number, frame in enumerate(ImageSequence.Iterator(image)):
            frame.load()
            frame.convert("RGBA").save("%s/frame-%d.png" % (folder, number))
            durations.append(frame.info["duration"])
    with open(folder + "/durations", "w") as out:
        for duration in durations:
            out.write("%r\n" % duration)


if __name__ == "__main__":
    try:
        main(sys.argv[1], sys.argv[2])
    except Exception as failure:  # any reason the image cannot be read is the answer
        sys.stderr.write("%s: %s\n" % (sys.argv[1], failure))
        sys.exit(1)
