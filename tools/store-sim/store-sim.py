#!/usr/bin/env python3
"""Local stand-in for the store's web service, for tests and the demo.

It answers the three scripts the downloader posts to and serves the track
files:

  openOrders.php     form uid, hashid, password -> "<order>N</order>" per open
                     order of the customer, "<noorder/>" when there is none,
                     "<error>text</error>" when the log-in is refused
  stream_xml.php     form oid, hash, password -> order_master / order_detail /
                     albums / album / tracks / track
  orderComplete.php  query uid=digest, form orderid, uid, password -> "..1..\\n"
                     when the digest, the password and the order check out
                     (the order is then closed), else "..0..\\n"
  /files/<order>/<n> the n-th track file of the order (Range supported)
  /files/art/<order>/<n>  the picture file of the order's n-th album

With --release-version, also the downloader's release channels, up to date
at that version:
  /release/ReleaseChannels.txt   the base URL of the channels (this server's
                                 /release/)
  /release/<channel>/index.xml   a feed whose Linux entry has that version

The account hash is the lower-case hex MD5 of user name and password; the
completion digest is the lower-case hex MD5 of the service secret, the user
name, the account hash and the order id. The secret comes from --secret, the
environment variable QUORVANE_STORE_SECRET, or the client's own default in
downloader/KvStoreSettings.cpp.

State (--state, JSON; closed orders are written back):
  {"customers": [{"username": "u", "password": "p"}],
   "orders": [{"id": 1001, "customer": "u", "open": true,
               "albums": [{"artist_name": ..., "genre": ..., "year": ...,
                           "artwork": ..., "sampling_frequency": ...,
                           "tracks": [{"file": "relative/or/absolute",
                                       "format": "flac", ...}]}]}]}
Every album key but "tracks" and "artwork_file" and every track key but
"file" is sent as an element of that name; a track's "path" and "size"
default to the file's URL and size, an album's "artwork" to the URL of its
"artwork_file" when it has one.

Faults (--control, JSON, read again before every request):
  "status_500": true or a list of script names   answer 500
  "stall": seconds (at most 60), "stall_scripts": [...]   wait before answering
                            (logged at once with the outcome "stalling")
  "ignore_range": true      files come whole with 200
  "drop_mid_body": true     files stop after half the body
  "file_rate": bytes        each track transfer sends at most this many bytes
                            a second
  "wrong_digest": true      completion digests never match
  "complete_reply": text    the reply of an accepted completion
  "error_text": text        the error of a refused log-in
  "reply": {"script": text} a fixed reply for a script

With --log, one JSON line per request: the script, the names of the query
parameters and form fields in order, and the outcome (no values; a file
request's Range header is logged as "range"); a track transfer also logs a
line of the script "transfer" when its body starts and when it ends
("event": "start" or "end", with the order and the track index; a transfer
slowed by "file_rate" logs its end as its last slice goes out).
"""

import argparse
import hashlib
import http.server
import json
import os
import re
import sys
import threading
import time
import urllib.parse
from xml.sax.saxutils import escape

# The shared server lives in tools/common/; it is imported from the source
# tree, so no byte-code is written there.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), os.pardir, "common"))
import kvhttps  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SETTINGS_SOURCE = os.path.join(HERE, "..", "..", "downloader", "KvStoreSettings.cpp")


def md5_lower(text):
    return hashlib.md5(text.encode("utf-8")).hexdigest()


def default_secret():
    value = os.environ.get("QUORVANE_STORE_SECRET")
    if value:
        return value
    try:
        with open(SETTINGS_SOURCE, "r", encoding="utf-8") as f:
            for line in f:
                if "store-sim: service secret" in line:
                    found = re.search(r'L"([^"]*)"', line)
                    if found:
                        return found.group(1)
    except OSError:
        pass
    return None


