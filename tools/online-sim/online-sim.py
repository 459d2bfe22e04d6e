#!/usr/bin/env python3
"""Local stand-in for the online services the tool library talks to, for tests.

One server (HTTPS with --cert/--key, else plain HTTP) answers every service
from one JSON state file. Each service has a section of the state and routes
of its own; the route names below are the ones the control file and the
request log use.

Movie database (state "moviedb"; every route checks the query parameter
"api_key" against "api_key" and answers 401 when it differs):
  movie-search    GET /3/search/movie?api_key&query&language
                  -> {"page": 1, "results": [...], "total_results": n}, the
                  results listed under the query (ignoring case) in "searches"
  movie-details   GET /3/movie/<id>?api_key&language
  movie-keywords  GET /3/movie/<id>/keywords?api_key
  movie-releases  GET /3/movie/<id>/releases?api_key
  movie-images    GET /3/movie/<id>/images?api_key
  movie-casts     GET /3/movie/<id>/casts?api_key
                  -> "movies"[id][part] with part "details", "keywords",
                  "releases", "images" or "casts": an object is sent as JSON
                  (with "id" added), a text as it is; 404 when missing

TV series database (state "tvdb"; the key in the path must equal "api_key",
else 401):
  tvdb-mirrors    GET /api/<key>/mirrors.xml -> Mirrors / Mirror (id,
                  mirrorpath, typemask) from "mirrors", a list of objects
                  whose keys become elements in order; "{base}" in a value is
                  this server's own scheme, host and port. A text "mirrors"
                  is sent as it is.
  tvdb-search     GET /api/GetSeries.php?seriesname&language -> Data / Series
                  from "searches" (listed under the name, ignoring case),
                  each object's keys as elements in order
  tvdb-archive    GET /api/<key>/series/<id>/all/en.zip -> a zip archive of
                  "series"[id]["files"] (name -> text), built with zipfile,
                  with Last-Modified from "series"[id]["modified"] (seconds
                  since 1970, default 1300000000); a request whose
                  If-Modified-Since is not earlier gets 304 without a body

Optional components (state "components": key -> version -> {"files":
{name: text}}; a name ending in "/" is a folder entry):
  component       GET /cgi-bin/redirects/PD/v18/redirect.pl?type=dependency
                  &prodname&version&dependency_name&dependency_version
                  -> the package of that key and version, a zip archive of
                  its files built once per state; 404 for another "type" or
                  an unknown key or version

Last.fm (state "lastfm": "api_key", "secret", "users" (name -> {"subscriber":
0 or 1}), "sessions" (session key -> user name, valid from the start),
"web_user" (the user who confirms on the authorisation page), "artists"
(name -> {"images": [{"sizes": [{"name", "width", "height", "url"}]}],
"similar": [{"name", "match"}]}, names ignoring case; a text is sent as the
whole reply) and "stations" (station URL -> {"type", "name", "url",
"supportsdiscovery", "tracks": [{"title", "creator", "album", "location",
"duration"}]})). Replies are "lfm" documents; a refused request gets
status "failed" with an "error" code (HTTP 400, 403 for 4, 9, 10, 13 and 14,
503 for 11 and 16, 429 for 29):
  lastfm          GET or form POST /2.0/ with "method" one of auth.getToken
                  (a new token), auth.getSession (the token, once confirmed
                  on the page: a new session key; 4 for an unknown token, 14
                  for one not confirmed), artist.getImages, artist.getSimilar,
                  track.updateNowPlaying, track.scrobble (both need "sk": 9
                  for an unknown one; scrobbles are recorded), radio.tune (a
                  subscriber's session: 12 otherwise; 20 for an unknown
                  station) and radio.getPlaylist (the station last tuned in
                  the session, as XSPF); 3 for another method, 10 for a wrong
                  "api_key", 6 for a missing parameter. Every "api_sig" is
                  checked (the MD5 of the sorted names and values but
                  "format", "callback" and "api_sig", then the secret): 13
                  when it is wrong, or missing where the method needs one
                  (auth.getSession, track.*, radio.*).
  lastfm-auth     GET /api/auth?api_key&token -> the authorisation page; the
                  token becomes confirmed for "web_user"
Tokens, sessions made here and tuned stations live as long as the server.

Pages of the internet image search. In every state text below "{base}"
stands for this server's own scheme, host and port and "{port}" for the
port; a text given instead of a list or object is sent as it is (text/html).
Their log lines add "host" (the Host header) and "query" (the raw query
text; the backdrop key in the path is shown as "<key>"):
  amazon-search   GET /exec/obidos/external-search?keyword&mode -> the
                  online store's result page for "amazon"."searches"[keyword]
                  (keyword decoded, ignoring case): a list of {"title",
                  "asin" or "link"} rendered with the markers
                  'class="resultCount">Showing',
                  '<span class="resultindex">N.</span>' and
                  '<span class="srTitle">TITLE</span>' before each row's
                  link (default "{base}/dp/<asin>")
  amazon-product  GET /dp/<asin> -> "amazon"."products"[asin]: {"image"} as
                  'registerImage("original_image", "IMAGE", ...)'
  store2-search   GET /retail/searchresults.asp?search_store&querytype&qu&loc
                  -> "store2"."searches"[qu]: a list of {"title", "sku" or
                  "link"}, each row's link (default
                  "/retail/product.asp?sku=<sku>") within 128 characters
                  before 'class="medBlueText"><b>TITLE', rows far apart
  store2-product  GET /retail/product.asp?sku -> "store2"."products"[sku]:
                  {"image"} as an <img src="IMAGE">
  image-search    GET /images?q&tbs&... -> "images"."searches"[q]: a list of
                  raw "imgurl=" values, each in a result link
                  'href="http://<Host>/imgres?imgurl=VALUE&amp;...&amp;h=500"'
  cover-art       GET /duzedi_get_coverart.php?title&artist ->
                  "coverart"["<artist>|<title>"]: {"image"} as
                  "<img src='IMAGE'>", a text as it is; 404 when missing
  rura, rura-test GET /cgi-bin/CoverArtGetList.cgi and
                  /cgi-bin/test/CoverArtGetList.cgi?Artist&Album&Tool ->
                  RURA / CoverArt / URL of "rura"["<artist>|<album>"] (a null
                  item: a CoverArt without URL); lines of the second
                  listener (--second-port-file) add "listener": "second"
  backdrop-search GET /api/<key>/searchXML?keywords&... -> search / images /
                  image (id, mb_name) of "backdrops"."searches"[keywords]
                  (ignoring case); 401 when the key differs from
                  "backdrops"."api_key"
  page            GET or HEAD of any other path whose page is in
                  "sites"[host without port][path with query, else path]:
                  {"type": Content-Type (default text/html), "body": text,
                  "pad": bytes of blanks appended}, or a text as text/html
The control's "lastfm_error": {"methods": [...], "code": n} answers those
methods (every one without the list) with that error code after the checks.

The state is read again whenever the file changes, so a test may edit it
between requests.

Faults (--control, JSON, read again before every request). Each one that
takes "routes" applies to the routes listed there, to every route when the
list is missing:
  "status": {"route": code}         answer with that status ("*": every route)
  "rate_limit": {"routes": [...], "retry_after": seconds}
                                    429 with Retry-After (default 30)
  "truncate": {"routes": [...]}     announce the whole body, send half, close
  "corrupt": {"routes": [...]}      64 bytes in the middle of the body flipped
  "hostile_entry": {"name": text, "data": text, "mode": octal text}
                                    the archive gains this entry after its
                                    files; a "mode" gives it Unix attributes
                                    ("120777": a symbolic link to the data)
  "bomb": megabytes                 the archive gains "bomb.bin" of that many
                                    zero bytes (a ratio far above 200:1)
  "bad_crc": {"routes": [...]}      the first entry of an archive has its CRC
                                    changed in its local header and in the
                                    central directory alike, so only its
                                    data fails the check
  "redirect": {"routes": [...], "location": url}
                                    302 to the location
  "stall": {"routes": [...], "seconds": n, "after_bytes": n}
                                    hold the reply (at most 120 s) before
                                    answering, or with "after_bytes" after
                                    the headers and that many bytes of a
                                    200 body; a client that closes the
                                    connection meanwhile ends the hold

With --log, one JSON line per request: "method", "route", "path" (with the
key in a TV database path shown as "<key>"), "params" (the query parameter
and form field names in order, never their values), "key_ok" where the route checks a key,
"if_modified_since" (whether the header came) and "outcome". A held reply
logs a line with "outcome": "held" when the hold starts, and one with
"outcome": "client closed" and "held_ms" when the client closes it.
A POST adds "body_ascii" (whether its body was pure ASCII, as a
percent-encoded form is). Last.fm lines add "lfm_method", "sig_ok" and
"values" (name -> value) with
"sk", "api_sig" and "token" shown as "<masked>"; the secret is never logged.

The server ends by itself when the process that started it ends.

Other services add their section of the state, their routes to ROUTES and
their handlers below.
"""

