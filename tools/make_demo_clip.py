#!/usr/bin/env python3
"""Writes the demo's movie: a few seconds of a sun rising over the sea, drawn here.

    make_demo_clip.py OUTPUT.avi
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import avi  # noqa: E402

WIDTH, HEIGHT, FRAMES = 160, 120, 30


def frame(t):
    sun_y = 20 + t * 2  # rows count from the bottom
    rows = []
    for y in range(HEIGHT):
        row = bytearray()
        for x in range(WIDTH):
            if y < 50:  # the sea
                blue, green, red = 150 + (x + y + t * 3) % 40, 80, 20
            elif (x - 80) ** 2 + (y - sun_y) ** 2 < 160:
                blue, green, red = 80, 220, 255
            else:  # the sky brightens
                blue, green, red = 120 + t * 3, 60 + t * 4, 40 + t * 6
            row += bytes([min(blue, 255), min(green, 255), min(red, 255)])
        rows.append(bytes(row))
    return b"".join(rows)


def main():
    with open(sys.argv[1], "wb") as f:
        f.write(avi.avi_bytes(WIDTH, HEIGHT, [frame(t) for t in range(FRAMES)], fps=10))


if __name__ == "__main__":
    main()