class Store:
    def __init__(self, state_path, control_path, log_path, secret):
        self.state_path = state_path
        self.base_dir = os.path.dirname(os.path.abspath(state_path))
        self.control_path = control_path
        self.log_path = log_path
        self.secret = secret
        self.lock = threading.Lock()
        with open(state_path, "r", encoding="utf-8") as f:
            self.state = json.load(f)
        self.state.setdefault("customers", [])
        self.state.setdefault("orders", [])

    def control(self):
        if not self.control_path:
            return {}
        try:
            with open(self.control_path, "r", encoding="utf-8") as f:
                data = json.load(f)
            return data if isinstance(data, dict) else {}
        except (OSError, ValueError):
            return {}

    def log(self, entry):
        if not self.log_path:
            return
        with self.lock:
            with open(self.log_path, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry) + "\n")

    def save(self):
        temp = self.state_path + ".tmp"
        with open(temp, "w", encoding="utf-8") as f:
            json.dump(self.state, f, indent=1)
        os.replace(temp, self.state_path)

    def customer_by_login(self, uid, hashid, password):
        for c in self.state["customers"]:
            if c.get("username") == uid and c.get("password") == password and \
                    md5_lower(uid + password) == hashid:
                return c
        return None

    def customer_by_hash(self, hashid, password):
        for c in self.state["customers"]:
            if c.get("password") == password and md5_lower(c["username"] + password) == hashid:
                return c
        return None

    def order(self, order_id):
        for o in self.state["orders"]:
            if str(o.get("id")) == str(order_id):
                return o
        return None

    def track_file(self, track):
        path = track.get("file", "")
        return path if os.path.isabs(path) else os.path.join(self.base_dir, path)


