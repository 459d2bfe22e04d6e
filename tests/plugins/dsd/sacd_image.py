#!/usr/bin/env python3
"""Super Audio CD disc images for the tests, from a JSON description.

sacd_image.py SPEC.json

SPEC holds:
  "out"          the image file to write
  "manifest"     a text file that says where everything went (below)
  "sector_size"  2048 (default) or 2064 (raw sectors: 12 bytes, the 2048
                 data bytes, 4 bytes)
  "disc_title", "disc_artist"   UTF-8 texts (omitted: no position)
  "version"      [major, minor] of the Master TOC, default [1, 20]
  "areas"        one or two areas, each:
    "kind"       "stereo" or "multichannel"
    "dff"        a plain DSDIFF file of tools/dsd-gen: its sound data, cut
                 into frames of channels x 4704 bytes, is the area's audio
    "dst_frames" or a folder of tools/dsd-gen --dst-frames: frame-NNNNN.dst
                 files, each led by its shape byte (channels - 1), the DST
                 frames of the area's audio
    "tracks"     [{"title": TEXT or null, "frames": COUNT}, ...]: the
                 frames of the source in order
    "genre_list", "access_list"   true adds those TOC sectors (skipped by
                 readers; their second sectors hold bytes that would stop a
                 reader that did not skip them)
    "unterminated_title"  true: the last track's title runs to the end of
                 the TOC without a NUL
    "max_packet" the largest packet (at most 2047), so that frames split
                 over more packets
    "extra_packets"  true: every audio sector begins with a packet of
                 supplementary data (type 3) that readers skip
    "declared_channels", "toc_length"  stored instead of the true values
    "track_list_1_start"  a list of first sectors stored for the tracks
  "damage"       [{"area": A, "sector": N, "what": "packet-overrun"}]: the
                 first packet of the area's audio sector N (from 0) claims
                 2047 bytes; [{"area": A, "frame": F, "what":
                 "no-frame-start"}]: frame F's first packet loses its
                 frame-start flag

The manifest has one line per area, track and frame:
  area A FIRST_AUDIO_SECTOR LAST_AUDIO_SECTOR CHANNELS FRAME_BYTES DST
  track A K START END FIRST_FRAME FRAMES
  frame A F FIRST_SECTOR LAST_SECTOR
(sectors absolute, END exclusive, frames counted through the area).

Every field goes to the offset its layout names, checked by an assert, and no
two fields of a sector overlap. Sectors 0 to 509 are left empty (sparse).
"""
import json
import os
import struct
import sys

DATA = 2048
RAW = 2064
RAW_LEAD = 12
MASTER_TOC = 510
TEXT_SECTORS = 8
FRAME_BYTES_PER_CHANNEL = 2822400 // 8 // 75
MAX_TRACKS = 255
AUDIO = 2
SUPPLEMENTARY = 3


# The layout table: each field of each kind of sector, at its offset within
# the sector's 2048 data bytes and of its width; the fields of a track k lie
# the stride times k further on.
LAYOUT = {
    ("master toc", "id"): (0, 8),
    ("master toc", "major version"): (8, 1),
    ("master toc", "minor version"): (9, 1),
    ("master toc", "stereo toc"): (64, 4),
    ("master toc", "multichannel toc"): (72, 4),
    ("master toc", "stereo toc length"): (84, 2),
    ("master toc", "multichannel toc length"): (86, 2),
    ("disc text", "id"): (0, 8),
    ("disc text", "title position"): (32, 2),
    ("disc text", "artist position"): (34, 2),
    ("manufacturer", "id"): (0, 8),
    ("area toc", "id"): (0, 8),
    ("area toc", "channels"): (32, 1),
    ("area toc", "tracks"): (69, 1),
    ("area toc", "first audio sector"): (72, 4),
    ("area toc", "last audio sector"): (76, 4),
    ("track text", "id"): (0, 8),
    ("track text", "position"): (8, 2),
    ("track list 1", "id"): (0, 8),
    ("track list 1", "start"): (8, 4),
    ("track list 1", "length"): (1028, 4),
    ("track list 2", "id"): (0, 8),
    ("track list 2", "duration"): (1028, 3),
    ("genre list", "id"): (0, 8),
    ("access list", "id"): (0, 8),
}
STRIDE = {
    ("track text", "position"): 2,
    ("track list 1", "start"): 4,
    ("track list 1", "length"): 4,
    ("track list 2", "duration"): 4,
}
# Where the disc text's strings may lie.
DISC_TEXT_DATA = (48, DATA)