import argparse
import email.utils
import hashlib
import http.server
import io
import json
import os
import re
import secrets
import select
import sys
import threading
import time
import urllib.parse
import zipfile
from xml.sax.saxutils import escape

# The shared server lives in tools/common/; it is imported from the source
# tree, so no byte-code is written there.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), os.pardir, "common"))
import kvhttps  # noqa: E402

DEFAULT_MODIFIED = 1300000000
MAX_STALL = 120.0

# (route name, path pattern); the first match wins. A "key" group is the
# key in the path, which the log never shows.
ROUTES = [
    ("movie-search", re.compile(r"^/3/search/movie$")),
    ("movie-details", re.compile(r"^/3/movie/(?P<id>-?\d+)$")),
    ("movie-keywords", re.compile(r"^/3/movie/(?P<id>-?\d+)/keywords$")),
    ("movie-releases", re.compile(r"^/3/movie/(?P<id>-?\d+)/releases$")),
    ("movie-images", re.compile(r"^/3/movie/(?P<id>-?\d+)/images$")),
    ("movie-casts", re.compile(r"^/3/movie/(?P<id>-?\d+)/casts$")),
    ("tvdb-search", re.compile(r"^/api/GetSeries\.php$")),
    ("tvdb-mirrors", re.compile(r"^/api/(?P<key>[^/]+)/mirrors\.xml$")),
    ("tvdb-archive", re.compile(r"^/api/(?P<key>[^/]+)/series/(?P<id>-?\d+)/all/en\.zip$")),
    ("component", re.compile(r"^/cgi-bin/redirects/PD/v18/redirect\.pl$")),
    ("lastfm", re.compile(r"^/2\.0/?$")),
    ("lastfm-auth", re.compile(r"^/api/auth$")),
    ("amazon-search", re.compile(r"^/exec/obidos/external-search$")),
    ("amazon-product", re.compile(r"^/dp/(?P<id>[^/]+)$")),
    ("store2-search", re.compile(r"^/retail/searchresults\.asp$")),
    ("store2-product", re.compile(r"^/retail/product\.asp$")),
    ("image-search", re.compile(r"^/images$")),
    ("cover-art", re.compile(r"^/duzedi_get_coverart\.php$")),
    ("rura", re.compile(r"^/cgi-bin/CoverArtGetList\.cgi$")),
    ("rura-test", re.compile(r"^/cgi-bin/test/CoverArtGetList\.cgi$")),
    ("backdrop-search", re.compile(r"^/api/(?P<key>[^/]+)/searchXML$")),
]

