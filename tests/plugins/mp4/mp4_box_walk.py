#!/usr/bin/env python3
"""Walks the top-level boxes of an MP4 file and prints the byte range of the
first mdat's payload as "start-end" (after its 8- or 16-byte header), then
the four-character codes of the boxes inside moov/udta/meta, one line."""

import struct
import sys


def boxes(data, start, end):
    at = start
    while at + 8 <= end:
        size, code = struct.unpack(">I4s", data[at:at + 8])
        header = 8
        if size == 1:
            size = struct.unpack(">Q", data[at + 8:at + 16])[0]
            header = 16
        elif size == 0:
            size = end - at
        if size < header or at + size > end:
            return
        yield code.decode("latin-1"), at, header, size
        at += size


def main():
    data = open(sys.argv[1], "rb").read()
    media = "none"
    meta = []
    for code, at, header, size in boxes(data, 0, len(data)):
        if code == "mdat" and media == "none":
            media = "%d-%d" % (at + header, at + size)
        if code == "moov":
            for c1, a1, h1, s1 in boxes(data, at + header, at + size):
                if c1 != "udta":
                    continue
                for c2, a2, h2, s2 in boxes(data, a1 + h1, a1 + s1):
                    if c2 != "meta":
                        continue
                    # meta is a full box: 4 bytes of version and flags.
                    meta += [c3 for c3, _, _, _ in boxes(data, a2 + h2 + 4, a2 + s2)]
    print(media)
    print(" ".join(meta))


main()
