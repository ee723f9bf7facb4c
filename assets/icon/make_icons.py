#!/usr/bin/env python3
"""Draws the program's icons: a blue tile with a white Smith chart and a resonance dip.

Writes korvex_ico.png (256 px) and korvex_ico_512.png (512 px) beside this script, with the
standard library only. Run it again after changing the drawing.
"""
import math
import os
import struct
import zlib


def clamp(x, lo=0.0, hi=1.0):
    return lo if x < lo else hi if x > hi else x


def coverage(distance, px):
    """Anti-aliased coverage of a shape edge at a signed distance (negative inside), in pixels."""
    return clamp(0.5 - distance / px)


def rounded_box(x, y, half, radius):
    qx, qy = abs(x) - half + radius, abs(y) - half + radius
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def ring(x, y, cx, cy, r, width):
    return abs(math.hypot(x - cx, y - cy) - r) - width / 2


def segment(x, y, ax, ay, bx, by, width):
    px, py, dx, dy = x - ax, y - ay, bx - ax, by - ay
    t = clamp((px * dx + py * dy) / (dx * dx + dy * dy))
    return math.hypot(px - t * dx, py - t * dy) - width / 2


def dip_curve(x):
    """A return-loss trace with a resonance: flat near the top, a sharp dip in the middle."""
    return -0.05 + 0.42 * math.exp(-((x - 0.05) / 0.11) ** 2)


def render(size):
    px = 2.0 / size  # one pixel in shape units; the tile spans -1..1
    top, bottom = (0x0D, 0x47, 0xA1), (0x42, 0xA5, 0xF5)
    rows = []
    curve = [(-0.62 + i * 1.24 / 120, dip_curve(-0.62 + i * 1.24 / 120)) for i in range(121)]
    for j in range(size):
        y = -1 + (j + 0.5) * px
        row = bytearray([0])
        for i in range(size):
            x = -1 + (i + 0.5) * px
            tile = coverage(rounded_box(x, y, 0.94, 0.26), px)
            if tile <= 0:
                row += b"\0\0\0\0"
                continue
            t = clamp((x + y + 2) / 4)
            r, g, b = (top[k] + (bottom[k] - top[k]) * t for k in range(3))
            # The Smith chart: outer circle, real axis, the unit-resistance circle and a reactance arc.
            d = min(
                ring(x, y, 0, 0, 0.66, 0.07),
                segment(x, y, -0.66, 0, 0.66, 0, 0.045),
                ring(x, y, 0.33, 0, 0.33, 0.045),
                max(ring(x, y, 0.66, -0.66, 0.66, 0.045), math.hypot(x, y) - 0.66),
            )
            white = coverage(d, px) * 0.85
            # The amber resonance trace over it.
            dc = min((segment(x, y, ax, ay, bx, by, 0.06) for (ax, ay), (bx, by) in zip(curve, curve[1:])
                      if abs(x - ax) < 0.1), default=1.0)
            amber = coverage(dc, px)
            r, g, b = (c * (1 - white) + 255 * white for c in (r, g, b))
            r, g, b = (c * (1 - amber) + a * amber for c, a in zip((r, g, b), (0xFF, 0xC1, 0x07)))
            row += bytes([int(r + 0.5), int(g + 0.5), int(b + 0.5), int(255 * tile + 0.5)])
        rows.append(bytes(row))
    return b"".join(rows)


def write_png(path, size, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels, 9))
                + chunk(b"IEND", b""))


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, size in (("korvex_ico.png", 256), ("korvex_ico_512.png", 512)):
        write_png(os.path.join(here, name), size, render(size))