# Routes of the image search's pages: their log lines show the raw query.
PAGE_ROUTES = {"amazon-search", "amazon-product", "store2-search", "store2-product", "image-search",
               "cover-art", "rura", "rura-test", "backdrop-search", "page"}

# Archive entries get one fixed date, so an archive's bytes follow from its
# files alone.
ENTRY_DATE = (2011, 3, 13, 7, 6, 40)


class State:
    """The JSON state file, read again when it changes."""

    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()
        self.stamp = None
        self.data = {}
        # Component packages of the current data, by (key, version).
        self.packages = {}

    def get(self):
        with self.lock:
            try:
                info = os.stat(self.path)
                stamp = (info.st_mtime_ns, info.st_size, info.st_ino)
                if stamp != self.stamp:
                    with open(self.path, "r", encoding="utf-8") as f:
                        data = json.load(f)
                    self.data = data if isinstance(data, dict) else {}
                    self.stamp = stamp
                    self.packages = {}
            except (OSError, ValueError):
                pass
            return self.data

    def package(self, key, version, build):
        """The package of a component version, built by build() once per
        state; None when build gives None."""
        with self.lock:
            if (key, version) not in self.packages:
                self.packages[(key, version)] = build()
            return self.packages[(key, version)]


class Services:
    def __init__(self, state_path, control_path, log_path):
        self.state = State(state_path)
        self.control_path = control_path
        self.log_path = log_path
        self.log_lock = threading.Lock()
        self.lastfm = LastFMSessions()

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
        with self.log_lock:
            with open(self.log_path, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry) + "\n")


def applies(fault, route):
    """Whether a fault with an optional "routes" list is on for the route."""
    if not isinstance(fault, dict):
        return bool(fault)
    routes = fault.get("routes")
    return routes is None or route in routes


def xml_element(name, value):
    return "<%s>%s</%s>" % (name, escape(str(value)), name)


def http_date(seconds):
    return email.utils.formatdate(seconds, usegmt=True)


