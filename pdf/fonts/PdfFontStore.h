#pragma once
// Turns a page's font into PDF objects: a Type0 font with a CIDFontType2 descendant, its descriptor, the
// embedded TrueType subset and a ToUnicode map for Unicode text; a TrueType font with WinAnsiEncoding
// and Widths for 8-bit text.
#include <QByteArray>

#include <cstdint>
#include <utility>
#include <vector>

namespace platform {
class FontFace;
}

namespace pdf {

class TPdfDocument;
class TPdfDictionaryObject;
class TPdfFontObj;
class TFontFaceCache;

// Writes the font's objects (font dictionary, descriptor, font file, CIDFont, ToUnicode, in this
// order) and enters the font dictionary under its resource name in `fontResources`.
void StoreFont(TPdfDocument &document, TPdfDictionaryObject *fontResources, TPdfFontObj &font,
               TFontFaceCache &faces);

// The name a PDF gives an embedded face: its PostScript name, cut to the characters a PDF name holds
// as they are (the family and style when the face has no usable PostScript name).
QByteArray EmbeddedFaceName(const platform::FontFace &face);

// The text of a ToUnicode CMap mapping glyph ids to characters (UTF-16, a surrogate pair for a character
// past the BMP), in bfchar blocks of at most 100 entries. `pairs` holds (glyph id, character) in the
// order to write.
QByteArray ToUnicodeCMap(const QByteArray &baseFontName,
                         const std::vector<std::pair<uint16_t, char32_t>> &pairs);

// Six upper-case letters naming a subset, derived from the font program so that equal subsets get
// equal tags and the output stays reproducible.
QByteArray SubsetTag(const QByteArray &program);

} // namespace pdf
