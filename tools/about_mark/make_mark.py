#!/usr/bin/env python3
"""Draws the about box's logo, assets/about/mark.png: a 42 x 42 RGBA drum seen from slightly
above, its shell in the four oscillator colours, its head crossed by two sticks.

Run from anywhere: python3 tools/about_mark/make_mark.py. Pure standard library (zlib, struct);
each pixel is the average of 8 x 8 samples, in straight alpha.
"""

import math
import os
import struct
import zlib

SIZE = 42
SAMPLES = 8

HEAD = (0xEE, 0xEE, 0xEE)
RIM = (0x22, 0x22, 0x22)
STICK = (0xF6, 0xDD, 0x36)
BANDS = [(0xFF, 0x46, 0x5F), (0x3C, 0xB1, 0xFF), (0x3C, 0xFF, 0x6D), (0xE5, 0xFF, 0x3C)]

CX = 21.0
TOP = 17.0  # centre of the head's ellipse
BOTTOM = 33.0  # centre of the shell's lower edge
RX = 15.5
RY = 5.5


def in_ellipse(x, y, cy, rx=RX, ry=RY):
    return ((x - CX) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def near_segment(x, y, ax, ay, bx, by, half_width):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    px, py = ax + t * dx, ay + t * dy
    return math.hypot(x - px, y - py) <= half_width


def sample(x, y):
    """The colour at a point, or None where the mark is transparent. Later layers win."""
    colour = None
    # Shell: between the two ellipses' centres and under the lower ellipse, in four bands.
    if (abs(x - CX) <= RX and TOP <= y <= BOTTOM) or in_ellipse(x, y, BOTTOM):
        band = min(3, max(0, int((x - (CX - RX)) / (2 * RX / 4))))
        colour = BANDS[band]
        # Lugs: a darker stripe across the shell's middle.
        if abs(y - (TOP + BOTTOM) / 2 - 2.0) <= 0.9:
            colour = RIM
    # Head with a dark rim.
    if in_ellipse(x, y, TOP, RX + 0.2, RY + 0.2):
        colour = RIM
    if in_ellipse(x, y, TOP, RX - 1.4, RY - 1.2):
        colour = HEAD
    # The beater spot.
    if in_ellipse(x, y, TOP, 3.2, 1.2):
        colour = RIM
    # Two sticks crossing above the head, their tips on it.
    for (ax, ay, bx, by) in ((4.5, 2.0, 19.0, 16.0), (37.5, 2.0, 23.0, 16.0)):
        if near_segment(x, y, ax, ay, bx, by, 1.25):
            colour = STICK
        if math.hypot(x - bx, y - by) <= 1.8:
            colour = STICK
    return colour


def pixel(px, py):
    r = g = b = a = 0.0
    n = SAMPLES * SAMPLES
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            c = sample(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
            if c is not None:
                r += c[0]
                g += c[1]
                b += c[2]
                a += 1.0
    if a == 0.0:
        return (0, 0, 0, 0)
    # Straight alpha: the covered samples' average colour, the coverage as opacity.
    return (round(r / a), round(g / a), round(b / a), round(255 * a / n))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    rows = b""
    for y in range(SIZE):
        rows += b"\x00" + bytes(v for x in range(SIZE) for v in pixel(x, y))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "about",
                       "mark.png")
    with open(os.path.normpath(out), "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