def xml_element(name, value):
    return "<%s>%s</%s>" % (name, escape(str(value)), name)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "StoreSim/1.0"
    sys_version = ""

    def log_message(self, fmt, *args):
        if self.server.verbose:
            sys.stderr.write("store-sim: " + (fmt % args) + "\n")

    # --- plumbing ---------------------------------------------------------

    def send_text(self, status, text, content_type="text/xml; charset=utf-8"):
        body = text.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def read_form(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length < 0 or length > 1 << 20:
            return [], {}
        raw = self.rfile.read(length).decode("utf-8", "replace") if length else ""
        pairs = urllib.parse.parse_qsl(raw, keep_blank_values=True)
        return [n for n, _ in pairs], dict(pairs)

    def faults_for(self, control, script, entry):
        status = control.get("status_500")
        if status is True or (isinstance(status, list) and script in status):
            return "500"
        stall = control.get("stall")
        scripts = control.get("stall_scripts")
        if stall and (not scripts or script in scripts):
            # Logged before the wait, so a client can tell a stalled request
            # from one that never came.
            self.server.store.log(dict(entry, outcome="stalling"))
            time.sleep(min(float(stall), 60.0))
        return None

    # --- requests ---------------------------------------------------------

    def do_POST(self):
        self.handle_request()

    def do_GET(self):
        self.handle_request()

    def do_HEAD(self):
        self.handle_request()

    def handle_request(self):
        store = self.server.store
        parsed = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qsl(parsed.query, keep_blank_values=True)
        names, form = self.read_form() if self.command == "POST" else ([], {})
        script = parsed.path.rstrip("/").rsplit("/", 1)[-1]
        control = store.control()
        entry = {"method": self.command, "script": script, "query": [n for n, _ in query], "fields": names}

        if parsed.path.startswith("/files/art/"):
            script = "artwork"
            entry["script"] = script
        elif parsed.path.startswith("/files/"):
            script = "files"
            entry["script"] = script
        elif parsed.path.startswith("/release/") and self.server.release_version:
            script = "release"
            entry["script"] = script
        if self.faults_for(control, script, entry) == "500":
            entry["outcome"] = "500"
            store.log(entry)
            self.send_text(500, "Internal Server Error", "text/plain")
            return
        fixed = control.get("reply", {}).get(script) if isinstance(control.get("reply"), dict) else None
        if fixed is not None:
            entry["outcome"] = "fixed"
            store.log(entry)
            self.send_text(200, fixed, "text/plain")
            return

        if script == "openOrders.php":
            self.open_orders(store, control, form, entry)
        elif script == "stream_xml.php":
            self.stream_xml(store, control, form, entry)
        elif script == "orderComplete.php":
            self.order_complete(store, control, dict(query), form, entry)
        elif script == "files":
            self.send_file(store, control, parsed.path, entry)
        elif script == "release":
            self.release(store, parsed.path, entry)
        elif script == "artwork":
            self.send_artwork(store, parsed.path, entry)
        else:
            entry["outcome"] = "404"
            store.log(entry)
            self.send_text(404, "Not Found", "text/plain")

    def open_orders(self, store, control, form, entry):
        with store.lock:
            customer = store.customer_by_login(form.get("uid", ""), form.get("hashid", ""), form.get("password", ""))
            ids = [o["id"] for o in store.state["orders"]
                   if customer and o.get("customer") == customer["username"] and o.get("open", True)]
        if not customer:
            entry["outcome"] = "refused"
            store.log(entry)
            text = control.get("error_text", "Invalid username or password.")
            self.send_text(200, '<?xml version="1.0" encoding="UTF-8"?>\n' + xml_element("error", text) + "\n")
            return
        entry["outcome"] = "orders %d" % len(ids)
        store.log(entry)
        lines = [xml_element("order", i) for i in ids] or ["<noorder/>"]
        self.send_text(200, '<?xml version="1.0" encoding="UTF-8"?>\n' + "\n".join(lines) + "\n")

    def stream_xml(self, store, control, form, entry):
        with store.lock:
            customer = store.customer_by_hash(form.get("hash", ""), form.get("password", ""))
            order = store.order(form.get("oid", ""))
            if not customer or not order or order.get("customer") != customer["username"] or \
                    not order.get("open", True):
                order = None
            else:
                order = json.loads(json.dumps(order))
        if not order:
            entry["outcome"] = "refused"
            store.log(entry)
            self.send_text(200, '<?xml version="1.0" encoding="UTF-8"?>\n' + xml_element("error", "Unknown order") + "\n")
            return
        host = self.headers.get("Host") or "%s:%d" % self.server.server_address[:2]
        base = "%s://%s" % ("https" if self.server.tls else "http", host)
        out = ['<?xml version="1.0" encoding="UTF-8"?>', "<order_master>", "<order_detail>",
               xml_element("order_id", order["id"]), "<albums>"]
        index = 0
        for album_index, album in enumerate(order.get("albums", [])):
            out.append("<album>")
            fields = {k: v for k, v in album.items() if k not in ("tracks", "artwork_file")}
            if album.get("artwork_file") and not fields.get("artwork"):
                fields["artwork"] = "%s/files/art/%s/%d" % (base, order["id"], album_index)
            for key, value in fields.items():
                out.append(xml_element(key, value))
            out.append("<tracks>")
            for track in album.get("tracks", []):
                out.append("<track>")
                fields = {k: v for k, v in track.items() if k != "file"}
                if "path" not in fields:
                    fields["path"] = "%s/files/%s/%d" % (base, order["id"], index)
                if "size" not in fields:
                    try:
                        fields["size"] = os.path.getsize(store.track_file(track))
                    except OSError:
                        fields["size"] = ""
                for key, value in fields.items():
                    out.append(xml_element(key, value))
                out.append("</track>")
                index += 1
            out.append("</tracks>")
            out.append("</album>")
        out += ["</albums>", "</order_detail>", "</order_master>", ""]
        entry["outcome"] = "order %s tracks %d" % (order["id"], index)
        store.log(entry)
        self.send_text(200, "\n".join(out))

    def order_complete(self, store, control, query, form, entry):
        accepted = False
        order_id = form.get("orderid", "")
        digest = query.get("uid", "")
        secret = store.secret + ("-wrong" if control.get("wrong_digest") else "")
        with store.lock:
            order = store.order(order_id)
            if order and order.get("open", True) and digest and form.get("uid") == digest:
                for c in store.state["customers"]:
                    if c["username"] != order.get("customer") or c.get("password") != form.get("password"):
                        continue
                    account = md5_lower(c["username"] + c["password"])
                    if md5_lower(secret + c["username"] + account + str(order_id)) == digest:
                        accepted = True
                        order["open"] = False
                        store.save()
        entry["outcome"] = "closed %s" % order_id if accepted else "refused"
        store.log(entry)
        reply = control.get("complete_reply", "..1..\n") if accepted else "..0..\n"
        self.send_text(200, reply, "text/plain")

    def release(self, store, path, entry):
        scheme = "https" if self.server.tls else "http"
        base = "%s://%s/release/" % (scheme, self.headers.get("Host") or "localhost")
        parts = path.split("/")
        if path == "/release/ReleaseChannels.txt":
            entry["outcome"] = "base"
            store.log(entry)
            self.send_text(200, base + "\n", "text/plain")
        elif len(parts) == 4 and parts[3] == "index.xml" and parts[2] and parts[2] != "..":
            entry["outcome"] = "feed"
            store.log(entry)
            version = escape(self.server.release_version)
            self.send_text(200, '<?xml version="1.0" encoding="UTF-8"?>\n<Index version="1">\n'
                           "  <Entry>\n    <Name>QuorvaneDownloader</Name>\n    <Platform>Linux</Platform>\n"
                           "    <Version>%s</Version>\n    <URL>%s%s/quorvane-downloader_%s.deb</URL>\n"
                           "  </Entry>\n</Index>\n" % (version, base, parts[2], version))
        else:
            entry["outcome"] = "404"
            store.log(entry)
            self.send_text(404, "Not Found", "text/plain")
    def send_artwork(self, store, path, entry):
        parts = path.split("/")
        data = None
        if len(parts) >= 5:
            with store.lock:
                order = store.order(parts[3])
                albums = (order or {}).get("albums", [])
                try:
                    name = albums[int(parts[4])].get("artwork_file")
                except (ValueError, IndexError):
                    name = None
            if name:
                try:
                    with open(name if os.path.isabs(name) else os.path.join(store.base_dir, name), "rb") as f:
                        data = f.read()
                except OSError:
                    data = None
        if data is None:
            entry["outcome"] = "404"
            store.log(entry)
            self.send_text(404, "Not Found", "text/plain")
            return
        entry["outcome"] = "200"
        store.log(entry)
        self.send_response(200)
        self.send_header("Content-Type", "image/png")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def send_file(self, store, control, path, entry):
        parts = path.split("/")
        track = None
        if len(parts) >= 4:
            with store.lock:
                order = store.order(parts[2])
                tracks = [t for a in (order or {}).get("albums", []) for t in a.get("tracks", [])]
                try:
                    track = tracks[int(parts[3])]
                except (ValueError, IndexError):
                    track = None
        try:
            if track is None:
                raise OSError("no such track")
            with open(store.track_file(track), "rb") as f:
                data = f.read()
        except OSError:
            entry["outcome"] = "404"
            store.log(entry)
            self.send_text(404, "Not Found", "text/plain")
            return

        total = len(data)
        start, end = 0, total - 1
        status = 200
        wanted = self.headers.get("Range")
        if wanted:
            entry["range"] = wanted
        if wanted and not control.get("ignore_range"):
            found = re.fullmatch(r"bytes=(\d+)-(\d*)", wanted.strip())
            if not found:
                status = 416
            else:
                start = int(found.group(1))
                if found.group(2):
                    end = min(int(found.group(2)), total - 1)
                status = 206 if start < total and start <= end else 416
        entry["outcome"] = str(status)
        store.log(entry)
        if status == 416:
            self.send_response(416)
            self.send_header("Content-Range", "bytes */%d" % total)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        body = data[start:end + 1]
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Accept-Ranges", "bytes")
        self.send_header("Content-Length", str(len(body)))
        if status == 206:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, total))
        self.end_headers()
        if self.command == "HEAD":
            return
        transfer = {"script": "transfer", "order": parts[2], "track": parts[3]}
        store.log(dict(transfer, event="start"))
        ended = False
        try:
            if control.get("drop_mid_body"):
                self.wfile.write(body[:len(body) // 2])
                self.wfile.flush()
                self.close_connection = True
                return
            rate = control.get("file_rate")
            try:
                rate = int(rate) if rate else 0
            except (TypeError, ValueError):
                rate = 0
            if rate <= 0:
                self.wfile.write(body)
                return
            # Slices of a tenth of a second, so that a slowed transfer still
            # reports progress often. The end is logged as the last slice
            # goes out, before the client can have it: a slowed transfer's
            # end comes before anything the client starts after it.
            step = max(1, rate // 10)
            for at in range(0, len(body), step):
                if at:
                    time.sleep(step / float(rate))
                if at + step >= len(body):
                    store.log(dict(transfer, event="end"))
                    ended = True
                self.wfile.write(body[at:at + step])
                self.wfile.flush()
        finally:
            if not ended:
                store.log(dict(transfer, event="end"))


class Server(kvhttps.ThreadedServer):
    def __init__(self, address, store, tls_context, verbose, release_version=None):
        self.store = store
        self.release_version = release_version
        super().__init__(address, Handler, tls_context, verbose)


def main():
    parser = argparse.ArgumentParser(description="Local store web-service simulator")
    parser.add_argument("--state", required=True, help="JSON file of customers and orders")
    parser.add_argument("--control", help="JSON file of faults, read before every request")
    parser.add_argument("--log", help="append one JSON line per request")
    parser.add_argument("--secret", help="service secret of the completion digest")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file", help="write the chosen port to this file")
    parser.add_argument("--cert", help="TLS certificate (PEM)")
    parser.add_argument("--key", help="TLS private key (PEM)")
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("--release-version", help="serve release channels up to date at this version")
    args = parser.parse_args()

    secret = args.secret or default_secret()
    if not secret:
        parser.error("no service secret: use --secret or QUORVANE_STORE_SECRET")

    context = kvhttps.tls_context(parser, args.cert, args.key)

    store = Store(args.state, args.control, args.log, secret)
    server = Server((args.host, args.port), store, context, args.verbose, args.release_version)
    kvhttps.serve(server, args.port_file)


if __name__ == "__main__":
    main()
