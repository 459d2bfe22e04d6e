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


# File name (relative to OUTDIR) -> function drawing it.
ART = {}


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
