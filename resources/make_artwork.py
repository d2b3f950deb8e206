#!/usr/bin/env python3
"""Draws the application's artwork: logos, PDF header, window icons and the
Windows .ico.

Run by hand from any directory after changing the design, then commit the
images; the build only embeds them.  Needs ImageMagick's `convert` and the
Liberation fonts.  The output is byte-for-byte reproducible (no time stamps).

    python3 resources/make_artwork.py
"""

import os
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FONT_BOLD = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"
FONT_REGULAR = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"

MAROON = "#942432"
DARK_GREY = "#3c3c3c"
GREY = "#6e6e6e"
GREEN = "#3aa53a"
BRIGHT_GREEN = "#6fdc5a"
WHITE = "#ffffff"

ICON_SIZES = (16, 24, 32, 48, 64, 96, 128, 192)

# Everything is drawn this many times larger and then box-filtered down, which
# gives even anti-aliasing at every size.
SUPERSAMPLE = 8

# PNG32 forces 8-bit RGBA; the excluded chunks would carry the current time.
PNG_OPTIONS = ["-strip", "-define", "png:exclude-chunks=date,time",
               "-define", "png:compression-level=9"]


def convert(args):
    subprocess.run(["convert"] + args, check=True)


def text_width(text, font, pointsize):
    out = subprocess.run(
        ["convert", "-font", font, "-pointsize", "%.2f" % pointsize,
         "label:" + text, "-format", "%w", "info:"],
        check=True, capture_output=True, text=True).stdout
    return int(out)


def largest_pointsize(text, font, max_width, max_pointsize):
    size = max_pointsize
    while size > 4 and text_width(text, font, size) > max_width:
        size -= 0.5
    return size


def filled_box(left, top, right, bottom, radius=0.0):
    """MVG for a filled (rounded) rectangle covering exactly the canvas area
    from (left, top) to (right, bottom).  ImageMagick fills a shape half a
    pixel beyond its outline, so the far edges move in by one pixel."""
    return "roundrectangle %.2f,%.2f %.2f,%.2f %.2f,%.2f" % (
        left, top, right - 1, bottom - 1, radius, radius)


def outlined_box(left, top, right, bottom, stroke, radius):
    """MVG for a rectangle outline whose outer edge is the given area.
    ImageMagick puts pixel centres on whole coordinates, hence the 0.5."""
    inset = stroke * 0.5 + 0.5
    return "roundrectangle %.2f,%.2f %.2f,%.2f %.2f,%.2f" % (
        left + inset - 1, top + inset - 1, right - inset, bottom - inset,
        radius, radius)


def battery(x, y, w, h, outline, bar, pixel=None):
    """MVG commands for a battery lying on its side, terminal to the right:
    outlined body, filled terminal nub, charge bar about three quarters full.
    With `pixel` (the size of one output pixel on the canvas) every edge is
    put on the output pixel grid, which keeps the small icons crisp."""
    def snap(v, at_least=0.0):
        if pixel is None:
            return max(v, at_least)
        return max(round(v / pixel), round(at_least / pixel)) * pixel
    one = pixel or 0.0
    left, top, bottom = snap(x), snap(y), snap(y + h)
    right = snap(x + w)
    nub_w = snap(w * 0.10, one)
    body_right = right - nub_w
    stroke = snap((bottom - top) * 0.13, one)
    gap = snap(stroke * 1.1, one)
    radius = (bottom - top) * 0.16
    inner_left, inner_right = left + stroke + gap, body_right - stroke - gap
    bar_right = snap(inner_left + (inner_right - inner_left) * 0.72)
    nub_top = snap(top + (bottom - top) * 0.30)
    nub_bottom = bottom - (nub_top - top)
    return [
        "fill none", "stroke %s" % outline, "stroke-width %.2f" % stroke,
        outlined_box(left, top, body_right, bottom, stroke, radius),
        "stroke none", "fill %s" % outline,
        filled_box(body_right, nub_top, right, nub_bottom, nub_w * 0.35),
        "fill %s" % bar,
        filled_box(inner_left, top + stroke + gap, bar_right,
                   bottom - stroke - gap, radius * 0.4),
    ]


def render(path, width, height, draw, texts=(), background="none"):
    """Draws MVG commands and text annotations on a supersampled canvas and
    writes the box-filtered result as an 8-bit RGBA PNG."""
    s = SUPERSAMPLE
    args = ["-size", "%dx%d" % (width * s, height * s), "xc:" + background,
            "-draw", " ".join(draw)]
    for font, pointsize, colour, x, baseline, text in texts:
        args += ["-font", font, "-pointsize", "%.2f" % pointsize,
                 "-fill", colour, "-stroke", "none",
                 "-annotate", "+%d+%d" % (round(x), round(baseline)), text]
    args += ["-filter", "Box", "-resize", "%dx%d!" % (width, height)]
    convert(args + PNG_OPTIONS + ["PNG32:" + path])


