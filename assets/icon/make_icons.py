#!/usr/bin/env python3
"""Draws the program's pictures: the icons, a blue tile with a white Smith chart and a resonance
dip, and the demo slide's background, a pale field with the same motifs faint on its right.

Writes korvex_ico.png (256 px), korvex_ico_512.png (512 px) and demo_slide_bg.jpg (1024 x 576)
beside this script, with the standard library only. Run it again after changing a drawing.
"""
import heapq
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


def render_slide(width, height):
    """The slide's background as rows of (r, g, b): white on the left, where the title stands,
    turning pale blue to the right, a faint Smith chart and trace on the right and a blue base line."""
    px = 2.0 / height  # shape units: the height spans -1..1
    cx, cy, radius = 0.62 * width * px - width * px / 2, -0.05, 0.78
    step = 1.9 / 160
    curve = [(cx - 0.95 + i * step, 0.55 + 0.9 * (dip_curve((i / 160 - 0.5) * 1.24) + 0.05))
             for i in range(161)]
    left, right = (0xFF, 0xFF, 0xFF), (0xDC, 0xE8, 0xF8)
    rows = []
    for j in range(height):
        y = -1 + (j + 0.5) * px
        row = []
        for i in range(width):
            x = (i + 0.5) * px - width * px / 2
            t = clamp((i / width - 0.35) / 0.65) ** 1.5
            r, g, b = (left[k] + (right[k] - left[k]) * t for k in range(3))
            sx, sy = (x - cx) / radius, (y - cy) / radius
            d = radius * min(
                ring(sx, sy, 0, 0, 1.0, 0.012),
                segment(sx, sy, -1.0, 0, 1.0, 0, 0.008),
                ring(sx, sy, 0.5, 0, 0.5, 0.008),
                ring(sx, sy, 1 / 3, 0, 2 / 3, 0.006),
                max(ring(sx, sy, 1.0, -1.0, 1.0, 0.008), math.hypot(sx, sy) - 1.0),
                max(ring(sx, sy, 1.0, 1.0, 1.0, 0.008), math.hypot(sx, sy) - 1.0),
            )
            grid = coverage(d, px) * 0.35
            near = int((x - curve[0][0]) / step)
            dc = min((segment(x, y, *curve[k], *curve[k + 1], 0.012)
                      for k in range(max(near - 4, 0), min(near + 5, len(curve) - 1))), default=1.0)
            trace = coverage(dc, px) * 0.45
            base = coverage(0.985 - y, px)
            for cover, colour in ((grid, (0x90, 0xB4, 0xE6)), (trace, (0xFF, 0xC1, 0x07)),
                                  (base, (0x15, 0x65, 0xC0))):
                r, g, b = (c * (1 - cover) + v * cover for c, v in zip((r, g, b), colour))
            row.append((r, g, b))
        rows.append(row)
    return rows