def plain_archive(files):
    """A zip archive of name -> text, entries in order, one fixed date."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, text in files.items():
            archive.writestr(zipfile.ZipInfo(name, date_time=ENTRY_DATE), text,
                             compress_type=zipfile.ZIP_DEFLATED)
    return buffer.getvalue()


def alter_first_crc(body):
    """The archive with one bit of its first entry's CRC flipped in the
    local header (offset 14) and in the first central directory record
    (offset 16)."""
    data = bytearray(body)
    central = data.find(b"PK\x01\x02")
    if data[:4] != b"PK\x03\x04" or central < 0:
        return body
    data[14] ^= 1
    data[central + 16] ^= 1
    return bytes(data)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "OnlineSim/1.0"
    sys_version = ""

    def log_message(self, fmt, *args):
        if self.server.verbose:
            sys.stderr.write("online-sim: " + (fmt % args) + "\n")

    # --- plumbing ---------------------------------------------------------

    def own_base(self):
        host = self.headers.get("Host") or "%s:%d" % self.server.server_address[:2]
        return "%s://%s" % ("https" if self.server.tls else "http", host)

    def finish_entry(self, outcome):
        self.entry["outcome"] = outcome
        self.server.services.log(self.entry)

    def send_body(self, status, body, content_type, headers=None):
        if isinstance(body, str):
            body = body.encode("utf-8")
        control = self.control
        route = self.route
        if status == 200 and "corrupt" in control and applies(control["corrupt"], route) and body:
            middle = len(body) // 2
            start = max(0, middle - 32)
            body = body[:start] + bytes(b ^ 0x5A for b in body[start:start + 64]) + body[start + 64:]
        truncate = status == 200 and "truncate" in control and applies(control["truncate"], route)
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.end_headers()
        if self.command == "HEAD":
            return
        if truncate:
            self.wfile.write(body[:len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        stall = control.get("stall")
        if status == 200 and isinstance(stall, dict) and applies(stall, route) and "after_bytes" in stall:
            first = max(0, min(int(stall["after_bytes"]), len(body)))
            self.wfile.write(body[:first])
            self.wfile.flush()
            if not self.hold(stall):
                return
            body = body[first:]
        self.wfile.write(body)

    def send_json(self, status, value):
        # Non-ASCII text goes as UTF-8, not as \u escapes.
        text = value if isinstance(value, str) else json.dumps(value, ensure_ascii=False)
        self.send_body(status, text, "application/json; charset=utf-8")

    def send_xml(self, status, text):
        self.send_body(status, text, "text/xml; charset=utf-8")

    def client_closed(self):
        """True when the client has closed the connection (or sent bytes,
        which no client does while it waits for its reply)."""
        try:
            readable, _, _ = select.select([self.connection], [], [], 0)
            if not readable:
                return False
            self.connection.settimeout(0.5)
            try:
                return self.connection.recv(1) == b""
            finally:
                self.connection.settimeout(None)
        except TimeoutError:
            return False  # part of a TLS record: not a close
        except (OSError, ValueError):
            return True

    def hold(self, stall):
        """Holds the reply; False when the client went away meanwhile."""
        try:
            seconds = min(float(stall.get("seconds", 0)), MAX_STALL)
        except (TypeError, ValueError):
            seconds = 0.0
        if seconds <= 0:
            return True
        held = dict(self.entry)
        held["outcome"] = "held"
        self.server.services.log(held)
        start = time.monotonic()
        while time.monotonic() - start < seconds:
            if self.client_closed():
                closed = dict(self.entry)
                closed["outcome"] = "client closed"
                closed["held_ms"] = int((time.monotonic() - start) * 1000)
                self.server.services.log(closed)
                self.close_connection = True
                return False
            time.sleep(0.05)
        return True

    # --- requests ---------------------------------------------------------

    def do_GET(self):
        self.form_pairs = []
        self.handle_request()

    def do_HEAD(self):
        self.form_pairs = []
        self.handle_request()

    def do_POST(self):
        # The body is read first: a held reply watches the connection for
        # the client closing it.
        try:
            length = int(self.headers.get("Content-Length") or 0)
        except ValueError:
            length = 0
        body = self.rfile.read(length) if length > 0 else b""
        self.body_ascii = all(b < 0x80 for b in body)
        self.form_pairs = urllib.parse.parse_qsl(body.decode("utf-8", "replace").rstrip("\0"),
                                                 keep_blank_values=True)
        self.handle_request()

    def handle_request(self):
        parsed = urllib.parse.urlsplit(self.path)
        self.query_pairs = urllib.parse.parse_qsl(parsed.query, keep_blank_values=True)
        self.query_pairs += self.form_pairs
        self.query = dict(self.query_pairs)
        self.control = self.server.services.control()
        self.state = self.server.services.state.get()
        self.route, self.match = None, None
        for name, pattern in ROUTES:
            found = pattern.match(parsed.path)
            if found:
                self.route, self.match = name, found
                break
        if not self.route and self.site_page(parsed) is not None:
            self.route = "page"
        logged_path = parsed.path
        if self.match and "key" in self.match.groupdict():
            start, end = self.match.span("key")
            logged_path = parsed.path[:start] + "<key>" + parsed.path[end:]
        elif not self.match:
            logged_path = re.sub(r"^/api/[^/]+/", "/api/<key>/", parsed.path)
        self.entry = {"method": self.command, "route": self.route or "unknown", "path": logged_path,
                      "params": [n for n, _ in self.query_pairs],
                      "if_modified_since": self.headers.get("If-Modified-Since") is not None}
        if self.command == "POST":
            self.entry["body_ascii"] = self.body_ascii
        if self.route in PAGE_ROUTES:
            self.entry["host"] = self.headers.get("Host", "")
            self.entry["query"] = parsed.query
        if self.server.listener:
            self.entry["listener"] = self.server.listener

        if not self.route:
            self.finish_entry("404")
            self.send_body(404, "Not Found", "text/plain")
            return
        if not self.apply_faults():
            return
        getattr(self, "route_" + self.route.replace("-", "_"))()

    def apply_faults(self):
        """Faults that replace the answer; False when one did."""
        control, route = self.control, self.route
        stall = control.get("stall")
        if isinstance(stall, dict) and applies(stall, route) and "after_bytes" not in stall and \
                not self.hold(stall):
            return False
        status = control.get("status")
        if isinstance(status, dict):
            code = status.get(route, status.get("*"))
            if code:
                self.finish_entry(str(int(code)))
                self.send_body(int(code), "fault", "text/plain")
                return False
        limit = control.get("rate_limit")
        if limit is not None and applies(limit, route):
            after = limit.get("retry_after", 30) if isinstance(limit, dict) else 30
            self.finish_entry("429")
            self.send_body(429, "rate limited", "text/plain", {"Retry-After": str(after)})
            return False
        redirect = control.get("redirect")
        if isinstance(redirect, dict) and applies(redirect, route) and redirect.get("location"):
            self.finish_entry("302")
            self.send_body(302, "", "text/plain", {"Location": redirect["location"]})
            return False
        return True

    # --- movie database ---------------------------------------------------

    def movie_section(self):
        section = self.state.get("moviedb")
        return section if isinstance(section, dict) else {}

    def movie_key_ok(self):
        ok = self.query.get("api_key") == self.movie_section().get("api_key")
        self.entry["key_ok"] = ok
        if not ok:
            self.finish_entry("401")
            self.send_json(401, {"status_code": 7, "status_message": "Invalid API key"})
        return ok

    def route_movie_search(self):
        if not self.movie_key_ok():
            return
        searches = self.movie_section().get("searches", {})
        wanted = self.query.get("query", "").casefold()
        results = []
        for name, listed in searches.items():
            if name.casefold() == wanted:
                results = listed
                break
        if isinstance(results, str):
            self.finish_entry("200")
            self.send_json(200, results)
            return
        self.finish_entry("200 results %d" % len(results))
        self.send_json(200, {"page": 1, "results": results, "total_pages": 1, "total_results": len(results)})

    def movie_part(self, part):
        if not self.movie_key_ok():
            return
        movie = self.movie_section().get("movies", {}).get(self.match.group("id"))
        value = movie.get(part) if isinstance(movie, dict) else None
        if value is None:
            self.finish_entry("404")
            self.send_json(404, {"status_code": 34, "status_message": "The resource could not be found."})
            return
        if isinstance(value, dict):
            value = dict(value)
            value.setdefault("id", int(self.match.group("id")))
        self.finish_entry("200")
        self.send_json(200, value)

    def route_movie_details(self):
        self.movie_part("details")

    def route_movie_keywords(self):
        self.movie_part("keywords")

    def route_movie_releases(self):
        self.movie_part("releases")

    def route_movie_images(self):
        self.movie_part("images")

    def route_movie_casts(self):
        self.movie_part("casts")

    # --- TV series database -----------------------------------------------

    def tvdb_section(self):
        section = self.state.get("tvdb")
        return section if isinstance(section, dict) else {}

    def tvdb_key_ok(self):
        ok = self.match.group("key") == self.tvdb_section().get("api_key")
        self.entry["key_ok"] = ok
        if not ok:
            self.finish_entry("401")
            self.send_body(401, "Invalid API key", "text/plain")
        return ok

    def xml_records(self, root, record, records):
        base = self.own_base()
        out = ['<?xml version="1.0" encoding="UTF-8" ?>', "<%s>" % root]
        for item in records:
            out.append("<%s>" % record)
            for key, value in item.items():
                out.append(xml_element(key, str(value).replace("{base}", base)))
            out.append("</%s>" % record)
        out += ["</%s>" % root, ""]
        return "\n".join(out)

    def route_tvdb_mirrors(self):
        if not self.tvdb_key_ok():
            return
        mirrors = self.tvdb_section().get("mirrors", [])
        if isinstance(mirrors, str):
            self.finish_entry("200")
            self.send_xml(200, mirrors.replace("{base}", self.own_base()))
            return
        self.finish_entry("200 mirrors %d" % len(mirrors))
        self.send_xml(200, self.xml_records("Mirrors", "Mirror", mirrors))

    def route_tvdb_search(self):
        wanted = self.query.get("seriesname", "").casefold()
        records = []
        for name, listed in self.tvdb_section().get("searches", {}).items():
            if name.casefold() == wanted:
                records = listed
                break
        self.finish_entry("200 series %d" % len(records))
        self.send_xml(200, self.xml_records("Data", "Series", records))

    def route_tvdb_archive(self):
        if not self.tvdb_key_ok():
            return
        series = self.tvdb_section().get("series", {}).get(self.match.group("id"))
        if not isinstance(series, dict):
            self.finish_entry("404")
            self.send_body(404, "Not Found", "text/plain")
            return
        modified = int(series.get("modified", DEFAULT_MODIFIED))
        since = self.headers.get("If-Modified-Since")
        if since:
            try:
                stamp = email.utils.parsedate_to_datetime(since).timestamp()
            except (TypeError, ValueError, IndexError, OverflowError):
                stamp = None
            if stamp is not None and stamp >= modified:
                self.finish_entry("304")
                self.send_response(304)
                self.send_header("Last-Modified", http_date(modified))
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
        body = self.build_archive(series.get("files", {}))
        self.finish_entry("200")
        self.send_body(200, body, "application/zip", {"Last-Modified": http_date(modified)})

    def build_archive(self, files):
        """The files as a zip archive with the archive faults of the control."""
        return self.archive_with_faults(plain_archive(files))

    def archive_with_faults(self, body):
        hostile = self.control.get("hostile_entry")
        hostile = hostile if isinstance(hostile, dict) and hostile.get("name") else None
        bomb = self.control.get("bomb")
        if hostile or bomb:
            buffer = io.BytesIO(body)
            with zipfile.ZipFile(buffer, "a", zipfile.ZIP_DEFLATED) as archive:
                if hostile:
                    # The name goes in exactly as given: "../", a leading "/"
                    # and a backslash are kept.
                    info = zipfile.ZipInfo(hostile["name"], date_time=ENTRY_DATE)
                    info.compress_type = zipfile.ZIP_DEFLATED
                    if hostile.get("mode"):
                        info.create_system = 3
                        info.external_attr = int(str(hostile["mode"]), 8) << 16
                    archive.writestr(info, hostile.get("data", "hostile"))
                if bomb:
                    size = int(float(bomb) * (1 << 20))
                    info = zipfile.ZipInfo("bomb.bin", date_time=ENTRY_DATE)
                    info.compress_type = zipfile.ZIP_DEFLATED
                    with archive.open(info, "w", force_zip64=size >= (1 << 31)) as out:
                        block = bytes(1 << 20)
                        left = size
                        while left > 0:
                            out.write(block[:min(left, len(block))])
                            left -= len(block)
            body = buffer.getvalue()
        fault = self.control.get("bad_crc")
        if fault is not None and applies(fault, self.route):
            body = alter_first_crc(body)
        return body

    # --- optional components ----------------------------------------------

    def route_component(self):
        if self.query.get("type") != "dependency":
            self.finish_entry("404")
            self.send_body(404, "Not Found", "text/plain")
            return
        key = self.query.get("dependency_name", "")
        version = self.query.get("dependency_version", "")
        section = self.state.get("components")
        versions = section.get(key) if isinstance(section, dict) else None
        component = versions.get(version) if isinstance(versions, dict) else None
        if not isinstance(component, dict):
            self.finish_entry("404")
            self.send_body(404, "Not Found", "text/plain")
            return
        package = self.server.services.state.package(
            key, version, lambda: plain_archive(component.get("files", {})))
        self.finish_entry("200")
        self.send_body(200, self.archive_with_faults(package), "application/zip")

    # --- Last.fm ------------------------------------------------------------

    def lastfm_section(self):
        section = self.state.get("lastfm")
        return section if isinstance(section, dict) else {}

    def lastfm_reply(self, inner):
        return '<?xml version="1.0" encoding="utf-8"?>\n<lfm status="ok">\n%s\n</lfm>\n' % inner

    def lastfm_fail(self, code, message="failed"):
        if code == 29:
            status = 429
        elif code in (11, 16):
            status = 503
        elif code in (4, 9, 10, 13, 14):
            status = 403
        else:
            status = 400
        self.finish_entry("error %d" % code)
        body = ('<?xml version="1.0" encoding="utf-8"?>\n<lfm status="failed">\n'
                '<error code="%d">%s</error>\n</lfm>\n' % (code, escape(message)))
        self.send_xml(status, body)

    def lastfm_ok(self, inner, outcome="200"):
        self.finish_entry(outcome)
        self.send_xml(200, self.lastfm_reply(inner))

    def lastfm_signature(self, secret):
        pairs = {n: v for n, v in self.query_pairs if n not in ("format", "callback", "api_sig")}
        text = "".join(n + pairs[n] for n in sorted(pairs)) + secret
        return hashlib.md5(text.encode("utf-8")).hexdigest()

    def lastfm_user(self, sessions, section):
        """The user of the request's "sk", or None."""
        key = self.query.get("sk", "")
        known = section.get("sessions", {})
        if isinstance(known, dict) and key in known:
            return known[key]
        return sessions.user_of(key)

    def route_lastfm(self):
        section = self.lastfm_section()
        sessions = self.server.services.lastfm
        method = self.query.get("method", "")
        self.entry["lfm_method"] = method
        self.entry["values"] = {n: ("<masked>" if n in ("sk", "api_sig", "token") else v)
                                for n, v in self.query_pairs}
        signed = method in ("auth.getSession", "track.updateNowPlaying", "track.scrobble", "radio.tune",
                            "radio.getPlaylist")
        if "api_sig" in self.query or signed:
            ok = self.query.get("api_sig") == self.lastfm_signature(str(section.get("secret", "")))
            self.entry["sig_ok"] = ok
            if not ok:
                return self.lastfm_fail(13, "Invalid method signature supplied")
        key_ok = self.query.get("api_key") == section.get("api_key")
        self.entry["key_ok"] = key_ok
        handler = {
            "auth.getToken": self.lastfm_get_token,
            "auth.getSession": self.lastfm_get_session,
            "artist.getImages": self.lastfm_images,
            "artist.getSimilar": self.lastfm_similar,
            "track.updateNowPlaying": self.lastfm_now_playing,
            "track.scrobble": self.lastfm_scrobble,
            "radio.tune": self.lastfm_tune,
            "radio.getPlaylist": self.lastfm_playlist,
        }.get(method)
        if not handler:
            return self.lastfm_fail(3, "Invalid Method")
        if not key_ok:
            return self.lastfm_fail(10, "Invalid API key")
        forced = self.control.get("lastfm_error")
        if isinstance(forced, dict) and forced.get("code") and \
                (forced.get("methods") is None or method in forced.get("methods")):
            return self.lastfm_fail(int(forced["code"]), "forced")
        handler(section, sessions)

    def lastfm_get_token(self, section, sessions):
        self.lastfm_ok("<token>%s</token>" % sessions.new_token())

    def lastfm_get_session(self, section, sessions):
        token = self.query.get("token", "")
        known, user = sessions.take_token(token)
        if not known:
            return self.lastfm_fail(4, "Invalid authentication token supplied")
        if user is None:
            return self.lastfm_fail(14, "This token has not been authorized")
        key = sessions.new_session(user)
        subscriber = int(section.get("users", {}).get(user, {}).get("subscriber", 0))
        self.lastfm_ok("<session>%s%s%s</session>" % (xml_element("name", user), xml_element("key", key),
                                                      xml_element("subscriber", subscriber)))

    def lastfm_artist(self, section):
        wanted = self.query.get("artist", "").casefold()
        for name, artist in section.get("artists", {}).items():
            if name.casefold() == wanted:
                return name, artist
        return None, None

    def lastfm_images(self, section, sessions):
        name, artist = self.lastfm_artist(section)
        if artist is None:
            return self.lastfm_fail(6, "The artist you supplied could not be found")
        images = artist.get("images", [])
        if isinstance(images, str):
            self.finish_entry("200")
            return self.send_xml(200, images)
        out = ['<images artist="%s" page="1" totalpages="1" total="%d">' % (escape(name), len(images))]
        for image in images:
            out.append("<image><title>%s</title><sizes>" % escape(name))
            for size in image.get("sizes", []):
                attrs = ' name="%s"' % escape(str(size.get("name", "")))
                for dimension in ("width", "height"):
                    if dimension in size:
                        attrs += ' %s="%s"' % (dimension, escape(str(size[dimension])))
                out.append("<size%s>%s</size>" % (attrs, escape(str(size.get("url", "")))))
            out.append("</sizes></image>")
        out.append("</images>")
        self.lastfm_ok("".join(out), "200 images %d" % len(images))

    def lastfm_similar(self, section, sessions):
        name, artist = self.lastfm_artist(section)
        if artist is None:
            return self.lastfm_fail(6, "The artist you supplied could not be found")
        similar = artist.get("similar", [])
        if isinstance(similar, str):
            self.finish_entry("200")
            return self.send_xml(200, similar)
        out = ['<similarartists artist="%s">' % escape(name)]
        for entry in similar:
            out.append("<artist>%s%s<url>https://www.last.fm/music/x</url></artist>" % (
                xml_element("name", entry.get("name", "")), xml_element("match", entry.get("match", ""))))
        out.append("</similarartists>")
        self.lastfm_ok("".join(out), "200 similar %d" % len(similar))

    def lastfm_track(self, section, sessions, fields):
        """The user of the session, after the required fields; None when refused."""
        user = self.lastfm_user(sessions, section)
        if user is None:
            self.lastfm_fail(9, "Invalid session key - Please re-authenticate")
            return None
        for field in fields:
            if field not in self.query:
                self.lastfm_fail(6, "Invalid parameters - Your request is missing a required parameter")
                return None
        return user

    def lastfm_now_playing(self, section, sessions):
        if self.lastfm_track(section, sessions, ("artist", "track")) is None:
            return
        self.lastfm_ok("<nowplaying>%s%s</nowplaying>" % (xml_element("track", self.query["track"]),
                                                          xml_element("artist", self.query["artist"])))

    def lastfm_scrobble(self, section, sessions):
        if self.lastfm_track(section, sessions, ("artist", "track", "timestamp")) is None:
            return
        self.lastfm_ok('<scrobbles accepted="1" ignored="0"><scrobble>%s%s%s</scrobble></scrobbles>' % (
            xml_element("track", self.query["track"]), xml_element("artist", self.query["artist"]),
            xml_element("timestamp", self.query["timestamp"])))

    def lastfm_tune(self, section, sessions):
        user = self.lastfm_track(section, sessions, ("station",))
        if user is None:
            return
        if not int(section.get("users", {}).get(user, {}).get("subscriber", 0)):
            return self.lastfm_fail(12, "This station is only available to paid last.fm subscribers")
        url = self.query["station"]
        station = section.get("stations", {}).get(url)
        if not isinstance(station, dict):
            return self.lastfm_fail(20, "There is not enough content to play this station")
        sessions.tune(self.query.get("sk", ""), url)
        self.lastfm_ok("<station>%s%s%s%s</station>" % (
            xml_element("type", station.get("type", "")), xml_element("name", station.get("name", "")),
            xml_element("url", station.get("url", url)),
            xml_element("supportsdiscovery", station.get("supportsdiscovery", 0))))

    def lastfm_playlist(self, section, sessions):
        if self.lastfm_track(section, sessions, ()) is None:
            return
        url = sessions.tuned(self.query.get("sk", ""))
        station = section.get("stations", {}).get(url) if url else None
        if not isinstance(station, dict):
            return self.lastfm_fail(6, "Invalid parameters - no station tuned")
        out = ['<playlist version="1" xmlns="http://xspf.org/ns/0/">',
               xml_element("title", station.get("name", "")), "<creator>Last.fm</creator><trackList>"]
        for track in station.get("tracks", []):
            out.append("<track>%s</track>" % "".join(xml_element(k, track[k]) for k in
                                                      ("location", "title", "creator", "album", "duration")
                                                      if k in track))
        out.append("</trackList></playlist>")
        self.lastfm_ok("".join(out), "200 tracks %d" % len(station.get("tracks", [])))

    def route_lastfm_auth(self):
        section = self.lastfm_section()
        key_ok = self.query.get("api_key") == section.get("api_key")
        self.entry["key_ok"] = key_ok
        user = section.get("web_user")
        if not key_ok or not user or not self.server.services.lastfm.confirm(self.query.get("token", ""), user):
            self.finish_entry("404")
            return self.send_body(404, "<html><body>Unknown token</body></html>", "text/html")
        self.finish_entry("200 confirmed")
        self.send_body(200, "<html><body>Application authorised</body></html>", "text/html")


    # --- pages of the internet image search ----------------------------------

    def section(self, name):
        value = self.state.get(name)
        return value if isinstance(value, dict) else {}

    def expand(self, text):
        return str(text).replace("{base}", self.own_base()).replace(
            "{port}", str(self.server.server_address[1]))

    def send_page(self, text, content_type="text/html; charset=utf-8", outcome="200"):
        self.finish_entry(outcome)
        self.send_body(200, self.expand(text), content_type)

    def not_found(self):
        self.finish_entry("404")
        self.send_body(404, "<html><body>Not Found</body></html>", "text/html")

    @staticmethod
    def lookup(table, wanted):
        """The entry of a name, ignoring case; None when missing."""
        if not isinstance(table, dict):
            return None
        for name, value in table.items():
            if name.casefold() == wanted.casefold():
                return value
        return None

    def route_amazon_search(self):
        rows = self.lookup(self.section("amazon").get("searches"), self.query.get("keyword", ""))
        if isinstance(rows, str):
            return self.send_page(rows)
        rows = rows if isinstance(rows, list) else []
        out = ["<html><head><title>Search results</title></head><body><div id=\"atfResults\">",
               '<h2 class="resultCount">Showing 1 - %d of %d Results</h2>' % (len(rows), len(rows))]
        for number, row in enumerate(rows, 1):
            link = row.get("link") or "{base}/dp/%s" % row.get("asin", "")
            out.append('<div class="result"><span class="resultindex">%d.</span> <div class="data">'
                       '<span class="srTitle">%s</span> <a href="%s">details</a></div></div>'
                       % (number, escape(row.get("title", "")), link))
        out.append("</div></body></html>")
        self.send_page("\n".join(out), outcome="200 rows %d" % len(rows))

    def route_amazon_product(self):
        product = self.lookup(self.section("amazon").get("products"), self.match.group("id"))
        if isinstance(product, str):
            return self.send_page(product)
        if not isinstance(product, dict):
            return self.not_found()
        self.send_page('<html><body><script>registerImage("original_image", "%s", '
                       '"<a href=\\"#\\">", "", 0, 0);</script></body></html>' % product.get("image", ""))

    def route_store2_search(self):
        rows = self.lookup(self.section("store2").get("searches"), self.query.get("qu", ""))
        if isinstance(rows, str):
            return self.send_page(rows)
        rows = rows if isinstance(rows, list) else []
        out = ["<html><head><title>Music search</title></head><body>", "<!-- %s -->" % ("results " * 30),
               "<table>"]
        for row in rows:
            link = row.get("link") or "/retail/product.asp?sku=%s" % row.get("sku", "")
            out.append('<tr><td><a href="%s"><img src="/thumbs/small.gif" border="0"></a></td>'
                       '<td><span class="medBlueText"><b>%s</b></span></td></tr>' % (link, escape(row.get("title", ""))))
            out.append('<tr><td class="spacer">%s</td></tr>' % ("&nbsp;" * 24))
        out.append("</table></body></html>")
        self.send_page("\n".join(out), outcome="200 rows %d" % len(rows))

    def route_store2_product(self):
        product = self.lookup(self.section("store2").get("products"), self.query.get("sku", ""))
        if isinstance(product, str):
            return self.send_page(product)
        if not isinstance(product, dict):
            return self.not_found()
        self.send_page('<html><body><img src="%s" border="0" alt="cover"></body></html>' % product.get("image", ""))

    def route_image_search(self):
        values = self.lookup(self.section("images").get("searches"), self.query.get("q", ""))
        if isinstance(values, str):
            return self.send_page(values)
        values = values if isinstance(values, list) else []
        host = self.headers.get("Host", "")
        out = ["<html><body>"]
        for value in values:
            out.append('<a href="http://%s/imgres?imgurl=%s&amp;imgrefurl=http://pages.example/&amp;h=500&amp;w=500">'
                       '<img src="/thumb.jpg"></a>' % (host, value))
        out.append("</body></html>")
        self.send_page("\n".join(out), outcome="200 results %d" % len(values))

    def route_cover_art(self):
        reply = self.section("coverart").get("%s|%s" % (self.query.get("artist", ""), self.query.get("title", "")))
        if isinstance(reply, dict):
            reply = "<html><body><img src='%s'></body></html>" % reply.get("image", "")
        if not isinstance(reply, str):
            return self.not_found()
        self.send_page(reply, "text/html; charset=iso-8859-1")

    def rura_list(self):
        items = self.section("rura").get("%s|%s" % (self.query.get("Artist", ""), self.query.get("Album", "")))
        if isinstance(items, str):
            return self.send_page(items, "text/xml")
        items = items if isinstance(items, list) else []
        out = ['<?xml version="1.0" encoding="ISO-8859-1"?>', "<RURA>"]
        for item in items:
            out.append("<CoverArt>%s</CoverArt>" % ("" if item is None else xml_element("URL", item)))
        out.append("</RURA>")
        self.send_page("\n".join(out), "text/xml", "200 items %d" % len(items))

    def route_rura(self):
        self.rura_list()

    def route_rura_test(self):
        self.rura_list()

    def route_backdrop_search(self):
        section = self.section("backdrops")
        ok = self.match.group("key") == section.get("api_key")
        self.entry["key_ok"] = ok
        if not ok:
            self.finish_entry("401")
            return self.send_body(401, "Invalid API key", "text/plain")
        images = self.lookup(section.get("searches"), self.query.get("keywords", ""))
        if isinstance(images, str):
            return self.send_page(images, "text/xml")
        images = images if isinstance(images, list) else []
        out = ['<?xml version="1.0" encoding="UTF-8"?>', "<search><images>"]
        for image in images:
            out.append("<image>%s%s</image>" % (xml_element("id", image.get("id", "")),
                                                xml_element("mb_name", image.get("mb_name", ""))))
        out.append("</images></search>")
        self.send_page("\n".join(out), "text/xml; charset=utf-8", "200 images %d" % len(images))

    def site_page(self, parsed):
        """The "sites" entry of the request's host and path, or None."""
        host = (self.headers.get("Host") or "").rsplit(":", 1)[0]
        site = self.lookup(self.section("sites"), host)
        if not isinstance(site, dict):
            return None
        full = parsed.path + ("?" + parsed.query if parsed.query else "")
        return site.get(full, site.get(parsed.path))

    def route_page(self):
        page = self.site_page(urllib.parse.urlsplit(self.path))
        if isinstance(page, str):
            return self.send_page(page)
        if not isinstance(page, dict):
            return self.not_found()
        body = self.expand(page.get("body", "")) + " " * int(page.get("pad", 0))
        self.finish_entry("200")
        self.send_body(200, body, page.get("type", "text/html; charset=utf-8"))


