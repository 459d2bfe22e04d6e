#!/usr/bin/env python3
"""Seed corpora of the fuzz targets, made at build time.

make_seeds.py NAME FOLDER [--tool TOOL=PATH]...

empties FOLDER and writes the inputs of NAME_fuzz into it: files made by the
tools the tests use (ffmpeg, flac, sox, ImageMagick, zip, gzip, eyeD3,
tools/dsd-gen named by --tool when built here), the replies of the store
simulator (tools/store-sim) or the tree's own data files, each in the input
form its target reads (see the target's leading comment). A tool that is
missing only leaves its seeds out; every seed stays under the 64 KiB that
.ci/run lets an input grow to.
"""
import argparse
import gzip
import io
import json
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MAX_SEED = 65536


class Seeds:
    def __init__(self, folder, tools):
        self.folder = folder
        self.tools = tools
        self.work = tempfile.mkdtemp(prefix="kv-seeds-")

    def path(self, name):
        return os.path.join(self.work, name)

    def write(self, name, data):
        if len(data) > MAX_SEED:
            raise SystemExit("make_seeds: seed %s has %d bytes, more than %d" % (name, len(data), MAX_SEED))
        with open(os.path.join(self.folder, name), "wb") as out:
            out.write(data)

    def have(self, program):
        return shutil.which(program) is not None

    def run(self, *args):
        subprocess.run(list(args), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def make(self, name, *args):
        """Runs a tool that writes the work file name; returns its bytes."""
        self.run(*[a.replace("@OUT", self.path(name)) for a in args])
        return read(self.path(name))

    def ffmpeg(self, name, *args):
        return self.make(name, "ffmpeg", "-v", "error", "-y", *args, "@OUT")

    def close(self):
        shutil.rmtree(self.work, ignore_errors=True)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def tree_file(*parts):
    return read(os.path.join(ROOT, *parts))


def tone(seconds=0.05, rate=8000, channels=1):
    exprs = "|".join("0.4*sin(2*PI*%d*t)+0.05*random(%d)" % (300 + 70 * k, k) for k in range(channels))
    return ["-f", "lavfi", "-i", "aevalsrc=exprs='%s':s=%d:d=%s" % (exprs, rate, seconds)]


TAGS = ["-metadata", "title=Fuzz Title \u00e9\u4e2d", "-metadata", "artist=Artist; Second",
        "-metadata", "album=Album", "-metadata", "genre=Jazz", "-metadata", "track=3/12",
        "-metadata", "disc=1/2", "-metadata", "date=2001", "-metadata", "comment=A comment",
        "-metadata", "composer=Composer", "-metadata", "album_artist=Various"]


def cover(s, kind="png"):
    if not s.have("convert"):
        return None
    s.run("convert", "-size", "8x8", "gradient:red-blue", s.path("cover." + kind))
    return s.path("cover." + kind)


# --- documents and archives -------------------------------------------------

def zip_seeds(s):
    if not s.have("zip"):
        return
    files = os.path.join(s.work, "files")
    os.makedirs(os.path.join(files, "sub", "deeper"))
    os.makedirs(os.path.join(files, "empty"))
    with open(os.path.join(files, "a.txt"), "w") as f:
        f.write("hello zip\n" * 20)
    with open(os.path.join(files, "sub", "b.bin"), "wb") as f:
        f.write(bytes(random.Random(5).randrange(256) for _ in range(300)))
    with open(os.path.join(files, "sub", "deeper", "c.txt"), "w") as f:
        f.write("deep")
    for name, options in (("deflated.zip", ["-r", "-9"]), ("stored.zip", ["-r", "-0"]),
                          ("no-folders.zip", ["-r", "-D"])):
        subprocess.run(["zip", "-q"] + options + [s.path(name), "."], cwd=files, check=True)
        s.write(name, read(s.path(name)))
    # Names that must not leave the destination, and a link entry.
    made = io.BytesIO()
    with zipfile.ZipFile(made, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("../escape.txt", "out")
        z.writestr("/absolute.txt", "abs")
        z.writestr("link/through.txt", "via the link")
        z.writestr("dir\\backslash.txt", "bs")
        link = zipfile.ZipInfo("symlink")
        link.external_attr = 0o120777 << 16
        z.writestr(link, "/etc")
    s.write("hostile-names.zip", made.getvalue())


def xml_texts():
    """The tree's XML documents: the product definition, file associations,
    small icons and skins."""
    names = [("data", "Options.xml"), ("data", "FileAssociations.xml"), ("data", "Images.xml"),
             ("data", "skin", "DefaultItems.xml"), ("data", "skin", "Quorvane", "main.xml")]
    return [(parts[-1].replace(".xml", ""), tree_file(*parts)) for parts in names]


def xml_seeds(s):
    # Bit 0 of the first byte set: the rest is UTF-8; else a character a byte.
    for name, text in xml_texts():
        s.write("utf8-" + name, b"\x01" + text)
        s.write("bytes-" + name, b"\x00" + text[:4096])
    s.write("utf8-entities", b"\x01<?xml version=\"1.0\"?><!DOCTYPE a><a x='&lt;&#x41;&#66;'><![CDATA[c]]>"
            b"<!-- n --><b/>&amp;\xc3\xa9</a>")


# --- audio files --------------------------------------------------------------

def iff_seeds(s):
    if not s.have("ffmpeg"):
        return
    # The target's Attach flag is the parity of the input's size.
    made = [
        ("pcm16.wav", tone(channels=2) + ["-c:a", "pcm_s16le"] + TAGS),
        ("pcm24-6ch.wav", tone(seconds=0.01, channels=6) + ["-c:a", "pcm_s24le"]),
        ("float.wav", tone(seconds=0.02) + ["-c:a", "pcm_f32le"]),
        ("id3.wav", tone(seconds=0.02) + ["-c:a", "pcm_s16le", "-write_id3v2", "1"] + TAGS),
        ("pcm16.aiff", tone(channels=2) + ["-c:a", "pcm_s16be"]),
        ("id3.aiff", tone(seconds=0.02) + ["-c:a", "pcm_s16be", "-write_id3v2", "1"] + TAGS),
        ("pcm8.au", tone() + ["-c:a", "pcm_s8"]),
        ("mulaw.au", tone() + ["-c:a", "pcm_mulaw"]),
        ("pcm16.w64", tone(channels=2) + ["-c:a", "pcm_s16le"]),
        ("pcm16.caf", tone(channels=2) + ["-c:a", "pcm_s16be"]),
    ]
    for name, args in made:
        s.write(name, s.ffmpeg(name, *args))
    if s.have("sox"):
        s.write("sox.aifc", s.make("sox.aifc", "sox", "-n", "-r", "8000", "-c", "1", "-b", "16", "-e", "signed",
                                   "@OUT", "synth", "0.02", "sine", "440"))
    s.write("raw-l16", bytes(random.Random(16).randrange(256) for _ in range(401)))


def id3_seeds(s):
    if not s.have("ffmpeg"):
        return
    art = cover(s)
    for version in (3, 4):
        args = tone() + ["-c:a", "libmp3lame", "-id3v2_version", str(version)] + TAGS
        name = "v2.%d.mp3" % version
        data = s.ffmpeg(name, *args)
        # The tag only: its size is in the header's last four 7-bit bytes.
        size = 10 + sum(b << (7 * (3 - i)) for i, b in enumerate(data[6:10]))
        s.write("v2.%d-tag" % version, data[:size])
        if art:
            pic = "cover-v2.%d.mp3" % version
            data = s.ffmpeg(pic, *tone(), "-i", art, "-map", "0", "-map", "1", "-c:a", "libmp3lame", "-c:v", "png",
                            "-id3v2_version", str(version), "-metadata:s:v", "comment=Cover (front)", *TAGS)
            size = 10 + sum(b << (7 * (3 - i)) for i, b in enumerate(data[6:10]))
            s.write("cover-v2.%d-tag" % version, data[:size])
    if s.have("eyeD3"):
        path = s.path("eyed3.mp3")
        with open(path, "wb") as f:
            f.write(b"\xff\xfb\x90\x00" + bytes(413))
        with open(s.path("lyrics.txt"), "w") as f:
            f.write("la la\nla")
        s.run("eyeD3", "--quiet", "--to-v2.3", "-a", "Artist", "-t", "Title", "-n", "5", "-G", "Rock",
              "--add-comment", "c", "--add-lyrics", s.path("lyrics.txt"), "--user-text-frame", "UITS:<uits/>",
              "--bpm", "120", path)
        data = read(path)
        size = 10 + sum(b << (7 * (3 - i)) for i, b in enumerate(data[6:10]))
        s.write("eyed3-v2.3-tag", data[:size])


def mp4_seeds(s):
    if not s.have("ffmpeg"):
        return
    art = cover(s)
    made = [
        ("aac.m4a", tone(channels=2) + ["-c:a", "aac", "-b:a", "32k"] + TAGS),
        ("alac.m4a", tone(seconds=0.1) + ["-c:a", "alac"] + TAGS),
        ("aac.mov", tone() + ["-c:a", "aac", "-b:a", "24k", "-f", "mov"]),
        ("video.mp4", tone(seconds=0.2) + ["-f", "lavfi", "-i", "testsrc=s=32x24:r=10:d=0.2", "-c:a", "aac",
                                           "-b:a", "24k", "-c:v", "mpeg4", "-q:v", "31"]),
        ("fragmented.m4a", tone(seconds=0.1) + ["-c:a", "aac", "-b:a", "24k", "-movflags", "frag_keyframe+empty_moov",
                                                "-f", "mp4"]),
        ("faststart.m4a", tone(seconds=0.1) + ["-c:a", "alac", "-movflags", "+faststart"] + TAGS),
    ]
    if art:
        made.append(("cover.m4a", tone() + ["-i", art, "-map", "0", "-map", "1", "-c:a", "aac", "-b:a", "24k",
                                             "-c:v", "png", "-disposition:v", "attached_pic"] + TAGS))
    for name, args in made:
        # Form 0 of the first byte: the rest is the file.
        s.write(name, b"\x00" + s.ffmpeg(name, *args))


def flac_seeds(s):
    if not s.have("flac") or not s.have("ffmpeg"):
        return
    s.ffmpeg("in.wav", *tone(seconds=0.2, rate=44100, channels=2), "-c:a", "pcm_s16le")
    with open(s.path("cue.txt"), "w") as f:
        f.write('FILE "in.wav" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n'
                '  TRACK 02 AUDIO\n    INDEX 01 00:00:10\n')
    art = cover(s)
    made = [
        ("plain.flac", []),
        ("tags.flac", ["-T", "TITLE=Title", "-T", "ARTIST=A", "-T", "ARTIST=B", "-T", "REPLAYGAIN_TRACK_GAIN=-3 dB",
                       "-T", "DATE=2001", "--padding=64"]),
        ("cue.flac", ["--cuesheet", s.path("cue.txt"), "-S", "10x"]),
        ("small-blocks.flac", ["--blocksize=192", "-8"]),
    ]
    if art:
        made.append(("picture.flac", ["--picture", art]))
    for name, args in made:
        s.write(name, s.make(name, "flac", "-s", "-f", *args, "-o", "@OUT", s.path("in.wav")))
    s.write("24bit-mono.flac", s.ffmpeg("24.flac", *tone(seconds=0.05, rate=96000), "-c:a", "flac",
                                        "-sample_fmt", "s32", "-bits_per_raw_sample", "24"))


def image_seeds(s):
    if not s.have("convert"):
        return
    for name, args in (("rgba.png", ["-size", "9x7", "gradient:#ff000080-#0000ff"]),
                       ("palette.png", ["-size", "8x8", "pattern:checkerboard", "-colors", "4", "PNG8:@OUT"]),
                       ("gray16.png", ["-size", "6x5", "gradient:", "-depth", "16", "-colorspace", "Gray"]),
                       ("baseline.jpg", ["-size", "16x12", "plasma:", "-quality", "50"]),
                       ("progressive.jpg", ["-size", "16x16", "gradient:", "-interlace", "Plane"]),
                       ("cmyk.jpg", ["-size", "8x8", "gradient:", "-colorspace", "CMYK"]),
                       ("still.gif", ["-size", "10x10", "pattern:gray50"]),
                       ("bmp24.bmp", ["-size", "7x5", "gradient:", "-type", "TrueColor", "BMP3:@OUT"]),
                       ("bmp32.bmp", ["-size", "4x3", "xc:#11223344", "-alpha", "on", "BMP:@OUT"])):
        target = [a for a in args if "@OUT" in a]
        command = ["convert"] + args + ([] if target else ["@OUT"])
        s.write(name, s.make(name, *command))
    s.write("animated.gif", s.make("animated.gif", "convert", "-delay", "10", "-size", "6x6", "xc:red", "xc:blue",
                                   "@OUT"))


# --- the plug-ins -------------------------------------------------------------

def mp4source_seeds(s):
    # Files as they are: MP4 with AAC or Apple Lossless, and raw ADTS.
    if not s.have("ffmpeg"):
        return
    made = [
        ("aac.m4a", tone(seconds=0.3, rate=22050, channels=2) + ["-c:a", "aac", "-b:a", "24k"] + TAGS),
        ("alac.m4a", tone(seconds=0.1) + ["-c:a", "alac"]),
        ("alac24.m4a", tone(seconds=0.05, channels=2) + ["-c:a", "alac", "-sample_fmt", "s32p"]),
        ("six.m4a", tone(seconds=0.1, channels=6) + ["-c:a", "aac", "-b:a", "48k"]),
        ("adts.aac", tone(seconds=0.3, rate=22050) + ["-c:a", "aac", "-b:a", "24k", "-f", "adts"]),
    ]
    for name, args in made:
        s.write(name, s.ffmpeg(name, *args))


def wavesource_seeds(s):
    # The files of the header parsers' target, as they are.
    iff_seeds(s)

def dst_seeds(s):
    # tools/dsd-gen's frames of several shapes and forms, each led by its
    # shape byte.
    dsd_gen = s.tools.get("dsd-gen")
    if not dsd_gen:
        return
    forms = [("1", "64", "segments=3,orders=16,lengths=8"),
             ("2", "64", "filter-map=per-channel,table-map=per-channel,half,orders=40:3"),
             ("2", "128", "segments=2,segments-per-channel,table-segments=3,table-map=shared,filter-coding=1,"
                          "table-coding=2"),
             ("5", "64", "segments=4,table-segments=5,table-segments-per-channel,table-map=per-channel,orders=128,"
                         "lengths=64:1"),
             ("6", "128", "plain")]
    for i, (channels, rate, form) in enumerate(forms):
        frames = os.path.join(s.work, "frames-%d" % i)
        os.makedirs(frames)
        s.run(dsd_gen, "--out", s.path("seeds-%d.dff" % i), "--channels", channels, "--rate", rate,
              "--seconds", "0.04", "--signal", "sine:1000:0.5", "--signal", "noise:0.3", "--dst", form,
              "--dst-frames", frames)
        for frame in sorted(os.listdir(frames)):
            s.write("form%d-%s" % (i, frame), read(os.path.join(frames, frame)))


def dstdecoder_seeds(s):
    # The shape byte of dsd-gen's frames, then a few of them, each led by
    # its length in two bytes.
    dsd_gen = s.tools.get("dsd-gen")
    if not dsd_gen:
        return
    for i, (channels, rate, form) in enumerate([("1", "64", "segments=3,orders=16"), ("2", "64", "plain"),
                                                ("2", "64", "half,table-map=per-channel")]):
        frames = os.path.join(s.work, "threaded-%d" % i)
        os.makedirs(frames)
        s.run(dsd_gen, "--out", s.path("threaded-%d.dff" % i), "--channels", channels, "--rate", rate,
              "--seconds", "0.04", "--signal", "sine:1000:0.5", "--dst", form, "--dst-frames", frames)
        data = [read(os.path.join(frames, f)) for f in sorted(os.listdir(frames))]
        seed = data[0][:1]
        for frame in data:
            body = frame[1:]
            if len(seed) + 2 + len(body) > MAX_SEED:
                break
            seed += struct.pack("<H", len(body)) + body
        s.write("frames-%d" % i, seed)


def dsdfile_seeds(s):
    # tools/dsd-gen's DSF and DSDIFF files (plain and DST, several shapes),
    # each led by the byte that names its container and an output mode.
    dsd_gen = s.tools.get("dsd-gen")
    if not dsd_gen:
        return
    files = [
        ("stereo.dsf", ["--bytes", "8192"], 0x01),
        ("stereo-bytes.dsf", ["--bytes", "6000", "--block-size", "512"], 0x03),
        ("mono-dop.dsf", ["--bytes", "9000", "--channels", "1", "--block-size", "2048"], 0x15),
        ("five.dff", ["--bytes", "3000", "--channels", "5"], 0x02),
        ("six128-dop.dff", ["--bytes", "1500", "--channels", "6", "--rate", "128"], 0x24),
        ("stereo.dff", ["--bytes", "8000"], 0x30),
        ("dst-stereo.dff", ["--bytes", "9408", "--dst", ""], 0x00),
        ("dst-three.dff", ["--bytes", "9408", "--channels", "3", "--dst", "segments=2", "--dst-checksums"], 0x12),
        ("dst-plain128.dff", ["--bytes", "4704", "--rate", "128", "--dst", "plain"], 0x22),
    ]
    for name, options, first in files:
        s.run(dsd_gen, "--out", s.path(name), "--signal", "sine:1000:0.5", "--signal", "noise:0.3", *options)
        s.write(name, bytes([first]) + read(s.path(name)))


def sacd_seeds(s):
    # Disc images of tests/plugins/dsd/sacd_image.py over tools/dsd-gen's
    # audio (plain DSDIFF files and DST frames), from sector 510 on, each
    # led by the byte that names its sector size, track and read size.
    dsd_gen = s.tools.get("dsd-gen")
    if not dsd_gen:
        return
    builder = os.path.join(ROOT, "tests", "plugins", "dsd", "sacd_image.py")

    def audio(name, channels, frames, form=None):
        args = [dsd_gen, "--out", s.path(name), "--channels", str(channels), "--bytes", str(frames * 4704),
                "--signal", "sine:1000:0.5", "--signal", "noise:0.3"]
        if form is None:
            s.run(*args)
            return {"dff": s.path(name)}
        folder = s.path(name + "-frames")
        os.makedirs(folder)
        s.run(*args, "--dst", form, "--dst-frames", folder)
        return {"dst_frames": folder}

    def area(kind, source, tracks, **extra):
        return dict(source, kind=kind, tracks=[{"title": "Track %d" % (i + 1), "frames": n}
                                               for i, n in enumerate(tracks)], **extra)

    images = [
        ("stereo", 0x00, {"areas": [area("stereo", audio("s.dff", 2, 1), [1])]}),
        ("raw-two-tracks", 0x23, {"sector_size": 2064, "disc_title": "Disc", "disc_artist": "Artist",
                                  "areas": [area("stereo", audio("m.dff", 1, 2), [1, 1], max_packet=500,
                                                 extra_packets=True)]}),
        ("dst", 0x30, {"areas": [area("stereo", audio("d.dff", 2, 3, ""), [3], genre_list=True,
                                      unterminated_title=True)]}),
        ("two-areas", 0x13, {"sector_size": 2064,
                             "areas": [area("stereo", audio("t.dff", 1, 1), [1]),
                                       area("multichannel", audio("f.dff", 5, 1, "segments=2"), [1])]}),
        ("damaged", 0x10, {"areas": [area("stereo", audio("b.dff", 1, 3), [3], max_packet=700)],
                           "damage": [{"area": 0, "sector": 1, "what": "packet-overrun"},
                                      {"area": 0, "frame": 2, "what": "no-frame-start"}]}),
    ]
    for name, first, spec in images:
        spec.update(out=s.path(name + ".iso"), manifest=s.path(name + ".txt"))
        with open(s.path(name + ".json"), "w") as f:
            json.dump(spec, f)
        s.run(sys.executable, builder, s.path(name + ".json"))
        sector_size = spec.get("sector_size", 2048)
        s.write(name, bytes([first]) + read(s.path(name + ".iso"))[510 * sector_size:])


def probe(args):
    return subprocess.run(["ffprobe", "-v", "error"] + args, check=True, capture_output=True, text=True).stdout


def alac_seeds(s):
    # Five leading bytes (cookie length, output channels, samples asked as
    # 16 bits little-endian, shape), then the 36-byte cookie and one packet
    # of a short ALAC file: 16-bit mono, 24-bit stereo, 16-bit 5.1; a packet
    # of noise and the partial last one of each.
    if not s.have("ffmpeg") or not s.have("ffprobe"):
        return
    for name, channels, fmt in (("mono16", 1, "s16p"), ("stereo24", 2, "s32p"), ("six16", 6, "s16p")):
        exprs = "|".join(
            "if(between(t,0.05,0.1),0.98*(2*random(%d)-1),0.4*sin(2*PI*%d*t)+0.05*random(%d))" % (k, 300 + 50 * k, k + 8)
            for k in range(channels))
        path = s.path(name + ".m4a")
        s.ffmpeg(name + ".m4a", "-f", "lavfi", "-i", "aevalsrc=exprs='%s':s=44100:d=0.2" % exprs, "-c:a", "alac",
                 "-sample_fmt", fmt)
        data = read(path)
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
            s.write("%s-%d" % (name, index), head + cookie + packet)


def icy_block(text):
    units = (len(text) + 15) // 16
    return bytes([units]) + text + b"\0" * (units * 16 - len(text))


def icy_seeds(s):
    # Six leading bytes (metadata interval as 16 bits little-endian, largest
    # inner read, read size, seek target, reads before the seek), then a
    # small ICY stream with title blocks, with and without an in-stream
    # header.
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
    s.write("response-header", bytes([250, 0, 0, 97, 120, 4]) + stream)
    s.write("in-stream-header", bytes([0, 0, 13, 200, 40, 9]) + header + stream)


def skin_seeds(s):
    # Bit 0 of the first byte set: the rest is the description's text.
    for name in (("data", "skin", "DefaultItems.xml"), ("data", "skin", "Quorvane", "main.xml")):
        s.write("text-" + name[-1], b"\x01" + tree_file(*name))
    # Else elements built from the parser's own table, a byte each.
    rng = random.Random(7)
    for i in range(4):
        s.write("built-%d" % i, b"\x00" + bytes(rng.randrange(256) for _ in range(200)))


# --- replies of the store simulator -------------------------------------------

def store_replies(s):
    """Raw HTTP replies of tools/store-sim: order lists (orders, none, a
    refused log-in), an order's tracks, a track file whole, resumed, out of
    range and asked with HEAD, and a completion; as (name, request kind,
    reply) with the kind as the HTTP target's first byte reads it."""
    import hashlib
    import json
    import socket
    track = s.path("track.flac")
    with open(track, "wb") as f:
        f.write(bytes(random.Random(3).randrange(256) for _ in range(600)))
    album = {"artist_name": "Mira Calder", "genre": "Ambient", "year": "2021", "artwork": "https://art.test/a.jpg",
             "sampling_frequency": "44100",
             "tracks": [{"file": track, "file_name": "01 Harbor Lights", "format": "flac", "convert": "alac",
                         "valbum_title": "Harbor Lights", "vsong_title": "Harbor Lights & Tides",
                         "duration": "3:05", "track_number": "1", "disc_number": "1",
                         "uits_metadata": "<metadata><ISRC>US-AB1-21-00001</ISRC></metadata>"},
                        {"file": track, "file_name": "02 Bell", "format": "dsf", "convert": "wav",
                         "path": "ftp://not.allowed/x", "size": "12", "duration": "61"}]}
    state = {"customers": [{"username": "demo", "password": "pw"}, {"username": "idle", "password": "pw"}],
             "orders": [{"id": 1001, "customer": "demo", "open": True, "albums": [album]},
                        {"id": 1002, "customer": "demo", "open": True, "albums": []}]}
    with open(s.path("state.json"), "w") as f:
        json.dump(state, f)
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "tools", "store-sim", "store-sim.py"),
                               "--state", s.path("state.json"), "--secret", "fuzz-seeds"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        port = int(server.stdout.readline().split()[1])

        def ask(method, path, form=None, headers=()):
            body = "&".join("%s=%s" % pair for pair in (form or {}).items()).encode()
            lines = ["%s %s HTTP/1.1" % (method, path), "Host: 127.0.0.1:%d" % port, "Connection: close"]
            lines += list(headers)
            if method == "POST":
                lines += ["Content-Type: application/x-www-form-urlencoded", "Content-Length: %d" % len(body)]
            with socket.create_connection(("127.0.0.1", port), timeout=10) as c:
                c.sendall(("\r\n".join(lines) + "\r\n\r\n").encode() + body)
                reply = b""
                while True:
                    part = c.recv(65536)
                    if not part:
                        return reply
                    reply += part

        def login(user, password):
            return {"uid": user, "hashid": hashlib.md5((user + password).encode()).hexdigest(), "password": password}

        demo = login("demo", "pw")
        return [
            ("orders", 3, ask("POST", "/scripts/openOrders.php", demo)),
            ("no-orders", 3, ask("POST", "/scripts/openOrders.php", login("idle", "pw"))),
            ("refused", 3, ask("POST", "/scripts/openOrders.php", login("demo", "wrong"))),
            ("tracks", 3, ask("POST", "/scripts/stream_xml.php",
                              {"oid": "1001", "hash": demo["hashid"], "password": "pw"})),
            ("file", 0, ask("GET", "/files/1001/0")),
            ("file-resumed", 1, ask("GET", "/files/1001/0", headers=["Range: bytes=100-"])),
            ("file-out-of-range", 1, ask("GET", "/files/1001/0", headers=["Range: bytes=9999-"])),
            ("file-head", 2, ask("HEAD", "/files/1001/0")),
            ("completion", 3, ask("POST", "/scripts/orderComplete.php?uid=x", {"orderid": "1001", "uid": "x"})),
        ]
    finally:
        server.terminate()
        server.wait()


def http_seeds(s):
    for name, kind, reply in store_replies(s):
        s.write(name, bytes([kind]) + reply)


def store_seeds(s):
    # Form 0 an order list, 1 an order's tracks: the replies' bodies.
    for name, _, reply in store_replies(s):
        body = reply.split(b"\r\n\r\n", 1)[-1]
        if name in ("orders", "no-orders", "refused"):
            s.write(name, b"\x00" + body)
        elif name == "tracks":
            s.write(name, b"\x01" + body)


def gzip_seeds(s):
    # Two bytes of characters asked for the text form, then the file.
    text = "\n".join("Track %02d \u00e9\u4e2d" % i for i in range(40)).encode()
    s.write("text.gz", b"\x40\x00" + gzip.compress(text, mtime=0))
    s.write("binary.gz", b"\x10\x00" + gzip.compress(bytes(random.Random(9).randrange(256) for _ in range(2000)),
                                                       mtime=0))
    s.write("two-members.gz", b"\x08\x00" + gzip.compress(b"first ", mtime=0) + gzip.compress(b"second", mtime=0))
    s.write("empty.gz", b"\x00\x00" + gzip.compress(b"", mtime=0))
    if s.have("gzip"):
        with open(s.path("named.txt"), "wb") as f:
            f.write(text)
        s.run("gzip", "-9", "-N", "-k", s.path("named.txt"))
        s.write("named-9.gz", b"\x40\x00" + read(s.path("named.txt.gz")))
    import zlib
    s.write("units.z", b"\x20\x00" + zlib.compress("Harbor Lights \U0001d11e".encode("utf-16-le")))
    s.write("plain-file", b"\x04\x00" + b"not compressed at all")


def options_seeds(s):
    # Bit 0 set: the document (then a zero byte and an external file's text),
    # signed by the target; clear: the file as it lies on the disk.
    s.write("product", b"\x01" + tree_file("data", "Options.xml"))
    doc = tree_file("data", "Options.xml").replace(
        b"</ZWCO>", b"<Externals><File>Extra.xml</File></Externals><Keywords><Brand>Acme</Brand></Keywords>"
                    b"<StringTable><Start>[Brand] start</Start></StringTable></ZWCO>")
    s.write("product-external", b"\x01" + doc + b"\x00<Extra><Colors><List>255</List></Colors></Extra>")
    s.write("unsigned", b"\x00ZWCO0002" + bytes(random.Random(4).randrange(256) for _ in range(700)))


# --- application and settings files -------------------------------------------

def translation_seeds(s):
    # The file up to a zero byte, then a text to translate; bit 0 of the
    # first byte collects the phrases.
    pairs = [("Downloading %d of %d", "T\u00e9l\u00e9chargement %d sur %d"),
             ("Path: %s\r\nVersion: %s", "Chemin : %s"),
             ("Information", "Renseignements"), ("Retrieving orders", "R\u00e9cup\u00e9ration des commandes"),
             ("%s (%s)", "%s [%s]"), ("Cancel^^button^^", "Annuler"), ("%5.2f%%", "%5.2f %%"),
             ("Mismatched %s", "Faux %d"), ("Quorvane Downloader", "T\u00e9l\u00e9chargeur Quorvane \U0001d11e")]
    text = "# French phrases\r\n\r\n" + "".join("%s\r\n%s\r\n" % pair for pair in pairs)
    s.write("utf8", b"\x01" + text.encode() + b"\x00Downloading 3 of 7 - Information: Cancel")
    s.write("utf8-mark", b"\x00\xef\xbb\xbf" + text.encode() + b"\x00%s (%s)")
    s.write("latin1", b"\x01" + text.encode("latin-1", "replace") + b"\x00Information...")
    s.write("utf16", b"\x00" + text.encode("utf-16") + b"\x00\x00")
    s.write("odd-lines", b"\x01English only\r\n#\r\nA\nB\r\n  \t\r\nlast\x00A")


def associations_seeds(s):
    # Feature bits, the document up to a zero byte, the product's default types.
    shipped = tree_file("data", "FileAssociations.xml")
    s.write("shipped", b"\xff" + shipped)
    s.write("shipped-defaults", b"\x00" + shipped + b"\x00mp3;OGG;;wma")
    s.write("old-version", b"\x05" + shipped.replace(b'version="', b'version="0.'))


def settings_seeds(s):
    # Bit 0 of the first byte deletes the last key; the rest is the file.
    bom = b"\xef\xbb\xbf"
    body = ("[Properties]\r\nLanguage=\"French\"\r\nMetric=i:\"1\"\r\n\r\n"
            "[Plugins\\Input\\FLAC]\r\nPath=\"/usr/lib/QuorvaneDownloader/Plugins/flacsource.so\"\r\n"
            "IVersion=i:\"4\"\r\nKey\\=Name=\"a\\\"b\"\r\n\\;Lead=\"x\"\r\n; comment\r\n"
            "[Store]\r\nAccount=b:\"00ff10\"\r\nUser=\"d\u00e9mo\"\r\n" + " " * 40 + "\r\n").encode()
    s.write("with-mark", b"\x00" + bom + body)
    s.write("with-mark-delete", b"\x01" + bom + body)
    s.write("no-mark", b"\x00" + body)
    s.write("latin1", b"\x01" + body.decode().encode("latin-1"))
    s.write("repeated-key-no-final-lf", b"\x00" + bom + b"[A]\r\nx=\"1\"\r\n[B]\r\ny=\"2\"\r\n[a]\r\nz=\"3\"")


def smallicons_seeds(s):
    # Set, cell, system icon and replace bytes; the default description up
    # to a zero byte, then the custom one.
    shipped = tree_file("data", "Images.xml")
    s.write("shipped", b"\x03\x01\x02\x00" + shipped)
    s.write("shipped-custom", b"\x17\x02\x04\x01" + shipped + b"\x00<Images><play>3</play><record>0</record>"
            b"<huge>99999</huge><minus>-4</minus></Images>")
    s.write("many", b"\x0c\xff\x01\x01<Images>" + b"".join(b"<i%d>%d</i%d>" % (i, i % 5, i) for i in range(40)) +
            b"</Images>")


MAKERS = {
    "zip": zip_seeds,
    "xml": xml_seeds,
    "iff": iff_seeds,
    "id3": id3_seeds,
    "mp4": mp4_seeds,
    "flac": flac_seeds,
    "image": image_seeds,
    "dst": dst_seeds,
    "alac": alac_seeds,
    "icy": icy_seeds,
    "skin": skin_seeds,
    "http": http_seeds,
    "store": store_seeds,
    "gzip": gzip_seeds,
    "options": options_seeds,
    "translation": translation_seeds,
    "associations": associations_seeds,
    "settings": settings_seeds,
    "mp4source": mp4source_seeds,
    "wavesource": wavesource_seeds,
    "dstdecoder": dstdecoder_seeds,
    "dsdfile": dsdfile_seeds,
    "sacd": sacd_seeds,
    "smallicons": smallicons_seeds,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("name", choices=sorted(MAKERS))
    parser.add_argument("folder")
    parser.add_argument("--tool", action="append", default=[], metavar="TOOL=PATH")
    args = parser.parse_args()
    tools = dict(t.split("=", 1) for t in args.tool)
    shutil.rmtree(args.folder, ignore_errors=True)
    os.makedirs(args.folder)
    s = Seeds(args.folder, tools)
    try:
        MAKERS[args.name](s)
    except subprocess.CalledProcessError as e:
        sys.exit("make_seeds: %s failed: %s" % (" ".join(e.cmd), (e.stderr or b"").decode(errors="replace")))
    finally:
        s.close()
    print("make_seeds: %d seeds of %s_fuzz in %s" % (len(os.listdir(args.folder)), args.name, args.folder))


if __name__ == "__main__":
    main()
