#!/usr/bin/env python3
"""Writes the project's own default art as PNG files.

    make-art.py OUTDIR [SKINDIR]

Every picture is drawn here from code (no binary art is kept in the source
tree). Each entry of ART maps a file name to a function returning
(width, height, rows), where rows is a list of rows of (r, g, b, a) tuples;
ART goes into OUTDIR (the "Default Art/English" folder) and SKIN_ART into
SKINDIR (the default skin's folder), when it is given. Add a picture by
adding a function and an entry.
"""
import os
import struct
import sys
import zlib


def png_bytes(width, height, rows):
    """Encodes RGBA rows as an 8-bit truecolour-with-alpha PNG."""
    raw = bytearray()
    for row in rows:
        raw.append(0)  # filter type: none
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def solid(width, height, rgba):
    return width, height, [[rgba] * width for _ in range(height)]


def _coverage(inside, x, y, samples=4):
    """Share of a pixel's sample points for which inside(px, py) holds."""
    hits = 0
    for sy in range(samples):
        for sx in range(samples):
            if inside(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples):
                hits += 1
    return hits / (samples * samples)


def logo():
    """The program's logo: a rounded square shading from blue to teal, with a
    white arrow pointing down onto a bar (a download). The title-bar icon is
    read out of it at 16, 32, 64 and 128 pixels."""
    size = 128
    radius = 24.0
    inset = 4.0

    def in_square(px, py):
        lo, hi = inset + radius, size - inset - radius
        cx = min(max(px, lo), hi)
        cy = min(max(py, lo), hi)
        return (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2

    def in_arrow(px, py):
        # Shaft, head and the bar it points at.
        if 54 <= px <= 74 and 26 <= py <= 66:
            return True
        if 60 <= py <= 88 and abs(px - 64) <= (88 - py) * 1.15:
            return True
        return 34 <= px <= 94 and 94 <= py <= 102

    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            edge = _coverage(in_square, x, y)
            if edge == 0:
                row.append((0, 0, 0, 0))
                continue
            t = (x + y) / (2.0 * size)
            base = (int(30 + 10 * t), int(80 + 110 * t), int(200 - 40 * t))
            mark = _coverage(in_arrow, x, y)
            r, g, b = (int(c + (255 - c) * mark) for c in base)
            row.append((r, g, b, int(round(255 * edge))))
        rows.append(row)
    return size, size, rows


# File name (relative to OUTDIR) -> function drawing it.
ART = {
    "Logo.png": logo,
}
# File name (relative to SKINDIR) -> function drawing it.
SKIN_ART = {}


class Canvas:
    """A small RGBA drawing surface for the skin and icon pictures."""

    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.width = width
        self.height = height
        self.rows = [[fill] * width for _ in range(height)]

    def put(self, x, y, rgba):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.rows[y][x] = rgba

    def rect(self, x0, y0, x1, y1, rgba):
        """Fills [x0, x1) x [y0, y1)."""
        for y in range(max(y0, 0), min(y1, self.height)):
            for x in range(max(x0, 0), min(x1, self.width)):
                self.rows[y][x] = rgba

    def frame(self, x0, y0, x1, y1, rgba):
        """The one-pixel outline of [x0, x1) x [y0, y1)."""
        self.rect(x0, y0, x1, y0 + 1, rgba)
        self.rect(x0, y1 - 1, x1, y1, rgba)
        self.rect(x0, y0, x0 + 1, y1, rgba)
        self.rect(x1 - 1, y0, x1, y1, rgba)

    def disc(self, cx, cy, radius, rgba):
        for y in range(self.height):
            for x in range(self.width):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius * radius:
                    self.rows[y][x] = rgba

    def ring(self, cx, cy, outer, inner, rgba):
        for y in range(self.height):
            for x in range(self.width):
                d = (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2
                if inner * inner < d <= outer * outer:
                    self.rows[y][x] = rgba

    def polygon(self, points, rgba):
        """Fills a convex or simple polygon by pixel centres."""
        n = len(points)
        for y in range(self.height):
            for x in range(self.width):
                px, py = x + 0.5, y + 0.5
                inside = False
                for i in range(n):
                    (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
                    if (ay > py) != (by > py) and px < ax + (py - ay) * (bx - ax) / (by - ay):
                        inside = not inside
                if inside:
                    self.rows[y][x] = rgba

    def line(self, x0, y0, x1, y1, rgba, width=1):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(steps + 1):
            t = i / steps
            x = x0 + (x1 - x0) * t
            y = y0 + (y1 - y0) * t
            for dy in range(width):
                for dx in range(width):
                    self.put(int(x) + dx, int(y) + dy, rgba)

    def paste(self, other, x0, y0):
        for y in range(other.height):
            for x in range(other.width):
                self.put(x0 + x, y0 + y, other.rows[y][x])

    def picture(self):
        return self.width, self.height, self.rows


def strip(cells):
    """Canvases of one height side by side."""
    width = sum(c.width for c in cells)
    out = Canvas(width, cells[0].height)
    x = 0
    for c in cells:
        out.paste(c, x, 0)
        x += c.width
    return out


# ---- small icons and system icons (Default Art) ----

INK = (48, 56, 64, 255)
BLUE = (38, 110, 190, 255)
GREEN = (46, 150, 70, 255)
AMBER = (230, 170, 30, 255)
RED = (200, 50, 45, 255)
WHITE = (255, 255, 255, 255)
PAPER = (250, 250, 246, 255)
FOLDER = (235, 190, 80, 255)
GREY = (150, 150, 150, 255)


def icon_folder(c):
    c.rect(1, 3, 7, 5, FOLDER)
    c.rect(1, 5, 15, 14, FOLDER)
    c.frame(1, 5, 15, 14, (180, 135, 40, 255))


def icon_file(c):
    c.rect(3, 1, 13, 15, PAPER)
    c.frame(3, 1, 13, 15, INK)
    for y in (5, 8, 11):
        c.rect(5, y, 11, y + 1, GREY)


def icon_play(c):
    c.polygon([(4, 2), (13, 8), (4, 14)], GREEN)


def icon_pause(c):
    c.rect(4, 3, 7, 13, INK)
    c.rect(9, 3, 12, 13, INK)


def icon_stop(c):
    c.rect(3, 3, 13, 13, RED)


def icon_download(c):
    c.rect(6, 1, 10, 8, BLUE)
    c.polygon([(2, 7), (14, 7), (8, 13)], BLUE)
    c.rect(2, 14, 14, 15, INK)


def icon_refresh(c):
    c.ring(8, 8, 6.5, 4, BLUE)
    c.rect(8, 1, 16, 8, (0, 0, 0, 0))
    c.polygon([(8, 0), (14, 4), (8, 8)], BLUE)


def icon_settings(c):
    c.disc(8, 8, 6, GREY)
    for x, y in ((8, 1), (8, 15), (1, 8), (15, 8)):
        c.disc(x, y, 1.6, GREY)
    c.disc(8, 8, 2.5, (0, 0, 0, 0))


def check_box(c, checked, mixed=False):
    c.rect(2, 2, 14, 14, WHITE)
    c.frame(2, 2, 14, 14, INK)
    if checked:
        c.line(4.5, 8, 7, 11, GREEN, 2)
        c.line(7, 11, 11.5, 4.5, GREEN, 2)
    if mixed:
        c.rect(5, 5, 11, 11, GREY)


def icon_checked(c):
    check_box(c, True)


def icon_unchecked(c):
    check_box(c, False)


def icon_grayedcheck(c):
    check_box(c, False, True)


def badge(c, size, kind):
    """The information, warning, error and question signs at a size."""
    s = size / 16.0
    if kind == "warning":
        c.polygon([(8 * s, 0.5 * s), (15.5 * s, 15 * s), (0.5 * s, 15 * s)], AMBER)
        c.rect(int(7.2 * s), int(5 * s), int(8.8 * s) + 1, int(10.5 * s), INK)
        c.rect(int(7.2 * s), int(12 * s), int(8.8 * s) + 1, int(13.5 * s), INK)
        return
    colour = {"information": BLUE, "error": RED, "question": GREEN}[kind]
    c.disc(8 * s, 8 * s, 7.5 * s, colour)
    if kind == "information":
        c.rect(int(7 * s), int(3 * s), int(9 * s) + 1, int(5 * s), WHITE)
        c.rect(int(7 * s), int(6.5 * s), int(9 * s) + 1, int(13 * s), WHITE)
    elif kind == "error":
        c.line(4.5 * s, 4.5 * s, 11 * s, 11 * s, WHITE, max(2, int(2 * s)))
        c.line(11 * s, 4.5 * s, 4.5 * s, 11 * s, WHITE, max(2, int(2 * s)))
    else:
        c.ring(8 * s, 6 * s, 3.5 * s, 2 * s, WHITE)
        c.rect(0, int(6 * s), int(7.5 * s), int(9 * s), colour)
        c.rect(int(7.2 * s), int(8 * s), int(8.8 * s) + 1, int(11 * s), WHITE)
        c.rect(int(7.2 * s), int(12 * s), int(8.8 * s) + 1, int(13.5 * s), WHITE)


def icon_close(c):
    c.line(3, 3, 12, 12, INK, 2)
    c.line(12, 3, 3, 12, INK, 2)


# The cell order of the strip; data/Images.xml names these cells.
SMALL_ICONS = [
    ("folder", icon_folder),
    ("file", icon_file),
    ("play", icon_play),
    ("pause", icon_pause),
    ("stop", icon_stop),
    ("download", icon_download),
    ("refresh", icon_refresh),
    ("settings", icon_settings),
    ("Checked", icon_checked),
    ("Unchecked", icon_unchecked),
    ("GrayedCheck", icon_grayedcheck),
    ("information", lambda c: badge(c, 16, "information")),
    ("warning", lambda c: badge(c, 16, "warning")),
    ("error", lambda c: badge(c, 16, "error")),
    ("question", lambda c: badge(c, 16, "question")),
    ("close", icon_close),
]


def small_icons():
    cells = []
    for _, draw in SMALL_ICONS:
        cell = Canvas(16, 16)
        draw(cell)
        cells.append(cell)
    return strip(cells).picture()


def system_icons():
    cells = []
    for kind in ("information", "warning", "error", "question"):
        cell = Canvas(48, 48)
        badge(cell, 48, kind)
        cells.append(cell)
    return strip(cells).picture()


ART.update({
    "SmallIcons.png": small_icons,
    "SystemIcons.png": system_icons,
})


# ---- the default skin's pictures (SKIN_ART) ----

FACE = (240, 240, 240, 255)
EDGE = (160, 164, 170, 255)
HOVER = (229, 241, 251, 255)
HOVER_EDGE = (60, 127, 177, 255)
PRESSED = (204, 228, 247, 255)
DISABLED = (244, 244, 244, 255)
DISABLED_EDGE = (200, 200, 200, 255)
# A cell's state order: normal, under the pointer, pressed, disabled.
STATES = [(FACE, EDGE), (HOVER, HOVER_EDGE), (PRESSED, HOVER_EDGE), (DISABLED, DISABLED_EDGE)]


def button():
    cells = []
    for face, edge in STATES:
        c = Canvas(24, 24)
        c.rect(1, 1, 23, 23, face)
        c.frame(0, 0, 24, 24, edge)
        # The rounded look: the corner pixels stay transparent.
        for x, y in ((0, 0), (23, 0), (0, 23), (23, 23)):
            c.put(x, y, (0, 0, 0, 0))
        cells.append(c)
    return strip(cells).picture()


def toggle_states(draw):
    """Eight cells, for each state (normal, under the pointer, pressed,
    disabled) unchecked then checked, so that a control shows cell
    2 x state + 1 when it is on: draw(canvas, edge, field, mark) paints one,
    mark None when it is unchecked."""
    cells = []
    for face, edge in STATES:
        for checked in (False, True):
            enabled = face is not DISABLED
            c = Canvas(14, 14)
            mark = (GREEN if enabled else GREY) if checked else None
            field = PRESSED if face is PRESSED else (WHITE if enabled else DISABLED)
            draw(c, edge, field, mark)
            cells.append(c)
    return strip(cells).picture()


def check_box_cell(c, edge, field, mark):
    c.rect(0, 0, 14, 14, field)
    c.frame(0, 0, 14, 14, edge)
    if mark:
        c.line(3, 7, 5.5, 9.5, mark, 2)
        c.line(5.5, 9.5, 10, 3.5, mark, 2)


def radio_button_cell(c, edge, field, mark):
    c.disc(7, 7, 6.8, edge)
    c.disc(7, 7, 5.8, field)
    if mark:
        c.disc(7, 7, 3, BLUE if mark is GREEN else mark)


def edit_field():
    cells = []
    for face, edge in ((WHITE, EDGE), (DISABLED, DISABLED_EDGE)):
        c = Canvas(12, 12)
        c.rect(0, 0, 12, 12, face)
        c.frame(0, 0, 12, 12, edge)
        cells.append(c)
    return strip(cells).picture()


def combo_arrow():
    cells = []
    for face, edge in STATES:
        c = Canvas(16, 16)
        c.rect(0, 0, 16, 16, face)
        c.polygon([(4, 6), (12, 6), (8, 11)], INK if face is not DISABLED else GREY)
        cells.append(c)
    return strip(cells).picture()


def field_background():
    """An edit or combo field: normal, under the pointer, open, disabled."""
    cells = []
    for face, edge in ((WHITE, EDGE), (WHITE, HOVER_EDGE), (WHITE, HOVER_EDGE), (DISABLED, DISABLED_EDGE)):
        c = Canvas(12, 12)
        c.rect(0, 0, 12, 12, face)
        c.frame(0, 0, 12, 12, edge)
        cells.append(c)
    return strip(cells).picture()


def spin_arrow(up):
    """One half of a spin control in its four states."""
    cells = []
    for face, edge in STATES:
        c = Canvas(16, 10)
        c.rect(0, 0, 16, 10, face)
        c.frame(0, 0, 16, 10, edge)
        ink = INK if face is not DISABLED else GREY
        c.polygon([(5, 7), (11, 7), (8, 3)] if up else [(5, 3), (11, 3), (8, 7)], ink)
        cells.append(c)
    return strip(cells).picture()


# The group box's header is as high as its top border's picture; the etched
# line runs through its middle, where the caption sits, and the sides start
# there too.
GROUP_HEADER = 18
GROUP_LINE = 8


def group_border(side):
    """One side of a group frame: an etched line, shadow then highlight."""
    if side in ("left", "right"):
        c = Canvas(2, 24)
        c.rect(0, GROUP_LINE, 1, 24, EDGE)
        c.rect(1, GROUP_LINE + 1 if side == "left" else GROUP_LINE, 2, 24, WHITE)
    elif side == "top":
        c = Canvas(8, GROUP_HEADER)
        c.rect(0, GROUP_LINE, 8, GROUP_LINE + 1, EDGE)
        c.rect(0, GROUP_LINE + 1, 8, GROUP_LINE + 2, WHITE)
    else:
        c = Canvas(8, 2)
        c.rect(0, 0, 8, 1, EDGE)
        c.rect(0, 1, 8, 2, WHITE)
    return c.picture()


def selection():
    """A row's selection: selected with and without the focus, under the
    pointer, normal (nothing) and disabled."""
    cells = []
    for fill in ((204, 228, 247, 255), (217, 217, 217, 255), (229, 241, 251, 255), (0, 0, 0, 0),
                 (240, 240, 240, 255)):
        c = Canvas(8, 8)
        c.rect(0, 0, 8, 8, fill)
        cells.append(c)
    return strip(cells).picture()


def lasso():
    """The rubber band: a translucent blue with a solid edge, stretched by its margins."""
    c = Canvas(8, 8)
    c.rect(0, 0, 8, 8, (51, 153, 255, 64))
    c.frame(0, 0, 8, 8, (51, 153, 255, 255))
    return c.picture()


def find_toolbar():
    """The find bar behind its controls: a light band with a line at its top."""
    c = Canvas(8, 8)
    c.rect(0, 0, 8, 8, (240, 242, 244, 255))
    c.rect(0, 0, 8, 1, EDGE)
    return c.picture()


def progress_bar():
    back = Canvas(12, 12)
    back.rect(0, 0, 12, 12, (230, 230, 230, 255))
    back.frame(0, 0, 12, 12, EDGE)
    bar = Canvas(12, 12)
    bar.rect(0, 0, 12, 12, (6, 176, 37, 255))
    return strip([back, bar]).picture()


def progress_part(front):
    """The progress bar's whole bar ("Back") or its filled part ("Front")."""
    c = Canvas(12, 12)
    if front:
        c.rect(0, 0, 12, 12, (6, 176, 37, 255))
    else:
        c.rect(0, 0, 12, 12, (230, 230, 230, 255))
        c.frame(0, 0, 12, 12, EDGE)
    return c.picture()


def header_bar():
    """The list's column header: normal, under the pointer, pressed; a face
    with a line at its bottom and a divider at its right, stretched within
    its 2 px margins."""
    cells = []
    for face in (FACE, HOVER, PRESSED):
        c = Canvas(12, 12)
        c.rect(0, 0, 12, 12, face)
        c.rect(0, 11, 12, 12, EDGE)
        c.rect(11, 2, 12, 10, EDGE)
        cells.append(c)
    return strip(cells).picture()


def header_arrow():
    """The sort arrow of a column title: pointing up (ascending), down (descending)."""
    cells = []
    for up in (True, False):
        c = Canvas(8, 8)
        if up:
            c.polygon([(0.5, 6), (7.5, 6), (4, 2)], INK)
        else:
            c.polygon([(0.5, 2), (7.5, 2), (4, 6)], INK)
        cells.append(c)
    return strip(cells).picture()


def caption_area():
    """The dialog's background behind a group box's caption, over its line."""
    return solid(8, 8, (243, 243, 243, 255))


# Tabs. The standard look's cells: normal, under the pointer, selected; the
# selected tab has no bottom edge, so it joins the page below it.
TAB_FACE = [(232, 234, 237, 255), HOVER, WHITE]


def tab_button():
    cells = []
    for state, face in enumerate(TAB_FACE):
        c = Canvas(24, 22)
        c.rect(1, 1, 23, 22, face)
        c.rect(0, 0, 24, 1, EDGE)
        c.rect(0, 0, 1, 22, EDGE)
        c.rect(23, 0, 24, 22, EDGE)
        if state != 2:
            c.rect(0, 21, 24, 22, EDGE)
        # Rounded top corners.
        for x, y in ((0, 0), (23, 0)):
            c.put(x, y, (0, 0, 0, 0))
        cells.append(c)
    return strip(cells).picture()


def tab_close():
    """A small cross in the four button states."""
    cells = []
    for face, edge in STATES:
        c = Canvas(10, 10)
        if face is not FACE:
            c.rect(0, 0, 10, 10, face)
        ink = INK if face is not DISABLED else GREY
        c.line(2, 2, 7, 7, ink)
        c.line(2, 7, 7, 2, ink)
        cells.append(c)
    return strip(cells).picture()


# The split view's tabs: slanted sides (their alpha is the tab's shape), in
# the cells normal, selected, under the pointer; the selected one joins the
# border row along the tabs.
SPLIT_FACE = [(214, 218, 224, 255), WHITE, HOVER]


def split_tab_button():
    cells = []
    for face in SPLIT_FACE:
        c = Canvas(28, 22)
        c.polygon([(0, 22), (6, 0), (22, 0), (28, 22)], EDGE)
        c.polygon([(1.2, 22), (6.8, 1), (21.2, 1), (26.8, 22)], face)
        cells.append(c)
    return strip(cells).picture()


def split_border_row():
    c = Canvas(8, 4)
    c.rect(0, 0, 8, 3, WHITE)
    c.rect(0, 3, 8, 4, EDGE)
    return c.picture()


# Scroll bars: track, thumb, arrow faces and glyphs, each a strip of the
# four states; vertical pictures are drawn and the horizontal ones are the
# same turned a quarter.
TRACK = (232, 233, 235, 255)
TRACK_EDGE = (214, 216, 219, 255)
THUMB = [(192, 196, 201, 255), (160, 166, 173, 255), (120, 127, 135, 255), (222, 224, 226, 255)]
GLYPH = [(96, 102, 110, 255), (48, 56, 64, 255), (255, 255, 255, 255), (190, 192, 195, 255)]
ARROW_FACE = [None, (218, 221, 225, 255), (120, 127, 135, 255), None]
SCROLL = 16


def transposed(canvas):
    out = Canvas(canvas.height, canvas.width)
    for y in range(canvas.height):
        for x in range(canvas.width):
            out.rows[x][y] = canvas.rows[y][x]
    return out


def scroll_states(draw, horizontal=False):
    cells = []
    for state in range(4):
        c = Canvas(SCROLL, SCROLL)
        draw(c, state)
        cells.append(transposed(c) if horizontal else c)
    return strip(cells).picture()


def scroll_track(c, state):
    c.rect(0, 0, SCROLL, SCROLL, TRACK if state != 3 else DISABLED)
    c.rect(0, 0, 1, SCROLL, TRACK_EDGE)


def scroll_thumb(c, state):
    # A rounded bar with a margin of 3 pixels around it; the skin keeps the
    # ends at their size (Margins) and stretches the middle.
    colour = THUMB[state]
    c.rect(4, 3, 12, 13, colour)
    c.rect(3, 4, 13, 12, colour)


def scroll_arrow_face(c, state):
    if ARROW_FACE[state]:
        c.rect(1, 1, 15, 15, ARROW_FACE[state])


def scroll_glyph(points):
    def draw(c, state):
        c.polygon(points, GLYPH[state])
    return draw


UP = [(8, 5), (12.5, 10.5), (3.5, 10.5)]
DOWN = [(3.5, 5.5), (12.5, 5.5), (8, 11)]


def scroll_stump():
    c = Canvas(SCROLL, SCROLL)
    c.rect(0, 0, SCROLL, SCROLL, TRACK)
    return c.picture()


# Sliders: a groove with a filled part and a round-cornered handle of four
# states (normal, under the pointer or focused, dragged, disabled).
GROOVE = (200, 203, 207, 255)
FILLED = (38, 110, 190, 255)
HANDLE = [(250, 250, 250, 255), (229, 241, 251, 255), (204, 228, 247, 255), (244, 244, 244, 255)]
HANDLE_EDGE = [EDGE, HOVER_EDGE, HOVER_EDGE, DISABLED_EDGE]


def slider_groove(colour):
    c = Canvas(20, 20)
    c.rect(2, 8, 18, 12, colour)
    for x, y in ((2, 8), (17, 8), (2, 11), (17, 11)):
        c.put(x, y, (0, 0, 0, 0))
    return c


def slider_handle(vertical):
    cells = []
    for state in range(4):
        c = Canvas(12, 20)
        c.rect(1, 1, 11, 19, HANDLE[state])
        c.frame(0, 0, 12, 20, HANDLE_EDGE[state])
        for x, y in ((0, 0), (11, 0), (0, 19), (11, 19)):
            c.put(x, y, (0, 0, 0, 0))
        cells.append(transposed(c) if vertical else c)
    return strip(cells).picture()


SKIN_ART.update({
    "ScrollVerticalTrack.png": lambda: scroll_states(scroll_track),
    "ScrollHorizontalTrack.png": lambda: scroll_states(scroll_track, True),
    "ScrollVerticalThumb.png": lambda: scroll_states(scroll_thumb),
    "ScrollHorizontalThumb.png": lambda: scroll_states(scroll_thumb, True),
    "ScrollArrowFace.png": lambda: scroll_states(scroll_arrow_face),
    "ScrollUpGlyph.png": lambda: scroll_states(scroll_glyph(UP)),
    "ScrollDownGlyph.png": lambda: scroll_states(scroll_glyph(DOWN)),
    "ScrollLeftGlyph.png": lambda: scroll_states(scroll_glyph(UP), True),
    "ScrollRightGlyph.png": lambda: scroll_states(scroll_glyph(DOWN), True),
    "ScrollStump.png": scroll_stump,
    "SliderHorizontalTrack.png": lambda: slider_groove(GROOVE).picture(),
    "SliderHorizontalFront.png": lambda: slider_groove(FILLED).picture(),
    "SliderVerticalTrack.png": lambda: transposed(slider_groove(GROOVE)).picture(),
    "SliderHorizontalHandle.png": lambda: slider_handle(False),
    "SliderVerticalHandle.png": lambda: slider_handle(True),
})


SKIN_ART.update({
    "Button.png": button,
    "CheckBox.png": lambda: toggle_states(check_box_cell),
    "RadioButton.png": lambda: toggle_states(radio_button_cell),
    "Edit.png": edit_field,
    "ComboArrow.png": combo_arrow,
    "ProgressBar.png": progress_bar,
    "FieldBack.png": field_background,
    "SpinUp.png": lambda: spin_arrow(True),
    "SpinDown.png": lambda: spin_arrow(False),
    "GroupLeft.png": lambda: group_border("left"),
    "GroupTop.png": lambda: group_border("top"),
    "GroupRight.png": lambda: group_border("right"),
    "GroupBottom.png": lambda: group_border("bottom"),
    "Selection.png": selection,
    "Lasso.png": lasso,
    "HeaderBar.png": header_bar,
    "HeaderBarArrow.png": header_arrow,
    "InPlaceFindToolbar.png": find_toolbar,
    "ProgressBack.png": lambda: progress_part(False),
    "ProgressFront.png": lambda: progress_part(True),
    "GroupCaptionArea.png": caption_area,
    "TabButton.png": tab_button,
    "TabPageVertical.png": lambda: solid(1, 8, EDGE),
    "TabPageHorizontal.png": lambda: solid(8, 1, EDGE),
    "TabClose.png": tab_close,
    "SplitTabButton.png": split_tab_button,
    "SplitBorderRow.png": split_border_row,
})


# ---- the search box: its field and its three buttons ----

def search_field():
    """The search box's field: white with a rounded frame (its corners stay
    clear)."""
    c = Canvas(12, 12)
    c.rect(1, 1, 11, 11, WHITE)
    c.frame(0, 0, 12, 12, EDGE)
    for x, y in ((0, 0), (11, 0), (0, 11), (11, 11)):
        c.put(x, y, (0, 0, 0, 0))
    return c.picture()


def search_button(draw):
    """Four 14 x 14 cells of a glyph on a clear ground: normal, under the
    pointer, pressed, disabled."""
    cells = []
    for ink in (INK, BLUE, HOVER_EDGE, GREY):
        c = Canvas(14, 14)
        draw(c, ink)
        cells.append(c)
    return strip(cells).picture()


def search_menu_glyph(c, ink):
    # A magnifier with a small arrow below its handle.
    c.ring(5.5, 5.5, 4.5, 3, ink)
    c.line(8.5, 8.5, 11, 11, ink, 2)
    c.polygon([(9, 12), (14, 12), (11.5, 14)], ink)


def search_clear_glyph(c, ink):
    c.disc(7, 7, 6.5, ink)
    c.line(4.5, 4.5, 9, 9, WHITE, 1)
    c.line(9, 4.5, 4.5, 9, WHITE, 1)


def search_go_glyph(c, ink):
    c.rect(2, 6, 8, 8, ink)
    c.polygon([(8, 3), (13, 7), (8, 11)], ink)


SKIN_ART.update({
    "SearchBack.png": search_field,
    "SearchMenu.png": lambda: search_button(search_menu_glyph),
    "SearchClear.png": lambda: search_button(search_clear_glyph),
    "SearchGo.png": lambda: search_button(search_go_glyph),
})

def write_all(out, art):
    os.makedirs(out, exist_ok=True)
    for name, draw in sorted(art.items()):
        width, height, rows = draw()
        path = os.path.join(out, name)
        os.makedirs(os.path.dirname(path) or out, exist_ok=True)
        data = png_bytes(width, height, rows)
        # Rewrite only when the picture changed, so builds stay incremental.
        try:
            with open(path, "rb") as f:
                if f.read() == data:
                    continue
        except OSError:
            pass
        tmp = path + ".tmp"
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, path)


def main(argv):
    if len(argv) not in (2, 3):
        sys.stderr.write("usage: make-art.py OUTDIR [SKINDIR]\n")
        return 2
    write_all(argv[1], ART)
    if len(argv) == 3:
        write_all(argv[2], SKIN_ART)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