class LastFMSessions:
    """Tokens (confirmed or not), the session keys made here and the station
    each session tuned last."""

    def __init__(self):
        self.lock = threading.Lock()
        self.tokens = {}
        self.sessions = {}
        self.stations = {}

    def new_token(self):
        with self.lock:
            token = secrets.token_hex(16)
            self.tokens[token] = None
            return token

    def confirm(self, token, user):
        with self.lock:
            if token not in self.tokens:
                return False
            self.tokens[token] = user
            return True

    def take_token(self, token):
        """(known, user): a confirmed token is used up."""
        with self.lock:
            if token not in self.tokens:
                return False, None
            user = self.tokens[token]
            if user is not None:
                del self.tokens[token]
            return True, user

    def new_session(self, user):
        with self.lock:
            key = secrets.token_hex(16)
            self.sessions[key] = user
            return key

    def user_of(self, key):
        with self.lock:
            return self.sessions.get(key)

    def tune(self, key, url):
        with self.lock:
            self.stations[key] = url

    def tuned(self, key):
        with self.lock:
            return self.stations.get(key)


class Server(kvhttps.ThreadedServer):
    def __init__(self, address, services, tls_context, verbose, listener=None):
        self.services = services
        self.listener = listener
        super().__init__(address, Handler, tls_context, verbose)


