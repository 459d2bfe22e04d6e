#!/usr/bin/env python3
"""Checks the UITS payload of delivered tracks without the program's code.

  uits-verify.py --public-key PEM [--key-id HEX] FILE...

For each file it finds the one payload document in the file's bytes and
checks, each with a tool of its own:

  signature   the signature element over the signed metadata (the text
              between the root start tag and the signature element), with
              "openssl dgst -sha256 -verify" and the public key; the key id
              must be the one given
  media hash  the SHA-256 in the metadata's Media element against the
              file's audio bytes, found by reading the container here:
              FLAC   from the end of the metadata blocks to the end of the file
              WAV    the "data" chunk's payload
              AIFF   the "SSND" chunk's payload (offset and block size included)
              MP4    the top-level "mdat" box's payload after its real header

One line per file: "verified: FILE: ..." with what was checked, or
"NOT verified: FILE: ..." with the first thing that does not hold.
Exit status: 0 when every file verified, 1 otherwise, 2 for bad usage.
"""

import argparse
import base64
import hashlib
import os
import re
import struct
import subprocess
import sys
import tempfile

PAYLOAD_START = b'<?xml version="1.0" encoding="utf-8"?><uits:UITS'
PAYLOAD_END = b"</uits:UITS>"


class NotVerified(Exception):
    pass


def flac_audio(data):
    if data[:4] != b"fLaC":
        raise NotVerified("no FLAC stream marker")
    at = 4
    while True:
        if at + 4 > len(data):
            raise NotVerified("the FLAC metadata blocks run past the end")
        header = data[at]
        length = int.from_bytes(data[at + 1:at + 4], "big")
        at += 4 + length
        if header & 0x80:
            break
    if at >= len(data):
        raise NotVerified("no FLAC frames after the metadata")
    return at, len(data)


def iff_chunk(data, first, big_endian, wanted):
    at = first
    while at + 8 <= len(data):
        name = data[at:at + 4]
        size = struct.unpack(">I" if big_endian else "<I", data[at + 4:at + 8])[0]
        if name == wanted:
            if at + 8 + size > len(data):
                raise NotVerified("the %s chunk runs past the end" % wanted.decode())
            return at + 8, at + 8 + size
        at += 8 + size + (size & 1)
    raise NotVerified("no %s chunk" % wanted.decode())


def mp4_audio(data):
    at = 0
    while at + 8 <= len(data):
        size, name = struct.unpack(">I4s", data[at:at + 8])
        header = 8
        if size == 1:
            if at + 16 > len(data):
                break
            size = struct.unpack(">Q", data[at + 8:at + 16])[0]
            header = 16
        elif size == 0:
            size = len(data) - at
        if size < header or at + size > len(data):
            raise NotVerified("a top-level box runs past the end")
        if name == b"mdat":
            return at + header, at + size
        at += size
    raise NotVerified("no mdat box")


def audio_range(data):
    if data[:4] == b"fLaC":
        return "FLAC", flac_audio(data)
    if data[:4] == b"RIFF" and data[8:12] == b"WAVE":
        return "WAV", iff_chunk(data, 12, False, b"data")
    if data[:4] == b"FORM" and data[8:12] in (b"AIFF", b"AIFC"):
        return "AIFF", iff_chunk(data, 12, True, b"SSND")
    if data[4:8] == b"ftyp":
        return "MP4", mp4_audio(data)
    raise NotVerified("not a FLAC, WAV, AIFF or MP4 file")


def verify_signature(signed, signature_b64, public_key):
    try:
        signature = base64.b64decode(signature_b64, validate=True)
    except ValueError:
        raise NotVerified("the signature is no base64")
    with tempfile.TemporaryDirectory(prefix="uits-verify-") as work:
        text = os.path.join(work, "signed.txt")
        sig = os.path.join(work, "signature.bin")
        with open(text, "wb") as f:
            f.write(signed)
        with open(sig, "wb") as f:
            f.write(signature)
        done = subprocess.run(["openssl", "dgst", "-sha256", "-verify", public_key, "-signature", sig, text],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0 or b"Verified OK" not in done.stdout:
        said = done.stdout.decode("utf-8", "replace").strip().splitlines()
        raise NotVerified("openssl does not verify the signature (%s)" % (said[0] if said else "no answer"))


def verify(path, public_key, key_id):
    with open(path, "rb") as f:
        data = f.read()
    start = data.find(PAYLOAD_START)
    if start < 0:
        raise NotVerified("no UITS payload")
    end = data.find(PAYLOAD_END, start)
    if end < 0:
        raise NotVerified("the UITS payload has no end")
    if data.find(PAYLOAD_START, end) >= 0:
        raise NotVerified("more than one UITS payload")
    document = data[start:end]
    root_end = document.find(b">", len(PAYLOAD_START))
    signature_at = document.find(b"<signature")
    if root_end < 0 or signature_at < root_end:
        raise NotVerified("no signature element after the metadata")
    signed = document[root_end + 1:signature_at]
    element = re.fullmatch(rb'<signature algorithm="RSA2048" canonicalization="none" keyID="([0-9A-Fa-f]{40})">'
                           rb'([A-Za-z0-9+/=]+)</signature>', document[signature_at:])
    if not element:
        raise NotVerified("the signature element is not one the system writes")
    if key_id and element.group(1).decode().lower() != key_id.lower():
        raise NotVerified("signed under key id %s, not %s" % (element.group(1).decode(), key_id))
    verify_signature(signed, element.group(2), public_key)

    media = re.findall(rb'<Media algorithm="SHA256">([0-9a-f]{64})</Media>', signed)
    if len(media) != 1:
        raise NotVerified("the signed metadata holds %d media hashes, not one" % len(media))
    kind, (first, last) = audio_range(data)
    actual = hashlib.sha256(data[first:last]).hexdigest()
    if actual != media[0].decode():
        raise NotVerified("the media hash is not the SHA-256 of the %s audio bytes %d-%d" % (kind, first, last))
    return "signature by key %s, media hash over the %s audio bytes %d-%d" % (
        element.group(1).decode(), kind, first, last)


def main():
    parser = argparse.ArgumentParser(description="Checks the UITS payloads of delivered tracks")
    parser.add_argument("--public-key", required=True, help="the signing key's public half (PEM)")
    parser.add_argument("--key-id", help="the 40 hexadecimal digits the payloads must name")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    if not os.path.isfile(args.public_key):
        parser.error("no public key file %s" % args.public_key)
    failed = 0
    for path in args.files:
        try:
            print("verified: %s: %s" % (path, verify(path, args.public_key, args.key_id)))
        except (NotVerified, OSError) as problem:
            print("NOT verified: %s: %s" % (path, problem))
            failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