def two_tone_title(x, baseline, max_width, max_pointsize):
    """Annotations for "Battery Tester": the first word in maroon."""
    pointsize = largest_pointsize("Battery Tester", FONT_BOLD,
                                  max_width, max_pointsize)
    first = text_width("Battery ", FONT_BOLD, pointsize)
    return pointsize, [
        (FONT_BOLD, pointsize, MAROON, x, baseline, "Battery"),
        (FONT_BOLD, pointsize, DARK_GREY, x + first, baseline, "Tester"),
    ]


def logo(path, width, height):
    s = SUPERSAMPLE
    unit = height * s / 100.0
    draw = battery(3 * unit, 25 * unit, 88 * unit, 50 * unit, MAROON, GREEN)
    text_left = 102 * unit
    _, texts = two_tone_title(text_left, 66 * unit,
                              width * s - text_left - 3 * unit, 46 * unit)
    render(path, width, height, draw, texts)


def pdf_header(path, width, height):
    s = SUPERSAMPLE
    unit = height * s / 105.0
    w = width * s
    draw = battery(14 * unit, 20 * unit, 96 * unit, 54 * unit, MAROON, GREEN)
    # A rule under the whole banner separates it from the report.
    draw += ["stroke none", "fill %s" % MAROON,
             filled_box(0, 92 * unit, w, 100 * unit)]
    _, texts = two_tone_title(128 * unit, 70 * unit, 420 * unit, 56 * unit)
    subtitle = "Charge / Discharge Capacity Test"
    size = largest_pointsize(subtitle, FONT_REGULAR, 400 * unit, 26 * unit)
    sub_w = text_width(subtitle, FONT_REGULAR, size)
    texts.append((FONT_REGULAR, size, GREY, w - 14 * unit - sub_w, 70 * unit,
                  subtitle))
    render(path, width, height, draw, texts)


def icon(path, size):
    s = SUPERSAMPLE
    u = size * s / 100.0
    draw = ["stroke none", "fill %s" % MAROON,
            filled_box(0, 0, size * s, size * s, 18 * u)]
    draw += battery(10 * u, 28 * u, 82 * u, 44 * u, WHITE, BRIGHT_GREEN,
                    pixel=s)
    render(path, size, size, draw)


def rgba_pixels(path, size):
    data = subprocess.run(["convert", path, "-depth", "8", "RGBA:-"],
                          check=True, capture_output=True).stdout
    assert len(data) == size * size * 4, path
    return data


def ico_image(rgba, size):
    """One 32-bit DIB entry of an .ico: BGRA rows bottom-up, then the AND mask
    (all zero: the alpha channel decides)."""
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0,
                         0, 0, 0, 0, 0)
    rows = []
    for row in range(size - 1, -1, -1):
        line = bytearray()
        for col in range(size):
            r, g, b, a = rgba[(row * size + col) * 4:(row * size + col) * 4 + 4]
            line += bytes((b, g, r, a))
        rows.append(bytes(line))
    mask_stride = ((size + 31) // 32) * 4
    return header + b"".join(rows) + bytes(mask_stride * size)


def write_ico(path, icon_paths):
    images = [ico_image(rgba_pixels(p, n), n) for n, p in icon_paths]
    offset = 6 + 16 * len(images)
    directory = struct.pack("<HHH", 0, 1, len(images))
    for (n, _), image in zip(icon_paths, images):
        directory += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32,
                                 len(image), offset)
        offset += len(image)
    with open(path, "wb") as f:
        f.write(directory + b"".join(images))


def check_png(path, width, height):
    with open(path, "rb") as f:
        head = f.read(26)
    w, h, depth, colour_type = struct.unpack(">IIBB", head[16:26])
    if head[:8] != b"\x89PNG\r\n\x1a\n" or (w, h, depth, colour_type) != (
            width, height, 8, 6):
        sys.exit("%s: %dx%d depth %d colour type %d, expected %dx%d 8-bit RGBA"
                 % (path, w, h, depth, colour_type, width, height))


def main():
    out = lambda name: os.path.join(HERE, name)
    images = [("battery_tester_logo_267x67.png", 267, 67, logo),
              ("battery_tester_logo.png", 400, 100, logo),
              ("tarvo_pdf_header.png", 1000, 105, pdf_header)]
    for name, w, h, draw in images:
        draw(out(name), w, h)
        check_png(out(name), w, h)
    icons = []
    for n in ICON_SIZES:
        path = out("battery_tester_icon_%d.png" % n)
        icon(path, n)
        check_png(path, n, n)
        icons.append((n, path))
    write_ico(out("battery_tester.ico"), icons)


if __name__ == "__main__":
    main()