def main():
    parser = argparse.ArgumentParser(description="Local online-services simulator")
    parser.add_argument("--state", required=True, help="JSON file of the services' data")
    parser.add_argument("--control", help="JSON file of faults, read before every request")
    parser.add_argument("--log", help="append one JSON line per request")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file", help="write the chosen port to this file")
    parser.add_argument("--second-port-file",
                        help="also listen on a second port (the cover-art list's test endpoint) and write it here")
    parser.add_argument("--cert", help="TLS certificate (PEM)")
    parser.add_argument("--key", help="TLS private key (PEM)")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()

    context = kvhttps.tls_context(parser, args.cert, args.key)

    # A test that dies without stopping the server must not leave it
    # behind, holding its port and the test's output.
    parent = os.getppid()

    def watch_parent():
        while os.getppid() == parent:
            time.sleep(0.5)
        os._exit(0)

    threading.Thread(target=watch_parent, daemon=True).start()

    services = Services(args.state, args.control, args.log)
    server = Server((args.host, args.port), services, context, args.verbose)
    if args.second_port_file:
        second = Server((args.host, 0), services, context, args.verbose, "second")
        threading.Thread(target=second.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True).start()
        kvhttps.write_port_file(args.second_port_file, second.server_address[1])
    kvhttps.serve(server, args.port_file)


if __name__ == "__main__":
    main()