class Sector:
    """2048 data bytes whose fields are placed at checked offsets."""

    def __init__(self, fill=0):
        self.data = bytearray([fill]) * DATA
        self.used = []

    def put(self, offset, value, limit=DATA):
        value = bytes(value)
        assert 0 <= offset and offset + len(value) <= limit, (offset, len(value))
        for start, end in self.used:
            assert offset + len(value) <= start or offset >= end, ("overlap", offset, start, end)
        self.used.append((offset, offset + len(value)))
        self.data[offset:offset + len(value)] = value

    def field(self, kind, name, value, k=None):
        """The field of the layout table, of exactly its width."""
        offset, width = LAYOUT[(kind, name)]
        if k is not None:
            assert 0 <= k < MAX_TRACKS
            offset += STRIDE[(kind, name)] * k
        value = bytes(value)
        assert len(value) == width, (kind, name, len(value), width)
        self.put(offset, value)
        return offset

    def id(self, kind, text):
        self.field(kind, "id", text.encode("ascii"))

    def fill_unused(self, end, byte=0xEE):
        """Bytes no field holds before end: never zero, so a field read at
        the wrong offset shows."""
        for at in range(end):
            if all(not (start <= at < stop) for start, stop in self.used):
                self.put(at, [byte])


def be16(v):
    assert 0 <= v < 1 << 16, v
    return struct.pack(">H", v)


def be32(v):
    assert 0 <= v < 1 << 32, v
    return struct.pack(">I", v)


