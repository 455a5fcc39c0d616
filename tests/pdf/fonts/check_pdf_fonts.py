"""Checks the fonts of a PDF the way strict readers see them.

usage: check_pdf_fonts.py programs PDF
         Every embedded TrueType program (mutool extract) loads in fontTools: every table decompiles,
         loca holds numGlyphs + 1 offsets and every glyph draws. Prints "OK <programs> <glyphs>".
       check_pdf_fonts.py ink PDF [PAGE]
         Every character of the page (default 1) that is not a space (mutool stext) has dark pixels inside its box in
         a 72 dpi pdftoppm rendering. Prints "OK <characters>".
       check_pdf_fonts.py fonts PDF
         Prints "<character> <font name>" for every character of page 1.
Prints one line per fault otherwise and exits 1.
"""
import glob
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.ttLib import TTFont


def programs(pdf):
    errors, count, glyphs = [], 0, 0
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["mutool", "extract", os.path.abspath(pdf)], cwd=tmp, check=True,
                       stdout=subprocess.DEVNULL, timeout=60)
        for path in sorted(glob.glob(os.path.join(tmp, "*.ttf"))):
            count += 1
            name = os.path.basename(path)
            try:
                font = TTFont(path, lazy=False)
                for tag in font.keys():
                    if tag != "GlyphOrder":
                        font[tag]
                num = font["maxp"].numGlyphs
                if len(font["loca"]) != num + 1:
                    errors.append(f"{name}: loca holds {len(font['loca'])} offsets for {num} glyphs")
                glyph_set = font.getGlyphSet()
                for gname in font.getGlyphOrder():
                    glyph_set[gname].draw(DecomposingRecordingPen(glyph_set))
                glyphs += num
            except Exception as e:  # noqa: BLE001 - every refusal is a fault to report
                errors.append(f"{name}: {e}")
    return errors, f"OK {count} {glyphs}"


def read_pgm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1:]


def ink(pdf, page="1"):
    errors, count = [], 0
    with tempfile.TemporaryDirectory() as tmp:
        stext = subprocess.run(["mutool", "draw", "-F", "stext", "-o", "-", pdf, page], check=True,
                               capture_output=True, timeout=60).stdout
        subprocess.run(["pdftoppm", "-r", "72", "-gray", "-f", page, "-l", page, pdf, os.path.join(tmp, "p")],
                       check=True, timeout=60)
        width, height, pixels = read_pgm(glob.glob(os.path.join(tmp, "p*.pgm"))[0])
        for char in ET.fromstring(stext).iter("char"):
            c = char.get("c")
            if not c or c.isspace():
                continue
            count += 1
            quad = [float(v) for v in char.get("quad").split()]
            xs, ys = quad[0::2], quad[1::2]
            x0, x1 = max(0, int(min(xs))), min(width, int(max(xs)) + 1)
            y0, y1 = max(0, int(min(ys))), min(height, int(max(ys)) + 1)
            dark = any(pixels[y * width + x] < 128 for y in range(y0, y1) for x in range(x0, x1))
            if not dark:
                errors.append(f"no ink for {c!r} (U+{ord(c[0]):04X}) in {x0},{y0}-{x1},{y1}")
    return errors, f"OK {count}"


def fonts(pdf):
    stext = subprocess.run(["mutool", "draw", "-F", "stext", "-o", "-", pdf, "1"], check=True,
                           capture_output=True, timeout=60).stdout
    lines = []
    for font in ET.fromstring(stext).iter("font"):
        for char in font.iter("char"):
            lines.append(f"{char.get('c')} {font.get('name')}")
    return [], "\n".join(lines)


def main():
    errors, ok = {"programs": programs, "ink": ink, "fonts": fonts}[sys.argv[1]](*sys.argv[2:])
    for e in errors:
        print(e)
    if errors:
        sys.exit(1)
    print(ok)


if __name__ == "__main__":
    main()
