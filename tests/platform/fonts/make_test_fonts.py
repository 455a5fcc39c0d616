"""Writes the small fonts the font tests use into a folder.

usage: make_test_fonts.py FOLDER

Every glyph is a filled box, so that a rendering shows ink wherever a glyph is drawn. The faces:
  VellumoMonoUnmapped.ttf   fixed pitch, U+0000 not in the cmap
  VellumoMonoNotdef.ttf     fixed pitch, U+0000 mapped to a .notdef without advance
  VellumoMonoNull.ttf       fixed pitch, U+0000 mapped to a glyph without advance
  VellumoLatin.ttf          ASCII and o-acute only: most Polish letters are missing
  VellumoAstral.ttf         ASCII and U+1F600 / U+10348 (format 12 cmap)
  VellumoLocaEven.ttf, VellumoLocaOdd.ttf
                            short loca, an even and an odd number of glyphs
  VellumoCffSerif-*.otf, VellumoCffSans.otf, VellumoCffMono.otf
                            CFF outlines: serif (regular, bold italic), sans, mono
  VellumoCjk.ttc            a collection of two CFF faces
  VellumoTypeOneMono.pfa, VellumoTypeOneSerif.pfa
                            Type 1 faces
  VellumoCffClassedSerif.otf, VellumoCffShapedSerif.otf, VellumoCffShapedSans.otf, VellumoCffDualMono.otf
                            CFF outlines without PANOSE: serif by the OS/2 family class only, serif and
                            sans by the serifs of I and l only, mono by one advance for all Latin
                            letters only (double-width ideographs, post not fixed pitch, no spacing for fontconfig)
  VellumoScripts.ttf, VellumoScriptsSerif.ttf
                            Latin, Polish, Cyrillic and Greek; Cyrillic and Greek letters wider than "?"
  VellumoRenamed.ttf        the family "Шрифт Тест" (PostScript name ShriftTest-Regular)
  VellumoIdeographs.ttf     the family "测试宋体": the ideographs of the script tests
  VellumoSelfComposite.ttf  "x" is a composite glyph whose only component is itself
  VellumoFamily-Regular.ttf, VellumoFamily-Light.ttf
                            one family, the light face without the Polish letters
"""
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTCollection

ASCII = [chr(c) for c in range(0x21, 0x7F)]


def glyph_name(ch):
    return "uni%04X" % ord(ch) if ord(ch) < 0x10000 else "u%05X" % ord(ch)


def draw_box(pen, advance, height=700):
    if advance <= 0:
        return
    if getattr(pen, "serif_letters", False):
        # An I (or l) with slab serifs at its foot and head, its stem a fifth of their width.
        c, s = advance // 2, 60
        for x, y in [(100, 0), (advance - 100, 0), (advance - 100, s), (c + 40, s), (c + 40, height - s),
                     (advance - 100, height - s), (advance - 100, height), (100, height), (100, height - s),
                     (c - 40, height - s), (c - 40, s), (100, s)]:
            (pen.moveTo if (x, y) == (100, 0) else pen.lineTo)((x, y))
        pen.closePath()
        return
    pen.moveTo((50, 0))
    pen.lineTo((50, height))
    pen.lineTo((advance - 50, height))
    pen.lineTo((advance - 50, 0))
    pen.closePath()


def panose(serif, mono, zero=False):
    from fontTools.ttLib.tables.O_S_2f_2 import Panose

    p = Panose()
    p.bFamilyType = 0 if zero else 2
    p.bSerifStyle = 0 if zero else 2 if serif else 11
    p.bWeight = 0 if zero else 5
    p.bProportion = 0 if zero else 9 if mono else 3
    for field in ("bContrast", "bStrokeVariation", "bArmStyle", "bLetterForm", "bMidline", "bXHeight"):
        setattr(p, field, 0)
    return p


