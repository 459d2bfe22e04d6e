#!/usr/bin/env python3
"""Scripted HTTP/HTTPS server on 127.0.0.1 for the transfer tests.

The port is chosen by the system; it is printed as "PORT <n>" and, with
--port-file, written to that file (atomically) once the server listens.

Every path answers from parameters given in the query string, or from the
entry of that path in a JSON script (--script), whose keys are the same
(query parameters win):

  status=N        reply status (default 200)
  body=TEXT       the reply body (default: a pattern, see size)
  size=N          a body of N pattern bytes: byte i is (i + shift) % 251
  shift=N         offset of that pattern (default 0): another version of a file
  header=N:V      an extra reply header (repeatable; a list in the script)
  type=T          Content-Type (default application/octet-stream)
  gzip=1          the body goes gzip-compressed with Content-Encoding: gzip
  gzip=accept     the same, but only to a request whose Accept-Encoding names gzip
  chunked=1       Transfer-Encoding: chunked
  nolength=1      no Content-Length; the connection closes after the body
  range=0         ignore a Range request (default: honour it with 206)
  partial=N       answer a request without Range with 206 and the first N
                  bytes (Content-Range bytes 0-(N-1)/size)
  etag=TAG        ETag: "TAG"; a Range whose If-Range names neither this tag
                  nor the Last-Modified text gets the whole body with 200
  headsize=N      HEAD answers with Content-Length N
  nohead=1        HEAD answers 405
  endless=1       no Content-Length and a body that never ends (pattern bytes
                  until the client closes the connection)
  block=N         bytes per write (default 4096)
  drip=MS         pause before each block
  delay=MS        pause before the reply
  drop=N          close the connection after N body bytes
  stallat=N       after N body bytes, send nothing more for stall seconds
  stall=S         length of that pause (default 30, at most 120)
  lastmod=DATE    Last-Modified; If-Modified-Since not older gives 304
  location=URL    Location header (use with status=302 and the like)
  file=PATH       the body is the bytes of that file
  icy=N           the body goes as an ICY stream: after every N bytes of it a
                  metadata block (a length byte L, then L x 16 bytes), and
                  the reply says icy-metaint: N; Range counts the stream's
                  bytes, metadata included
  icytitle=TEXT   the title of the next block, StreamTitle='TEXT';
                  (repeatable; blocks after the last title are empty)
  icyname=NAME    icy-name: NAME

The path /echo (any method) answers with the request as it arrived: the
request line, the header lines and, after an empty line, the body. Chunked
request bodies are decoded. A HEAD of it gets no body and no length.

The path /translate_t answers as a web translation page, unless body or file
is given. Its query must be exactly hl=en, ie=UTF8, langpair=en|CODE (CODE of
letters and '-') and text, and the text must hold no '%' (format codes go out
as tokens); otherwise the answer is 400. The page's "result_box" holds the
translation "«CODE» TEXT" in two pieces split at its middle space, HTML
escaped as UTF-8, the first token of the text ("abugadodo" + a letter)
capitalised. As its query is checked, its parameters come from the script:
the common ones (status, delay, drop, stallat...) and its own:
  failtext=T      answer 500 when the text holds T
  noresult=1      a page without the result part
  crlf=1          CR LF and a tab inside the first piece
  textlog=PATH    append each text asked for and a line end to that file
  holdfile=PATH   answer only once that file exists (at most 60 s)
"""

import argparse
import email.utils
import gzip
import html
import http.server
import json
import os
import re
import socket
import ssl
import sys
import threading
import time
import urllib.parse

# The shared server lives in tools/common/; it is imported from the source
# tree, so no byte-code is written there.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), os.pardir, "common"))
import kvhttps  # noqa: E402

SCRIPT = {}
STOP = threading.Event()


def pattern(n, shift=0):
    return bytes((i + shift) % 251 for i in range(n))


