#!/usr/bin/env python3
"""Makes a small demo catalogue for the store simulator: short generated tone
tracks as FLAC, WAV and AIFF (with sox and flac), tagged as a store delivers
them (Vorbis comments with metaflac, ID3 with mutagen for WAV and AIFF), and
a state file with one customer and a few open orders. The purchases ask for
other formats too (a WAV bought as Apple Lossless, an AIFF as WAV), and every
track carries a UITS metadata fragment for the payload. The first order also
holds a surround album: a 5.1 FLAC bought as WAV and a 32-bit integer AIFF
bought as FLAC. Each album has a cover, a PNG made with ImageMagick (when it
is installed) that the simulator serves under /files/art/.

  gen-catalog.py --out DIR [--user demo --password demo] [--seconds 2]
                 [--orders 2] [--tracks 3] [--first-order 1001]
                 [--formats flac:flac,wav:alac,aif:wav] [--no-surround]
                 [--large-seconds S]

--formats lists the kinds of the album tracks as "file:bought" pairs (file:
flac, wav or aif; bought: flac, alac, aiff or wav), taken in turn from the
order's position on. --no-surround leaves the surround album out.
--large-seconds adds one long track (of the next kind in turn) at the end
of the last order, for transfers that take a while.

DIR receives tracks/*.flac|wav|aif, art/*.png and state.json for
store-sim.py --state.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys

try:
    from mutagen.aiff import AIFF
    from mutagen.id3 import ID3, TALB, TCON, TDRC, TIT2, TPE1, TPOS, TRCK
    from mutagen.wave import WAVE
except ImportError:
    # The Debian package installs mutagen for the system's interpreter.
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != "/usr/bin/python3" and \
            not os.environ.get("GEN_CATALOG_REEXEC"):
        os.environ["GEN_CATALOG_REEXEC"] = "1"
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    sys.exit("gen-catalog: mutagen is needed (Debian package python3-mutagen)")

# File extension, format on the server, and the format the customer bought.
FORMATS = [("flac", "flac", "flac"), ("wav", "wav", "alac"), ("aif", "aiff", "wav")]
SERVER_FORMATS = {"flac": "flac", "wav": "wav", "aif": "aiff"}
BOUGHT_FORMATS = ("flac", "alac", "aiff", "wav")


def parse_formats(text):
    """"flac:flac,wav:alac" -> [("flac", "flac", "flac"), ("wav", "wav", "alac")]."""
    formats = []
    for pair in text.split(","):
        ext, _, bought = pair.strip().partition(":")
        if ext not in SERVER_FORMATS or bought not in BOUGHT_FORMATS:
            raise argparse.ArgumentTypeError("not a file:bought pair: %r" % pair)
        formats.append((ext, SERVER_FORMATS[ext], bought))
    if not formats:
        raise argparse.ArgumentTypeError("no formats")
    return formats
ALBUMS = [
    ("Harbor Lights", "Mira Calder", "Ambient", "2021"),
    ("Northern Field Recordings", "The Low Tides", "Folk", "2019"),
    ("Quiet Machines", "Ostrava Unit", "Electronic", "2023"),
]
# The surround album of the first order: file extension, format on the
# server, the format bought, channels and bits.
SURROUND_ALBUM = ("Room Tones", "Ostrava Unit", "Electronic", "2022")
SURROUND_TRACKS = [("flac", "flac", "wav", 6, 16), ("aif", "aiff", "flac", 2, 32)]


def run(args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_track(folder, name, kind, seconds, frequency, channels=2, bits=16):
    """A tone a channel (sox gives every channel the next tone; a 5.1 WAV
    names its speakers, which flac keeps)."""
    wav = os.path.join(folder, name + ".wav")
    tones = []
    for c in range(channels):
        tones += ["sine", str(frequency * (c + 2) // 2)]
    run(["sox", "-n", "-r", "44100", "-c", str(channels), "-b", str(bits), wav, "synth", str(seconds)] + tones +
        ["gain", "-12"])
    if kind == "wav":
        return wav
    if kind == "flac":
        out = os.path.join(folder, name + ".flac")
        run(["flac", "-s", "-f", "-o", out, wav])
    else:
        out = os.path.join(folder, name + ".aif")
        run(["sox", wav, out])
    os.remove(wav)
    return out


def make_cover(folder, name, colour, label):
    """A 600 x 600 cover: a plain colour with the album's initials; None
    without ImageMagick."""
    tool = shutil.which("convert")
    if not tool:
        return None
    path = os.path.join(folder, name + ".png")
    try:
        run([tool, "-size", "600x600", "xc:" + colour, "-gravity", "center", "-pointsize", "160",
             "-fill", "white", "-annotate", "0", label, path])
    except (subprocess.CalledProcessError, OSError):
        try:
            run([tool, "-size", "600x600", "xc:" + colour, path])
        except (subprocess.CalledProcessError, OSError):
            return None
    return path


COVER_COLOURS = ["#2f5d8a", "#8a4b2f", "#3f7a3a", "#6b3f7a"]


def tag_track(path, kind, tags):
    if kind == "flac":
        # The fields it sets, not every comment: flac's channel mask stays.
        run(["metaflac"] + ["--remove-tag=%s" % k for k, _ in tags] + ["--set-tag=%s=%s" % (k, v) for k, v in tags] +
            [path])
        return
    audio = WAVE(path) if kind == "wav" else AIFF(path)
    if audio.tags is None:
        audio.add_tags()
    frames = {"TITLE": TIT2, "ARTIST": TPE1, "ALBUM": TALB, "GENRE": TCON, "DATE": TDRC, "TRACKNUMBER": TRCK,
              "DISCNUMBER": TPOS}
    for key, value in tags:
        audio.tags.add(frames[key](encoding=3, text=value))
    audio.save()


def uits_metadata(order_id, track_index, title):
    """The purchase record the store sends with a track; the downloader adds
    the media hash and signs it."""
    return ("<metadata><nonce>%08d</nonce><Distributor>Demo Store</Distributor>"
            "<Time>2024-01-01T12:00:00Z</Time><ProductID type=\"UPC\" completed=\"true\">%012d</ProductID>"
            "<AssetID type=\"ISRC\">XXDEM24%05d</AssetID><TID version=\"1\">T%d-%d</TID>"
            "<UID version=\"1\">demo</UID><Copyright value=\"allrightsreserved\">%s</Copyright></metadata>"
            % (order_id * 100 + track_index, order_id, order_id % 1000 * 10 + track_index, order_id, track_index,
               escape_xml(title)))


def escape_xml(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def main():
    parser = argparse.ArgumentParser(description="Demo catalogue for the store simulator")
    parser.add_argument("--out", required=True)
    parser.add_argument("--user", default="demo")
    parser.add_argument("--password", default="demo")
    parser.add_argument("--seconds", type=float, default=2.0)
    parser.add_argument("--orders", type=int, default=2)
    parser.add_argument("--tracks", type=int, default=3, help="tracks per album")
    parser.add_argument("--first-order", type=int, default=1001)
    parser.add_argument("--formats", type=parse_formats, default=FORMATS,
                        help="file:bought pairs taken in turn, e.g. flac:flac,wav:alac,aif:wav")
    parser.add_argument("--no-surround", action="store_true", help="leave out the first order's surround album")
    parser.add_argument("--large-seconds", type=float, default=0,
                        help="add a track this long at the end of the last order")
    args = parser.parse_args()

    for tool in ("sox", "flac", "metaflac"):
        if not shutil.which(tool):
            sys.exit("gen-catalog: %s is needed (Debian packages sox and flac)" % tool)

    tracks_dir = os.path.join(args.out, "tracks")
    art_dir = os.path.join(args.out, "art")
    os.makedirs(tracks_dir, exist_ok=True)
    os.makedirs(art_dir, exist_ok=True)
    orders = []
    def album(album_info, specs, prefix, order_id, first_index):
        title, artist, genre, year = album_info
        tracks = []
        for t, spec in enumerate(specs):
            ext, fmt, bought, channels, bits, frequency = spec[:6]
            length = spec[6] if len(spec) > 6 else args.seconds
            name = "%s%d" % (prefix, t + 1)
            path = make_track(tracks_dir, name, ext, length, frequency, channels, bits)
            song = "Movement %d" % (t + 1)
            tag_track(path, ext, [("TITLE", song), ("ARTIST", artist), ("ALBUM", title), ("GENRE", genre),
                                  ("DATE", year), ("TRACKNUMBER", str(t + 1)), ("DISCNUMBER", "1")])
            seconds = int(round(length))
            tracks.append({
                "file": os.path.relpath(path, args.out),
                "file_name": "%s.%s" % (song, ext),
                "format": fmt,
                "convert": bought,
                "duration": "%d:%02d" % (seconds // 60, seconds % 60),
                "track_number": t + 1,
                "disc_number": 1,
                "valbum_title": title,
                "vsong_title": song,
                "uits_metadata": uits_metadata(order_id, first_index + t, song),
            })
        record = {
            "artist_name": artist,
            "genre": genre,
            "year": year,
            "sampling_frequency": "44100",
            "tracks": tracks,
        }
        initials = "".join(word[0] for word in title.split()[:2])
        cover = make_cover(art_dir, "%s-cover" % prefix, COVER_COLOURS[len(orders) % len(COVER_COLOURS)], initials)
        if cover:
            record["artwork_file"] = os.path.relpath(cover, args.out)
        else:
            record["artwork"] = ""
        return record

    order_count = max(0, args.orders)
    for o in range(order_count):
        order_id = args.first_order + o
        specs = []
        for t in range(max(1, args.tracks)):
            ext, fmt, bought = args.formats[(o + t) % len(args.formats)]
            specs.append((ext, fmt, bought, 2, 16, 220 + 110 * t + 55 * o))
        if args.large_seconds > 0 and o == order_count - 1:
            ext, fmt, bought = args.formats[(o + len(specs)) % len(args.formats)]
            specs.append((ext, fmt, bought, 2, 16, 220 + 110 * len(specs) + 55 * o, args.large_seconds))
        albums = [album(ALBUMS[o % len(ALBUMS)], specs, "o%d-t" % (o + 1), order_id, 1)]
        if o == 0 and not args.no_surround:
            surround = [spec + (330,) for spec in SURROUND_TRACKS]
            albums.append(album(SURROUND_ALBUM, surround, "o1-s", order_id, len(specs) + 1))
        orders.append({
            "id": order_id,
            "customer": args.user,
            "open": True,
            "albums": albums,
        })
    state = {"customers": [{"username": args.user, "password": args.password}], "orders": orders}
    with open(os.path.join(args.out, "state.json"), "w", encoding="utf-8") as f:
        json.dump(state, f, indent=1)
    print(os.path.join(args.out, "state.json"))


if __name__ == "__main__":
    main()