ZIGZAG = sorted(range(64), key=lambda k: (k // 8 + k % 8, k // 8 if (k // 8 + k % 8) % 2 else k % 8))
LUMA_Q = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56,
          14, 17, 22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
          49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
CHROMA_Q = [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99, 99, 99,
            47, 66, 99, 99, 99, 99, 99, 99] + [99] * 32


def quant_table(base, quality):
    scale = 5000 / quality if quality < 50 else 200 - 2 * quality
    return [max(1, min(255, (q * scale + 50) // 100)) for q in base]


def dct_blocks(plane, width, height, table):
    """The plane cut into 8x8 blocks, each transformed, quantised and listed in zigzag order."""
    cos = [[(math.sqrt(0.5) if u == 0 else 1.0) / 2 * math.cos((2 * x + 1) * u * math.pi / 16) for x in range(8)]
           for u in range(8)]
    blocks = {}
    for by in range(0, height, 8):
        for bx in range(0, width, 8):
            rows = [[plane[by + y][bx + x] - 128 for x in range(8)] for y in range(8)]
            cols = [[sum(c * v for c, v in zip(cu, row)) for cu in cos] for row in rows]  # [y][u]
            out = [0] * 64
            for v in range(8):
                cv = cos[v]
                for u in range(8):
                    out[v * 8 + u] = sum(cv[y] * cols[y][u] for y in range(8))
            blocks[bx // 8, by // 8] = [int(round(out[k] / table[k])) for k in ZIGZAG]
    return blocks


def magnitude(value):
    size = abs(value).bit_length()
    return size, (value if value >= 0 else value + (1 << size) - 1)


def block_symbols(block, previous_dc):
    """(table, symbol, extra bits, their count) for one block: its DC difference, then its AC runs."""
    out = []
    size, bits = magnitude(block[0] - previous_dc)
    out.append(("dc", size, bits, size))
    run = 0
    last = max((k for k in range(1, 64) if block[k]), default=0)
    for k in range(1, last + 1):
        if block[k] == 0:
            run += 1
            continue
        while run > 15:
            out.append(("ac", 0xF0, 0, 0))
            run -= 16
        size, bits = magnitude(block[k])
        out.append(("ac", (run << 4) | size, bits, size))
        run = 0
    if last < 63:
        out.append(("ac", 0x00, 0, 0))
    return out


def huffman_table(counts):
    """A JPEG Huffman table for the symbol counts: (bits per length 1..16, symbols in code order)."""
    # None stands for the reserved all-ones code; the index keeps ties from comparing symbols.
    heap = [(n, k, [s]) for k, (s, n) in enumerate(counts.items())] + [(0, len(counts), [None])]
    depth = {s: 0 for s in counts}
    depth[None] = 0
    heapq.heapify(heap)
    while len(heap) > 1:
        n1, k1, s1 = heapq.heappop(heap)
        n2, _, s2 = heapq.heappop(heap)
        for s in s1 + s2:
            depth[s] += 1
        heapq.heappush(heap, (n1 + n2, k1, s1 + s2))
    bits = [0] * 64
    for d in depth.values():
        bits[max(d, 1)] += 1
    for i in range(63, 16, -1):  # lengths over 16 folded in as the standard's annex does it
        while bits[i] > 0:
            j = i - 2
            while bits[j] == 0:
                j -= 1
            bits[i] -= 2
            bits[i - 1] += 1
            bits[j + 1] += 2
            bits[j] -= 1
    i = 16
    while bits[i] == 0:
        i -= 1
    bits[i] -= 1  # drop the reserved code
    order = sorted(counts, key=lambda s: (-counts[s], s))
    return bits[1:17], order


def huffman_codes(bits, order):
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(bits[length - 1]):
            codes[order[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


def write_jpeg(path, width, height, pixels, quality=90):
    """A baseline JPEG, chroma at half resolution both ways; width and height multiples of 16."""
    ys, cbs, crs = [], [], []
    for row in pixels:
        ys.append([0.299 * r + 0.587 * g + 0.114 * b for r, g, b in row])
        cbs.append([128 - 0.168736 * r - 0.331264 * g + 0.5 * b for r, g, b in row])
        crs.append([128 + 0.5 * r - 0.418688 * g - 0.081312 * b for r, g, b in row])
    def half(p):
        return [[(p[2 * y][2 * x] + p[2 * y][2 * x + 1] + p[2 * y + 1][2 * x] + p[2 * y + 1][2 * x + 1]) / 4
                 for x in range(width // 2)] for y in range(height // 2)]

    cb, cr = half(cbs), half(crs)
    lq, cq = quant_table(LUMA_Q, quality), quant_table(CHROMA_Q, quality)
    yb, cbb, crb = (dct_blocks(ys, width, height, lq), dct_blocks(cb, width // 2, height // 2, cq),
                    dct_blocks(cr, width // 2, height // 2, cq))
    units = []  # (luma or chroma, symbols) in the scan's order
    dc = [0, 0, 0]
    for my in range(height // 16):
        for mx in range(width // 16):
            for component, block in ((0, yb[2 * mx, 2 * my]), (0, yb[2 * mx + 1, 2 * my]),
                                     (0, yb[2 * mx, 2 * my + 1]), (0, yb[2 * mx + 1, 2 * my + 1]),
                                     (1, cbb[mx, my]), (2, crb[mx, my])):
                units.append((min(component, 1), block_symbols(block, dc[component])))
                dc[component] = block[0]
    counts = {(c, t): {} for c in (0, 1) for t in ("dc", "ac")}
    for c, symbols in units:
        for t, s, _, _ in symbols:
            counts[c, t][s] = counts[c, t].get(s, 0) + 1
    tables = {key: huffman_table(n) for key, n in counts.items()}
    codes = {key: huffman_codes(*table) for key, table in tables.items()}

    out = bytearray()
    acc, nbits = 0, 0

    def put(value, count):
        nonlocal acc, nbits
        acc = (acc << count) | value
        nbits += count
        while nbits >= 8:
            nbits -= 8
            byte = (acc >> nbits) & 0xFF
            out.append(byte)
            if byte == 0xFF:
                out.append(0)
        acc &= (1 << nbits) - 1

    for c, symbols in units:
        for t, s, extra, size in symbols:
            code, length = codes[c, t][s]
            put(code, length)
            if size:
                put(extra, size)
    if nbits:
        put((1 << (8 - nbits)) - 1, 8 - nbits)

    def segment_(marker, body):
        return struct.pack(">BBH", 0xFF, marker, len(body) + 2) + body

    head = b"\xff\xd8" + segment_(0xE0, b"JFIF\0\x01\x01\0\0\x01\0\x01\0\0")
    head += segment_(0xDB, bytes([0]) + bytes(lq[k] for k in ZIGZAG) + bytes([1]) + bytes(cq[k] for k in ZIGZAG))
    head += segment_(0xC0, struct.pack(">BHHB", 8, height, width, 3) + bytes([1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1]))
    for (c, t), (bits, order) in tables.items():
        head += segment_(0xC4, bytes([(0 if t == "dc" else 0x10) | c]) + bytes(bits) + bytes(order))
    head += segment_(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    with open(path, "wb") as f:
        f.write(head + bytes(out) + b"\xff\xd9")


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, size in (("korvex_ico.png", 256), ("korvex_ico_512.png", 512)):
        write_png(os.path.join(here, name), size, render(size))
    write_jpeg(os.path.join(here, "demo_slide_bg.jpg"), 1024, 576, render_slide(1024, 576))