def icy_stream(body, interval, titles):
    """body with a metadata block after every interval bytes."""
    out = bytearray()
    block = 0
    for start in range(0, len(body), interval):
        piece = body[start:start + interval]
        out += piece
        if len(piece) < interval:
            break
        text = b""
        if block < len(titles):
            text = ("StreamTitle='%s';" % titles[block]).encode("latin-1", "replace")
        units = (len(text) + 15) // 16
        out.append(units)
        out += text.ljust(units * 16, b"\0")
        block += 1
    return bytes(out)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "KvTestServer/1.0"
    sys_version = ""

    def log_message(self, fmt, *args):
        if self.server.verbose:
            sys.stderr.write("testserver: " + (fmt % args) + "\n")

    # -- request pieces ------------------------------------------------------

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            out = b""
            while True:
                line = self.rfile.readline()
                size = int(line.split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return out
                out += self.rfile.read(size)
                self.rfile.readline()
        length = int(self.headers.get("Content-Length", "0") or "0")
        return self.rfile.read(length) if length > 0 else b""

    def params(self):
        parts = urllib.parse.urlsplit(self.path)
        merged = {}
        entry = SCRIPT.get(parts.path, {})
        for key, value in entry.items():
            merged[key] = value if isinstance(value, list) else [str(value)]
        for key, values in urllib.parse.parse_qs(parts.query, keep_blank_values=True).items():
            merged[key] = values
        return parts.path, merged

    # -- replies -------------------------------------------------------------

    def translation_page(self, one):
        """(status, body) of the web translation page for the request."""
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query, keep_blank_values=True)
        keys = sorted(query)
        if keys != ["hl", "ie", "langpair", "text"] or any(len(v) != 1 for v in query.values()):
            return 400, b"bad query"
        pair = query["langpair"][0]
        text = query["text"][0]
        if query["hl"][0] != "en" or query["ie"][0] != "UTF8" or not re.fullmatch(r"en\|[A-Za-z-]+", pair):
            return 400, b"bad query"
        if "%" in text:
            return 400, b"format code sent"
        log = one("textlog")
        if log:
            with open(log, "a", encoding="utf-8") as f:
                f.write(text + "\n")
        hold = one("holdfile")
        if hold:
            deadline = time.time() + 60
            while not os.path.exists(hold) and time.time() < deadline and not STOP.is_set():
                time.sleep(0.02)
        fail = one("failtext")
        if fail and fail in text:
            return 500, b"failed"
        if one("noresult") == "1":
            return 200, b"<html><body><div id=gt-res-content>nothing</div></body></html>"
        code = pair[3:]
        translated = re.sub(r"abugadodo([a-z])", lambda m: "Abugadodo" + m.group(1), text, count=1)
        translated = "\u00ab%s\u00bb %s" % (code, translated)
        spaces = [i for i, c in enumerate(translated) if c == " "]
        cut = spaces[len(spaces) // 2] + 1
        first, second = translated[:cut], translated[cut:]
        if one("crlf") == "1":
            middle = len(first) // 2
            first = first[:middle] + "\r\n\t" + first[middle:]
        title = html.escape(text, quote=True)
        page = ('<html><head><meta charset="utf-8"></head><body><div id=gt-res-content>'
                '<span id=result_box class="short_text"><span title="%s">%s</span> '
                '<span title="%s">%s</span></span></div></body></html>'
                % (title, html.escape(first, quote=False), title, html.escape(second, quote=False)))
        return 200, page.encode("utf-8")

    def send_all(self, data):
        self.wfile.write(data)
        self.wfile.flush()

    def drop(self):
        self.close_connection = True
        try:
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def echo(self, head_only):
        body = self.read_body()
        text = self.raw_requestline
        for name, value in self.headers.items():
            text += ("%s: %s\r\n" % (name, value)).encode("latin-1", "replace")
        text += b"\r\n" + body
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if head_only:
            # The size of an echo depends on the request that asks for it.
            self.end_headers()
            return
        self.send_header("Content-Length", str(len(text)))
        self.end_headers()
        self.send_all(text)

    def reply(self, head_only):
        path, p = self.params()
        one = lambda key, default=None: p[key][-1] if key in p else default
        self.read_body()

        delay = int(one("delay", "0"))
        if delay:
            time.sleep(delay / 1000.0)

        status = int(one("status", "200"))
        shift = int(one("shift", "0"))
        if head_only and one("nohead") == "1":
            status = 405
        if one("endless") == "1" and status == 200:
            self.endless(one, head_only, shift)
            return
        if "body" in p:
            body = one("body").encode("utf-8")
        elif "file" in p:
            with open(one("file"), "rb") as f:
                body = f.read()
        elif path == "/translate_t":
            page_status, body = self.translation_page(one)
            if page_status != 200:
                status = page_status
            p.setdefault("type", ["text/html; charset=utf-8"])
        else:
            body = pattern(int(one("size", "0")), shift)
        extra = []
        for item in p.get("header", []):
            name, _, value = item.partition(":")
            extra.append((name.strip(), value.strip()))
        if one("icy"):
            interval = max(1, int(one("icy")))
            body = icy_stream(body, interval, p.get("icytitle", []))
            extra.append(("icy-metaint", str(interval)))
            if one("icyname"):
                extra.append(("icy-name", one("icyname")))

        lastmod = one("lastmod")
        if lastmod:
            extra.append(("Last-Modified", lastmod))
            since = self.headers.get("If-Modified-Since")
            if since:
                try:
                    if email.utils.parsedate_to_datetime(since) >= email.utils.parsedate_to_datetime(lastmod):
                        status = 304
                except (TypeError, ValueError):
                    pass

        etag = one("etag")
        if etag:
            extra.append(("ETag", '"%s"' % etag))

        accepts = "gzip" in self.headers.get("Accept-Encoding", "").lower()
        if (one("gzip") == "1" or (one("gzip") == "accept" and accepts)) and status != 304:
            body = gzip.compress(body, mtime=0)
            extra.append(("Content-Encoding", "gzip"))

        total = len(body)
        wanted = self.headers.get("Range")
        condition = self.headers.get("If-Range")
        if wanted and condition is not None:
            current = ['"%s"' % etag] if etag else []
            if lastmod:
                current.append(lastmod)
            if condition.strip() not in current:
                wanted = None
        partial = one("partial")
        if not wanted and partial is not None and status == 200 and total > 0:
            count = max(1, min(int(partial), total))
            status = 206
            extra.append(("Content-Range", "bytes 0-%d/%d" % (count - 1, total)))
            body = body[:count]
        if wanted and one("range", "1") == "1" and status == 200 and wanted.startswith("bytes="):
            first_text, _, last_text = wanted[6:].partition("-")
            try:
                first = int(first_text)
                last = int(last_text) if last_text else total - 1
            except ValueError:
                first, last = 0, total - 1
            if first >= total:
                status = 416
                extra.append(("Content-Range", "bytes */%d" % total))
                body = b""
            else:
                last = min(last, total - 1)
                status = 206
                extra.append(("Content-Range", "bytes %d-%d/%d" % (first, last, total)))
                body = body[first:last + 1]
        if one("range", "1") == "1":
            extra.append(("Accept-Ranges", "bytes"))

        if status == 304:
            body = b""
        chunked = one("chunked") == "1"
        nolength = one("nolength") == "1"
        location = one("location")

        self.send_response(status)
        self.send_header("Content-Type", one("type", "application/octet-stream"))
        if location:
            self.send_header("Location", location)
        for name, value in extra:
            self.send_header(name, value)
        if status != 304:
            if chunked:
                self.send_header("Transfer-Encoding", "chunked")
            elif nolength:
                self.send_header("Connection", "close")
                self.close_connection = True
            elif head_only and one("headsize") is not None:
                self.send_header("Content-Length", one("headsize"))
            else:
                self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.flush()
        if head_only or status == 304:
            return

        block = max(1, int(one("block", "4096")))
        drip = int(one("drip", "0"))
        drop_at = int(one("drop", "-1"))
        stall_at = int(one("stallat", "-1"))
        stall = min(120.0, float(one("stall", "30")))
        limit = len(body) if drop_at < 0 else min(len(body), drop_at)
        sent = 0

        def send_upto(end):
            nonlocal sent
            while sent < end:
                if drip:
                    time.sleep(drip / 1000.0)
                piece = body[sent:min(end, sent + block)]
                if chunked:
                    self.send_all(b"%x\r\n" % len(piece) + piece + b"\r\n")
                else:
                    self.send_all(piece)
                sent += len(piece)

        if stall_at >= 0:
            send_upto(min(stall_at, limit))
            STOP.wait(stall)
        send_upto(limit)
        if limit < len(body):
            self.drop()
            return
        if chunked:
            self.send_all(b"0\r\n\r\n")

    def endless(self, one, head_only, shift):
        self.send_response(200)
        self.send_header("Content-Type", one("type", "application/octet-stream"))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.flush()
        self.close_connection = True
        if head_only:
            return
        block = max(1, int(one("block", "65536")))
        drip = int(one("drip", "0"))
        # Whole periods of the pattern, so that the stream is the pattern.
        piece = pattern(251 * max(1, block // 251), shift)
        while not STOP.is_set():
            if drip:
                time.sleep(drip / 1000.0)
            self.send_all(piece)

    def handle_one(self, head_only=False):
        try:
            if urllib.parse.urlsplit(self.path).path == "/echo":
                self.echo(head_only)
            else:
                self.reply(head_only)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            self.close_connection = True

    def do_GET(self):
        self.handle_one()

    def do_POST(self):
        self.handle_one()

    def do_PUT(self):
        self.handle_one()

    def do_HEAD(self):
        self.handle_one(head_only=True)


class Server(kvhttps.ThreadedServer):
    # A connection broken mid-request goes to handle_error (printed with
    # --verbose), as the scripted faults are tried out.
    quiet_broken_connections = False

    def __init__(self, address, tls_context, verbose):
        super().__init__(address, Handler, tls_context, verbose)


def main():
    parser = argparse.ArgumentParser(description="Scripted HTTP/HTTPS test server")
    parser.add_argument("--port-file", help="write the chosen port to this file")
    parser.add_argument("--port", type=int, default=0, help="port (default: chosen by the system)")
    parser.add_argument("--cert", help="TLS certificate (PEM); with --key the server speaks HTTPS")
    parser.add_argument("--key", help="TLS private key (PEM)")
    parser.add_argument("--script", help="JSON object: path -> reply parameters")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()

    if args.script:
        with open(args.script, "r", encoding="utf-8") as f:
            SCRIPT.update(json.load(f))

    context = kvhttps.tls_context(parser, args.cert, args.key)

    server = Server(("127.0.0.1", args.port), context, args.verbose)
    try:
        kvhttps.serve(server, args.port_file)
    finally:
        STOP.set()


if __name__ == "__main__":
    main()