def read_dff(path):
    """Channel count and sound data of a plain DSDIFF file."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[0:4] == b"FRM8" and data[12:16] == b"DSD ", path
    at = 16
    channels = None
    while at + 12 <= len(data):
        ident = data[at:at + 4]
        size = struct.unpack(">Q", data[at + 4:at + 12])[0]
        body = data[at + 12:at + 12 + size]
        if ident == b"PROP":
            assert body[0:4] == b"SND "
            sub = 4
            while sub + 12 <= len(body):
                sid = body[sub:sub + 4]
                ssize = struct.unpack(">Q", body[sub + 4:sub + 12])[0]
                sdata = body[sub + 12:sub + 12 + ssize]
                if sid == b"FS  ":
                    assert struct.unpack(">I", sdata[0:4])[0] == 2822400, "DSD64 only"
                elif sid == b"CHNL":
                    channels = struct.unpack(">H", sdata[0:2])[0]
                elif sid == b"CMPR":
                    assert sdata[0:4] == b"DSD ", "a plain DSDIFF file"
                sub += 12 + ssize
        elif ident == b"DSD ":
            assert channels
            return channels, body
        at += 12 + size + (size & 1)
    raise AssertionError("no sound data in " + path)


def plain_frames(path):
    channels, sound = read_dff(path)
    size = channels * FRAME_BYTES_PER_CHANNEL
    assert len(sound) % size == 0, "the sound data holds whole frames"
    return channels, [sound[i:i + size] for i in range(0, len(sound), size)]


def dst_frames(folder):
    names = sorted(n for n in os.listdir(folder) if n.startswith("frame-") and n.endswith(".dst"))
    frames = []
    channels = None
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        shape = data[0]
        assert shape < 8, "DSD64 frames"
        assert channels in (None, shape + 1)
        channels = shape + 1
        frames.append(data[1:])
    assert frames, folder
    return channels, frames


class AudioArea:
    """An area's audio sectors: frames split into packets, in sectors."""

    def __init__(self, spec, first_sector, channels, frames, dst):
        self.dst = dst
        self.channels = channels
        self.max_packet = spec.get("max_packet", 2047)
        assert 1 <= self.max_packet <= 2047
        self.extra = spec.get("extra_packets", False)
        self.info_bytes = 4 if dst else 3
        self.first_sector = first_sector
        # Each sector: its packets (start flag, data type, bytes, frame) and
        # the frames whose frame info it holds.
        self.sectors = []
        # Each frame's first and last sector.
        self.frame_sectors = []
        self.tracks = []
        used = 0
        for track in spec["tracks"]:
            count = track["frames"]
            assert count >= 1 and used + count <= len(frames), "the source holds the tracks' frames"
            start = first_sector + len(self.sectors)
            for frame in frames[used:used + count]:
                self.pack(frame, start)
            self.tracks.append((start, first_sector + len(self.sectors), used, count, track.get("title")))
            used += count

    def new_sector(self):
        sector = {"packets": [], "infos": [], "space": DATA - 1}
        self.sectors.append(sector)
        if self.extra:
            self.add(sector, False, SUPPLEMENTARY, b"SUPPL\x00\x01", None)
        return sector

    def add(self, sector, start, kind, data, frame):
        cost = 2 + len(data) + (self.info_bytes if start else 0)
        assert len(sector["packets"]) < 7 and cost <= sector["space"] and len(data) <= 2047
        sector["packets"].append([start, kind, data, frame])
        sector["space"] -= cost
        if start:
            assert len(sector["infos"]) < 7
            sector["infos"].append(frame)

    def pack(self, frame, track_start):
        """Appends one frame; a track's first frame begins a sector."""
        index = len(self.frame_sectors)
        if not self.sectors or self.first_sector + len(self.sectors) == track_start:
            self.new_sector()
        at = 0
        while at < len(frame):
            sector = self.sectors[-1]
            first = at == 0
            need = 2 + (self.info_bytes if first else 0)
            if len(sector["packets"]) == 7 or (first and len(sector["infos"]) == 7) or sector["space"] < need + 1:
                sector = self.new_sector()
            if first:
                self.frame_sectors.append([self.first_sector + len(self.sectors) - 1, None])
            size = min(len(frame) - at, self.max_packet, sector["space"] - need)
            self.add(sector, first, AUDIO, frame[at:at + size], index)
            at += size
        self.frame_sectors[index][1] = self.first_sector + len(self.sectors) - 1

    def damage(self, what, where):
        if what == "packet-overrun":
            self.sectors[where]["overrun"] = True
            return
        assert what == "no-frame-start", what
        first, _ = self.frame_sectors[where]
        for packet in self.sectors[first - self.first_sector]["packets"]:
            if packet[0] and packet[3] == where:
                packet[0] = False
                return
        raise AssertionError("frame %d has no start packet" % where)

    def render(self, index):
        s = self.sectors[index]
        sector = Sector()
        packets = s["packets"]
        infos = s["infos"]
        # Header: bits 7-5 packets, 4-2 frame infos, bit 0 DST.
        sector.put(0, [(len(packets) << 5) | (len(infos) << 2) | (1 if self.dst else 0)])
        at = 1
        lengths = [len(p[2]) for p in packets]
        if s.get("overrun"):
            lengths[0] = 2047
            assert 1 + 2 * len(packets) + len(infos) * self.info_bytes + sum(lengths) > DATA
        for (start, kind, _, _), length in zip(packets, lengths):
            # Bit 7 frame start, bits 5-3 data type, 11-bit length.
            sector.put(at, [(0x80 if start else 0) | (kind << 3) | (length >> 8), length & 0xFF])
            at += 2
        for frame in infos:
            # A time code of the frame (minutes, seconds, 1/75 s), and for
            # DST one more byte; readers skip them.
            code = [frame // 4500 % 256, frame // 75 % 60, frame % 75]
            sector.put(at, code + ([0] if self.dst else []))
            at += self.info_bytes
        for _, _, data, _ in packets:
            sector.put(at, data)
            at += len(data)
        assert at <= DATA
        return sector


def text_sector(title, artist):
    sector = Sector()
    sector.id("disc text", "SACDText")
    at = DISC_TEXT_DATA[0]
    for name, text in (("title position", title), ("artist position", artist)):
        if text is None:
            sector.field("disc text", name, be16(0))
            continue
        encoded = text.encode("utf-8") + b"\x00"
        assert at + len(encoded) <= DISC_TEXT_DATA[1]
        sector.field("disc text", name, be16(at))
        sector.put(at, encoded)
        at += len(encoded)
    sector.fill_unused(DISC_TEXT_DATA[0])
    return sector


def master_toc(version, stereo, multichannel):
    sector = Sector()
    sector.id("master toc", "SACDMTOC")
    sector.field("master toc", "major version", [version[0]])
    sector.field("master toc", "minor version", [version[1]])
    sector.field("master toc", "stereo toc", be32(stereo[0]))
    sector.field("master toc", "multichannel toc", be32(multichannel[0]))
    sector.field("master toc", "stereo toc length", be16(stereo[1]))
    sector.field("master toc", "multichannel toc length", be16(multichannel[1]))
    sector.fill_unused(88)
    return sector


def area_toc(spec, audio, stored_channels):
    """The area TOC's sectors: the TOC, the two track lists, the optional
    genre and access lists, and the track text (one sector or more)."""
    tracks = audio.tracks
    assert len(tracks) <= MAX_TRACKS
    first = Sector()
    first.id("area toc", "TWOCHTOC" if spec["kind"] == "stereo" else "MULCHTOC")
    first.field("area toc", "channels", [stored_channels])
    first.field("area toc", "tracks", [len(tracks)])
    first.field("area toc", "first audio sector", be32(tracks[0][0]))
    # The last sector that holds the area's audio.
    first.field("area toc", "last audio sector", be32(tracks[-1][1] - 1))
    first.fill_unused(80)
    sectors = [first]

    trl1 = Sector()
    trl1.id("track list 1", "SACDTRL1")
    starts = spec.get("track_list_1_start")
    for k, (start, end, _, _, _) in enumerate(tracks):
        trl1.field("track list 1", "start", be32(starts[k] if starts else start), k)
        trl1.field("track list 1", "length", be32(end - start), k)
    sectors.append(trl1)

    trl2 = Sector()
    trl2.id("track list 2", "SACDTRL2")
    for k, (_, _, _, count, _) in enumerate(tracks):
        at = trl2.field("track list 2", "duration", [count // 4500, count // 75 % 60, count % 75], k)
        # The fourth byte is not part of the duration.
        trl2.put(at + 3, [0xEE])
    sectors.append(trl2)

    if spec.get("genre_list"):
        igl = Sector()
        igl.id("genre list", "SACD_IGL")
        sectors += [igl, Sector(0x4A)]
    if spec.get("access_list"):
        acc = Sector()
        acc.id("access list", "SACD_ACC")
        sectors += [acc] + [Sector(0x4A) for _ in range(31)]

    # Track text: positions at 8 + 2k, counted from the first text sector;
    # a record that does not fit goes to a further text sector.
    texts = []

    def add_text_sector():
        texts.append(Sector())
        texts[-1].id("track text", "SACDTTxt")
        return (len(texts) - 1) * DATA + 8

    add_text_sector()
    table_end = 8 + 2 * len(tracks)
    at = table_end
    unterminated = spec.get("unterminated_title", False)
    for k, (_, _, _, _, title) in enumerate(tracks):
        if title is None:
            texts[0].field("track text", "position", be16(0), k)
            continue
        last = unterminated and k == len(tracks) - 1
        # A performer item first, then the title (item type 1).
        performer = ("Performer %d" % (k + 1)).encode("utf-8") + b"\x00"
        record = bytes([2, 0, 0, 0, 2, 0]) + performer + bytes([1, 0]) + title.encode("utf-8") + \
            (b"" if last else b"\x00")
        assert len(record) <= DATA - 8
        if at % DATA + len(record) > DATA:
            at = add_text_sector()
        if last:
            # Runs to the very end of the last text sector, the TOC's end.
            at = len(texts) * DATA - len(record)
        texts[0].field("track text", "position", be16(at), k)
        texts[at // DATA].put(at % DATA, record)
        at += len(record)
    sectors += texts
    return sectors


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        spec = json.load(f)
    size = spec.get("sector_size", DATA)
    assert size in (DATA, RAW)
    areas = spec["areas"]
    assert 1 <= len(areas) <= 2 and len({a["kind"] for a in areas}) == len(areas)
    assert all(a["kind"] in ("stereo", "multichannel") for a in areas)
    # The stereo area comes first on the disc.
    areas = sorted(areas, key=lambda a: a["kind"] != "stereo")

    sources = []
    for a in areas:
        if "dff" in a:
            sources.append(plain_frames(a["dff"]) + (False,))
        else:
            sources.append(dst_frames(a["dst_frames"]) + (True,))

    # The TOCs follow the manufacturer sector; the audio follows them. An
    # area's TOC length depends only on its track list, so it is laid out
    # once with a stand-in audio position and again in place.
    next_sector = MASTER_TOC + 1 + TEXT_SECTORS + 1
    toc_starts = []
    for a, (channels, frames, dst) in zip(areas, sources):
        probe = AudioArea(a, 0, channels, frames, dst)
        toc_starts.append((next_sector, len(area_toc(a, probe, channels))))
        next_sector += toc_starts[-1][1]
    audio = []
    for a, (channels, frames, dst) in zip(areas, sources):
        audio.append(AudioArea(a, next_sector, channels, frames, dst))
        next_sector += len(audio[-1].sectors)
    for d in spec.get("damage", []):
        where = d["sector"] if "sector" in d else d["frame"]
        audio[d["area"]].damage(d["what"], where)

    sectors = {}
    stereo = (0, 0)
    multichannel = (0, 0)
    for a, area, (start, length) in zip(areas, audio, toc_starts):
        toc = area_toc(a, area, a.get("declared_channels", area.channels))
        assert len(toc) == length
        for i, s in enumerate(toc):
            sectors[start + i] = s
        stored = (start, a.get("toc_length", length))
        if a["kind"] == "stereo":
            stereo = stored
        else:
            multichannel = stored
        for i in range(len(area.sectors)):
            sectors[area.first_sector + i] = area.render(i)
    version = spec.get("version", [1, 20])
    sectors[MASTER_TOC] = master_toc(version, stereo, multichannel)
    for i in range(TEXT_SECTORS):
        # Only the first text sector holds the disc's texts.
        sectors[MASTER_TOC + 1 + i] = text_sector(spec.get("disc_title"), spec.get("disc_artist")) if i == 0 \
            else Sector()
        if i:
            sectors[MASTER_TOC + 1 + i].id("disc text", "SACDText")
    man = Sector()
    man.id("manufacturer", "SACD_Man")
    sectors[MASTER_TOC + 1 + TEXT_SECTORS] = man
    assert sorted(sectors) == list(range(MASTER_TOC, next_sector))

    with open(spec["out"], "wb") as out:
        out.truncate(MASTER_TOC * size)
        out.seek(MASTER_TOC * size)
        for n in range(MASTER_TOC, next_sector):
            data = bytes(sectors[n].data)
            if size == RAW:
                # Header bytes before and check bytes after the data, never
                # zero, so that data read at the wrong place shows.
                lead = b"RAW" + struct.pack(">I", n) + b"\xA5" * (RAW_LEAD - 7)
                data = lead + data + b"\x5A\x5A\x5A\x5A"
            assert len(data) == size and out.tell() == n * size
            out.write(data)

    lines = []
    for i, area in enumerate(audio):
        lines.append("area %d %d %d %d %d %d" % (i, area.tracks[0][0], area.tracks[-1][1] - 1, area.channels,
                                                 area.channels * FRAME_BYTES_PER_CHANNEL, 1 if area.dst else 0))
        for k, (start, end, first, count, _) in enumerate(area.tracks):
            lines.append("track %d %d %d %d %d %d" % (i, k, start, end, first, count))
        for f, (first, last) in enumerate(area.frame_sectors):
            lines.append("frame %d %d %d %d" % (i, f, first, last))
    with open(spec["manifest"], "w") as m:
        m.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
