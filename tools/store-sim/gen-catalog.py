#!/usr/bin/env python3
"""Makes a small demo catalogue for the store simulator: short generated tone
tracks as FLAC, WAV and AIFF (with sox and flac) and a state file with one
customer and a few open orders.

  gen-catalog.py --out DIR [--user demo --password demo] [--seconds 2]
                 [--orders 2] [--first-order 1001]

DIR receives tracks/*.flac|wav|aif and state.json for store-sim.py --state.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys

FORMATS = [("flac", "flac"), ("wav", "wav"), ("aif", "aiff")]
ALBUMS = [
    ("Harbor Lights", "Mira Calder", "Ambient", "2021"),
    ("Northern Field Recordings", "The Low Tides", "Folk", "2019"),
    ("Quiet Machines", "Ostrava Unit", "Electronic", "2023"),
]


def run(args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_track(folder, name, kind, seconds, frequency):
    wav = os.path.join(folder, name + ".wav")
    run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", str(seconds), "sine", str(frequency),
         "gain", "-12"])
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


def main():
    parser = argparse.ArgumentParser(description="Demo catalogue for the store simulator")
    parser.add_argument("--out", required=True)
    parser.add_argument("--user", default="demo")
    parser.add_argument("--password", default="demo")
    parser.add_argument("--seconds", type=float, default=2.0)
    parser.add_argument("--orders", type=int, default=2)
    parser.add_argument("--tracks", type=int, default=3, help="tracks per album")
    parser.add_argument("--first-order", type=int, default=1001)
    args = parser.parse_args()

    for tool in ("sox", "flac"):
        if not shutil.which(tool):
            sys.exit("gen-catalog: %s is needed (Debian packages sox and flac)" % tool)

    tracks_dir = os.path.join(args.out, "tracks")
    os.makedirs(tracks_dir, exist_ok=True)
    orders = []
    for o in range(max(0, args.orders)):
        title, artist, genre, year = ALBUMS[o % len(ALBUMS)]
        tracks = []
        for t in range(max(1, args.tracks)):
            ext, fmt = FORMATS[(o + t) % len(FORMATS)]
            name = "o%d-t%d" % (o + 1, t + 1)
            path = make_track(tracks_dir, name, ext, args.seconds, 220 + 110 * t + 55 * o)
            seconds = int(round(args.seconds))
            tracks.append({
                "file": os.path.relpath(path, args.out),
                "file_name": "%02d Movement %d" % (t + 1, t + 1),
                "format": fmt,
                "convert": fmt,
                "duration": "%d:%02d" % (seconds // 60, seconds % 60),
                "track_number": t + 1,
                "disc_number": 1,
                "valbum_title": title,
                "vsong_title": "Movement %d" % (t + 1),
                "uits_metadata": "",
            })
        orders.append({
            "id": args.first_order + o,
            "customer": args.user,
            "open": True,
            "albums": [{
                "artist_name": artist,
                "genre": genre,
                "year": year,
                "artwork": "",
                "sampling_frequency": "44100",
                "tracks": tracks,
            }],
        })
    state = {"customers": [{"username": args.user, "password": args.password}], "orders": orders}
    with open(os.path.join(args.out, "state.json"), "w", encoding="utf-8") as f:
        json.dump(state, f, indent=1)
    print(os.path.join(args.out, "state.json"))


if __name__ == "__main__":
    main()
