#!/usr/bin/env python3
"""Writes the project's own default art as PNG files.

    make-art.py OUTDIR

Every picture is drawn here from code (no binary art is kept in the source
tree). Each entry of ART maps a file name to a function returning
(width, height, rows), where rows is a list of rows of (r, g, b, a) tuples.
Add a picture by adding a function and an entry.
"""
import os
import struct
import sys
import zlib


def png_bytes(width, height, rows):
    """Encodes RGBA rows as an 8-bit truecolour-with-alpha PNG."""
    raw = bytearray()
    for row in rows:
        raw.append(0)  # filter type: none
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def solid(width, height, rgba):
    return width, height, [[rgba] * width for _ in range(height)]


def _coverage(inside, x, y, samples=4):
    """Share of a pixel's sample points for which inside(px, py) holds."""
    hits = 0
    for sy in range(samples):
        for sx in range(samples):
            if inside(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples):
                hits += 1
    return hits / (samples * samples)


def logo():
    """The program's logo: a rounded square shading from blue to teal, with a
    white arrow pointing down onto a bar (a download). The title-bar icon is
    read out of it at 16, 32, 64 and 128 pixels."""
    size = 128
    radius = 24.0
    inset = 4.0

    def in_square(px, py):
        lo, hi = inset + radius, size - inset - radius
        cx = min(max(px, lo), hi)
        cy = min(max(py, lo), hi)
        return (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2

    def in_arrow(px, py):
        # Shaft, head and the bar it points at.
        if 54 <= px <= 74 and 26 <= py <= 66:
            return True
        if 60 <= py <= 88 and abs(px - 64) <= (88 - py) * 1.15:
            return True
        return 34 <= px <= 94 and 94 <= py <= 102

    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            edge = _coverage(in_square, x, y)
            if edge == 0:
                row.append((0, 0, 0, 0))
                continue
            t = (x + y) / (2.0 * size)
            base = (int(30 + 10 * t), int(80 + 110 * t), int(200 - 40 * t))
            mark = _coverage(in_arrow, x, y)
            r, g, b = (int(c + (255 - c) * mark) for c in base)
            row.append((r, g, b, int(round(255 * edge))))
        rows.append(row)
    return size, size, rows


# File name (relative to OUTDIR) -> function drawing it.
ART = {
    "Logo.png": logo,
}


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: make-art.py OUTDIR\n")
        return 2
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    for name, draw in sorted(ART.items()):
        width, height, rows = draw()
        path = os.path.join(out, name)
        os.makedirs(os.path.dirname(path) or out, exist_ok=True)
        data = png_bytes(width, height, rows)
        # Rewrite only when the picture changed, so builds stay incremental.
        try:
            with open(path, "rb") as f:
                if f.read() == data:
                    continue
        except OSError:
            pass
        tmp = path + ".tmp"
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
