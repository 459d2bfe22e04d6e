#!/usr/bin/python3
"""Tags of the player tests through mutagen, independent of the plug-ins.

  player_tags.py write FILE PICTURE DATE
                                      the nine fields of a purchase (its date
                                      as given) and a front cover, as a store
                                      tags its files
  player_tags.py read FILE...         per file a line "== FILE", then
                                      "field=value" for each of the nine
                                      fields found and "cover=<bytes>" (the
                                      size of the first picture, 0 for none);
                                      "error=<text>" for a file mutagen
                                      cannot read

Fields by their names in the program: artist, album, name, date, genre,
track, disc, composer, albumartist.
"""

import sys

import mutagen
from mutagen.flac import FLAC, Picture
from mutagen.id3 import APIC, ID3, TALB, TCOM, TCON, TDRC, TIT2, TPE1, TPE2, TPOS, TRCK
from mutagen.mp4 import MP4, MP4Cover

VALUES = {
    "artist": "Mira Calder \u00e9",
    "album": "Harbor Lights",
    "name": "Movement \u00fcber",
    "genre": "Ambient",
    "track": "5",
    "disc": "2",
    "composer": "Ana Ortiz",
    "albumartist": "Various Artists",
}
ID3_FRAMES = {"artist": TPE1, "album": TALB, "name": TIT2, "date": TDRC, "genre": TCON, "track": TRCK,
              "disc": TPOS, "composer": TCOM, "albumartist": TPE2}
FLAC_KEYS = {"artist": "ARTIST", "album": "ALBUM", "name": "TITLE", "date": "DATE", "genre": "GENRE",
             "track": "TRACKNUMBER", "disc": "DISCNUMBER", "composer": "COMPOSER", "albumartist": "ALBUMARTIST"}
MP4_KEYS = {"artist": "\xa9ART", "album": "\xa9alb", "name": "\xa9nam", "date": "\xa9day", "genre": "\xa9gen",
            "composer": "\xa9wrt", "albumartist": "aART"}


def write(path, picture_path, date):
    values = dict(VALUES, date=date)
    picture = open(picture_path, "rb").read()
    audio = mutagen.File(path)
    if isinstance(audio, FLAC):
        for field, key in FLAC_KEYS.items():
            audio[key] = values[field]
        cover = Picture()
        cover.type = 3
        cover.mime = "image/png"
        cover.width, cover.height, cover.depth = 16, 12, 24
        cover.data = picture
        audio.add_picture(cover)
    elif isinstance(audio, MP4):
        for field, key in MP4_KEYS.items():
            audio[key] = [values[field]]
        audio["trkn"] = [(int(values["track"]), 0)]
        audio["disk"] = [(int(values["disc"]), 0)]
        audio["covr"] = [MP4Cover(picture, imageformat=MP4Cover.FORMAT_PNG)]
    else:
        if audio.tags is None:
            audio.add_tags()
        for field, frame in ID3_FRAMES.items():
            audio.tags.add(frame(encoding=3, text=values[field]))
        audio.tags.add(APIC(encoding=3, mime="image/png", type=3, desc="", data=picture))
    audio.save()


def read(path):
    audio = mutagen.File(path)
    found = {}
    cover = 0
    if isinstance(audio, FLAC):
        for field, key in FLAC_KEYS.items():
            if key in audio:
                found[field] = audio[key][0]
        if audio.pictures:
            cover = len(audio.pictures[0].data)
    elif isinstance(audio, MP4):
        for field, key in MP4_KEYS.items():
            if key in audio:
                found[field] = str(audio[key][0])
        for field, key in (("track", "trkn"), ("disc", "disk")):
            if key in audio:
                found[field] = str(audio[key][0][0])
        if "covr" in audio:
            cover = len(bytes(audio["covr"][0]))
    elif audio is not None and audio.tags is not None:
        for field, frame in ID3_FRAMES.items():
            if frame.__name__ in audio.tags:
                found[field] = str(audio.tags[frame.__name__].text[0]).split("/")[0]
        pictures = audio.tags.getall("APIC")
        if pictures:
            cover = len(pictures[0].data)
    print("== " + path)
    for field in ID3_FRAMES:
        if field in found:
            print("%s=%s" % (field, found[field]))
    print("cover=%d" % cover)


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "write":
        write(sys.argv[2], sys.argv[3], sys.argv[4])
    elif len(sys.argv) >= 3 and sys.argv[1] == "read":
        for path in sys.argv[2:]:
            try:
                read(path)
            except Exception as error:  # one unreadable file, the others still read
                print("== " + path)
                print("error=%s" % str(error).replace("\n", " "))
                print("cover=0")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
