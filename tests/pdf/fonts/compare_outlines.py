"""Compares glyph outlines of a font program with its source font.

usage: compare_outlines.py SOURCE PROGRAM SRC:NEW [SRC:NEW ...]

Every table of PROGRAM must decompile. For each pair, the outline of glyph SRC in SOURCE (components
resolved) must equal the outline of glyph NEW in PROGRAM, and both must have the same advance width and
left side bearing. Prints one line per difference and exits 1 when there is any.
"""
import sys

from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.ttLib import TTFont


def outline(font, gid):
    names = font.getGlyphOrder()
    glyph_set = font.getGlyphSet()
    pen = DecomposingRecordingPen(glyph_set)
    glyph_set[names[gid]].draw(pen)
    return pen.value


def main():
    source = TTFont(sys.argv[1])
    program = TTFont(sys.argv[2])
    for tag in program.keys():
        if tag != "GlyphOrder":
            program[tag]  # decompiles the table; a damaged one raises
    errors = []
    for pair in sys.argv[3:]:
        src, new = (int(x) for x in pair.split(":"))
        a, b = outline(source, src), outline(program, new)
        if a != b:
            errors.append(f"outline of {src} differs from {new}: {a[:3]} / {b[:3]}")
        src_name = source.getGlyphOrder()[src]
        new_name = program.getGlyphOrder()[new]
        if source["hmtx"][src_name] != program["hmtx"][new_name]:
            errors.append(f"metrics of {src} {source['hmtx'][src_name]} != {new} {program['hmtx'][new_name]}")
    for e in errors:
        print(e)
    if not errors:
        print("OK")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