def build(path, family, chars, *, advances=None, notdef_advance=500, mono=False, serif=False,
          cff=False, bold=False, italic=False, extra_glyphs=(), cmap_extra=None, short_loca=None,
          serif_letters=False, no_panose=False, family_class=0, declared_mono=None, ps_name=None, weight=None,
          typographic=None):
    """chars: characters with a box glyph; advances: advance per character (default 500 or 600).
    serif_letters: the I and the l have serifs; no_panose: PANOSE all zero; family_class: OS/2 sFamilyClass;
    declared_mono: what PANOSE and post say of the pitch (default: mono); weight: usWeightClass;
    typographic: the typographic family and subfamily names."""
    declared_mono = mono if declared_mono is None else declared_mono
    default_advance = 600 if mono else 500
    order = [".notdef", "space"] + [glyph_name(c) for c in chars] + [g for g, _ in extra_glyphs]
    metrics = {".notdef": notdef_advance, "space": default_advance}
    for c in chars:
        proportional = 400 + (ord(c) % 5) * 60
        metrics[glyph_name(c)] = (advances or {}).get(c, default_advance if mono else proportional)
    for g, adv in extra_glyphs:
        metrics[g] = adv
    cmap = {0x20: "space"}
    cmap.update({ord(c): glyph_name(c) for c in chars})
    cmap.update(cmap_extra or {})

    style = ("Bold " if bold else "") + ("Italic" if italic else "")
    style = style.strip() or "Regular"
    fb = FontBuilder(1000, isTTF=not cff)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    if cff:
        charstrings = {}
        for g in order:
            pen = T2CharStringPen(metrics[g], None)
            pen.serif_letters = serif_letters and g in ("uni0049", "uni006C")
            draw_box(pen, metrics[g] if g != "space" else 0)
            charstrings[g] = pen.getCharString()
        fb.setupCFF(family.replace(" ", "") + "-" + style.replace(" ", ""), {"FullName": family},
                    charstrings, {})
    else:
        glyphs = {}
        for g in order:
            pen = TTGlyphPen(None)
            pen.serif_letters = serif_letters and g in ("uni0049", "uni006C")
            draw_box(pen, metrics[g] if g != "space" else 0)
            glyphs[g] = pen.glyph()
        fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({g: (metrics[g], 50 if metrics[g] > 0 and g != "space" else 0) for g in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    names = {"familyName": family, "styleName": style}
    if ps_name:
        names["psName"] = ps_name
    if typographic:
        names["typographicFamily"], names["typographicSubfamily"] = typographic
    fb.setupNameTable(names)
    fs_selection = (0x20 if bold else 0) | (0x01 if italic else 0) or 0x40
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200,
                usWeightClass=weight or (700 if bold else 400), fsSelection=fs_selection,
                panose=panose(serif, declared_mono, no_panose), sFamilyClass=family_class, achVendID="VLMO")
    fb.setupPost(isFixedPitch=1 if declared_mono else 0, italicAngle=-12 if italic else 0)
    head = fb.font["head"]
    head.macStyle = (1 if bold else 0) | (2 if italic else 0)
    if not cff and short_loca is not None:
        fb.font["head"].indexToLocFormat = 0 if short_loca else 1
    if path:
        fb.save(path)
    return fb.font


def type_one(path, family, serif, mono):
    from fontTools import t1Lib
    from fontTools.encodings.StandardEncoding import StandardEncoding
    from fontTools.misc.psCharStrings import T1CharString

    def box(advance):
        if advance <= 0:
            return T1CharString(program=[0, advance, "hsbw", "endchar"])
        w = advance - 100
        return T1CharString(program=[50, advance, "hsbw", 0, 0, "rmoveto", 0, 700, "rlineto", w, 0, "rlineto",
                                     0, -700, "rlineto", "closepath", "endchar"])

    advance = 600 if mono else 500
    names = {"space": 0, ".notdef": advance}
    for c in "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz":
        names[c] = advance if mono else 400 + (ord(c) % 5) * 60
    encoding = [".notdef"] * 256
    encoding[32] = "space"
    for c in "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz":
        encoding[ord(c)] = c
    font_name = family.replace(" ", "")
    font = t1Lib.T1Font.__new__(t1Lib.T1Font)
    font.encoding = "ascii"
    font.font = {
        "FontInfo": {"version": "001.000", "FullName": family, "FamilyName": family, "Weight": "Regular",
                     "ItalicAngle": 0, "isFixedPitch": mono, "UnderlinePosition": -100,
                     "UnderlineThickness": 50},
        "FontName": font_name,
        "Encoding": encoding,
        "PaintType": 0,
        "FontType": 1,
        "FontMatrix": [0.001, 0, 0, 0.001, 0, 0],
        "FontBBox": (0, -200, 1000, 800),
        "Private": {"RD": t1Lib.RD_value, "ND": t1Lib.ND_value, "NP": t1Lib.PD_value,
                    "Subrs": [], "OtherSubrs": [], "BlueValues": [], "MinFeature": (16, 16), "password": 5839},
        "CharStrings": {name: box(adv) for name, adv in names.items()},
    }
    with open(path, "wb") as f:
        f.write(font.createData())


def self_composite(path, family, chars):
    """A glyf face whose "x" is a composite glyph naming itself as its only component."""
    from fontTools.ttLib import TTFont

    build(path, family, chars)
    font = TTFont(path)
    glyf = font["glyf"]
    x = glyph_name("x")
    pen = TTGlyphPen(glyf)
    pen.addComponent(glyph_name("A"), (1, 0, 0, 1, 0, 0))
    glyf[x] = pen.glyph()
    glyf[x].recalcBounds(glyf)
    font.save(path)
    # Point the component at "x" itself, in the bytes (fontTools will not build such a glyph).
    font = TTFont(path)
    gid_a, gid_x = font.getGlyphID(glyph_name("A")), font.getGlyphID(x)
    glyf_offset = font.reader.tables["glyf"].offset
    start = font["loca"][gid_x]
    with open(path, "r+b") as f:
        f.seek(glyf_offset + start + 12)  # header (10 bytes), flags (2), then the component's glyph
        assert int.from_bytes(f.read(2), "big") == gid_a
        f.seek(glyf_offset + start + 12)
        f.write(gid_x.to_bytes(2, "big"))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    p = lambda name: os.path.join(out, name)
    polish_upper = "ĄĆĘŁŃÓŚŹŻ"
    polish_lower = "ąćęłńóśźż"
    mono_chars = ASCII + list(polish_upper + polish_lower)

    build(p("VellumoMonoUnmapped.ttf"), "Vellumo Mono Unmapped", mono_chars, mono=True, notdef_advance=600)
    build(p("VellumoMonoNotdef.ttf"), "Vellumo Mono Notdef", mono_chars, mono=True, notdef_advance=0,
          cmap_extra={0: ".notdef"})
    build(p("VellumoMonoNull.ttf"), "Vellumo Mono Null", mono_chars, mono=True, notdef_advance=600,
          extra_glyphs=[("NULL", 0)], cmap_extra={0: "NULL"})
    build(p("VellumoLatin.ttf"), "Vellumo Latin", ASCII + ["ó", "Ó"])
    astral = ["\U0001F600", "\U00010348"]
    build(p("VellumoAstral.ttf"), "Vellumo Astral", ASCII + astral, advances={astral[0]: 900, astral[1]: 700})
    # A, B, ... up to an even and an odd glyph count (with .notdef and space).
    build(p("VellumoLocaEven.ttf"), "Vellumo Loca Even", ASCII[32:58], short_loca=True)
    build(p("VellumoLocaOdd.ttf"), "Vellumo Loca Odd", ASCII[32:58] + ["ó"], short_loca=True)

    latin = ASCII + list(polish_upper + polish_lower)
    build(p("VellumoCffSerif-Regular.otf"), "Vellumo Cff Serif", latin, cff=True, serif=True)
    build(p("VellumoCffSerif-BoldItalic.otf"), "Vellumo Cff Serif", latin, cff=True, serif=True, bold=True,
          italic=True)
    build(p("VellumoCffSans.otf"), "Vellumo Cff Sans", latin, cff=True)
    build(p("VellumoCffMono.otf"), "Vellumo Cff Mono", latin, cff=True, mono=True)
    collection = TTCollection()
    collection.fonts = [build(None, "Vellumo Cjk Sans", latin, cff=True),
                        build(None, "Vellumo Cjk Serif", latin, cff=True, serif=True)]
    collection.save(p("VellumoCjk.ttc"))
    type_one(p("VellumoTypeOneMono.pfa"), "Vellumo Type One Mono", serif=False, mono=True)
    # Type 1 faces carry no classification: a family fontconfig knows as serif.
    type_one(p("VellumoTypeOneSerif.pfa"), "Nimbus Roman No9 L", serif=True, mono=False)

    # Faces whose kind only one of their data says.
    build(p("VellumoCffClassedSerif.otf"), "Vellumo Cff Classed Serif", latin, cff=True, no_panose=True,
          family_class=0x0101)
    build(p("VellumoCffShapedSerif.otf"), "Vellumo Cff Shaped Serif", latin, cff=True, no_panose=True,
          serif_letters=True)
    build(p("VellumoCffShapedSans.otf"), "Vellumo Cff Shaped Sans", latin, cff=True, no_panose=True)
    ideographs = list(dict.fromkeys("北京上海東京大阪広州"))
    # An en dash of a third width keeps fontconfig from calling the face dual-spaced.
    build(p("VellumoCffDualMono.otf"), "Vellumo Cff Dual Mono", latin + ideographs + ["\u2013"], cff=True,
          mono=True, declared_mono=False, no_panose=True, advances={**{c: 1200 for c in ideographs}, "\u2013": 333})

    # Scripts: Cyrillic and Greek letters wider than the "?" (580) they would be measured as in
    # windows-1250.
    cyrillic = [chr(c) for c in range(0x0400, 0x0460)]
    greek = [chr(c) for c in range(0x0386, 0x03CF) if c not in (0x0387, 0x038B, 0x038D, 0x03A2)]
    wide = {c: 900 + (ord(c) % 3) * 50 for c in cyrillic + greek}
    scripts = latin + ["\u2013"] + cyrillic + greek
    build(p("VellumoScripts.ttf"), "Vellumo Scripts", scripts, advances=wide)
    build(p("VellumoScriptsSerif.ttf"), "Vellumo Scripts Serif", scripts, advances=wide,
          serif=True, serif_letters=True)
    build(p("VellumoRenamed.ttf"), "Шрифт Тест", latin + cyrillic, advances=wide, ps_name="ShriftTest-Regular")
    build(p("VellumoIdeographs.ttf"), "测试宋体", ASCII + ideographs, advances={c: 1000 for c in ideographs},
          ps_name="VellumoCeShiSongTi")
    self_composite(p("VellumoSelfComposite.ttf"), "Vellumo Self Composite", ASCII)
    # One family of two weights: the light face lacks the Polish letters its regular face has.
    build(p("VellumoFamily-Regular.ttf"), "Vellumo Family", latin, ps_name="VellumoFamily-Regular")
    build(p("VellumoFamily-Light.ttf"), "Vellumo Family Light", ASCII, ps_name="VellumoFamily-Light",
          weight=300, typographic=("Vellumo Family", "Light"))


if __name__ == "__main__":
    main()
