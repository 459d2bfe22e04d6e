#!/usr/bin/env python3
"""Seeds for the MP4 plug-in's fuzz targets.

mp4plugin_seeds.py ALAC_FOLDER ICY_FOLDER writes:
- into ALAC_FOLDER, inputs of alac_fuzz: five leading bytes (cookie length,
  output channels, samples asked as 16 bits little-endian, shape), then the
  36-byte cookie and one packet of a short ALAC file that ffmpeg makes
  (16-bit mono, 24-bit stereo, 16-bit 5.1; a packet of noise and the
  partial last one of each);
- into ICY_FOLDER, inputs of icy_fuzz: six leading bytes (metadata interval
  as 16 bits little-endian, largest inner read, read size, seek target,
  reads before the seek), then a small ICY stream with title blocks, with
  and without an in-stream header.
Nothing is written when ffmpeg or ffprobe is missing.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile


def probe(args):
    return subprocess.run(["ffprobe", "-v", "error"] + args, check=True, capture_output=True, text=True).stdout


def alac_seeds(folder):
    work = tempfile.mkdtemp(prefix="alac-seeds-")
    try:
        for name, channels, fmt in (("mono16", 1, "s16p"), ("stereo24", 2, "s32p"), ("six16", 6, "s16p")):
            exprs = "|".join(
                "if(between(t,0.05,0.1),0.98*(2*random(%d)-1),0.4*sin(2*PI*%d*t)+0.05*random(%d))" % (k, 300 + 50 * k, k + 8)
                for k in range(channels))
            path = os.path.join(work, name + ".m4a")
            subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                            "aevalsrc=exprs='%s':s=44100:d=0.2" % exprs, "-c:a", "alac", "-sample_fmt", fmt, path],
                           check=True)
            data = open(path, "rb").read()
            stream = probe(["-select_streams", "a:0", "-show_streams", "-show_data", "-of", "default=nw=1", path])
            dump = stream.split("extradata=\n", 1)[1].splitlines()
            cookie = b""
            for line in dump:
                if len(line) < 10 or line[8:10] != ": ":
                    break
                cookie += bytes.fromhex(line[10:50].replace(" ", ""))
            table = probe(["-select_streams", "a:0", "-show_entries", "packet=pos,size,duration", "-of", "csv=p=0",
                           path]).split()
            packets = []
            for row in table:
                fields = dict(zip(("duration", "size", "pos"), map(int, row.split(","))))
                packets.append((data[fields["pos"]:fields["pos"] + fields["size"]], fields["duration"]))
            for index in (1, len(packets) - 1):
                packet, duration = packets[index]
                head = bytes([len(cookie), channels, duration & 0xFF, duration >> 8, 0])
                with open(os.path.join(folder, "%s-%d" % (name, index)), "wb") as out:
                    out.write(head + cookie + packet)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def icy_block(text):
    units = (len(text) + 15) // 16
    return bytes([units]) + text + b"\0" * (units * 16 - len(text))


def icy_seeds(folder):
    rng = random.Random(32)
    audio = bytes(rng.randrange(256) for _ in range(3000))
    stream = b""
    for k in range(12):
        stream += audio[k * 250:(k + 1) * 250]
        if k == 1:
            stream += icy_block(b"StreamTitle='Artist - Song';StreamUrl='';")
        elif k == 6:
            stream += b"\x02" + bytes(range(0x80, 0xA0))
        elif k == 8:
            stream += icy_block(b"StreamTitle='Next';")
        else:
            stream += b"\0"
    header = b"ICY 200 OK\r\nicy-name:Radio X\r\nicy-metaint:250\r\n\r\n"
    seeds = {
        "response-header": bytes([250, 0, 0, 97, 120, 4]) + stream,
        "in-stream-header": bytes([0, 0, 13, 200, 40, 9]) + header + stream,
    }
    for name, seed in seeds.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(seed)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: mp4plugin_seeds.py ALAC_FOLDER ICY_FOLDER")
    for folder in sys.argv[1:]:
        os.makedirs(folder, exist_ok=True)
    icy_seeds(sys.argv[2])
    if shutil.which("ffmpeg") and shutil.which("ffprobe"):
        alac_seeds(sys.argv[1])


if __name__ == "__main__":
    main()
