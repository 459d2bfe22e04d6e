#!/usr/bin/env python3
"""The ID3v2 tag of a DSF file as mutagen sees it, for the DSD plug-in tests.

dsd_tags.py read FILE
    prints one line per frame: "ID text" for text frames, "PRIV owner data"
    for private frames (the data as text), "APIC mime bytes" for pictures,
    or "none" when the file has no tag.
dsd_tags.py write FILE TITLE ARTIST [PICTURE]
    gives the file a version 2.4 tag with these frames (and the picture as
    the front cover) through mutagen's DSF support.
"""
import sys

from mutagen.dsf import DSF
from mutagen.id3 import APIC, ID3, TIT2, TPE1


def read(path):
    tags = DSF(path).tags
    if tags is None:
        print("none")
        return
    for key in sorted(tags.keys()):
        frame = tags[key]
        if frame.FrameID == "PRIV":
            print("PRIV %s %s" % (frame.owner, frame.data.decode("utf-8", "replace")))
        elif frame.FrameID == "APIC":
            print("APIC %s %d" % (frame.mime, len(frame.data)))
        elif hasattr(frame, "text"):
            print("%s %s" % (frame.FrameID, "; ".join(str(t) for t in frame.text)))


def write(path, title, artist, picture=None):
    audio = DSF(path)
    if audio.tags is None:
        audio.add_tags()
    audio.tags.add(TIT2(encoding=3, text=title))
    audio.tags.add(TPE1(encoding=3, text=artist))
    if picture:
        with open(picture, "rb") as f:
            audio.tags.add(APIC(encoding=3, mime="image/png", type=3, desc="", data=f.read()))
    audio.save(v2_version=4)


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "read":
        read(sys.argv[2])
    elif len(sys.argv) >= 5 and sys.argv[1] == "write":
        write(*sys.argv[2:6])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
