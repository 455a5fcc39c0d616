/*
 * Writes a page font into the PDF: the font dictionary, its font descriptor, an embedded TrueType
 * program when one is needed and, for a Unicode font, a CIDFontType2 descendant with per-glyph
 * widths and a ToUnicode CMap. StoreFont first decides between a viewer-supplied standard font and
 * an embedded program. It then builds the program from the glyphs or byte codes the font object
 * recorded, names it with SubsetTag and EmbeddedFaceName, and fills in widths from the font
 * object's metrics. Programs and CMaps are stored as Flate-compressed indirect streams, and the
 * finished dictionary is added to the given resource dictionary under the font's resource name.
 */
#include "pdf/fonts/PdfFontStore.h"

#include "pdf/document/PdfDoc.h"
#include "pdf/fonts/FontFaceCache.h"
#include "pdf/fonts/PdfFontObj.h"
#include "pdf/fonts/TrueTypeTables.h"
#include "pdf/objects/PdfStreamStore.h"
#include "pdf/objects/PdfTypes.h"
#include "platform/Md5.h"
#include "platform/fonts/FontFace.h"

namespace pdf {
namespace {

QByteArray hex4(uint16_t v) {
    // Pads to at least four upper-case digits, so 0x1A gives "001A".
    return QByteArray::number(v, 16).toUpper().rightJustified(4, '0');
}

// A character as UTF-16BE hexadecimal digits: a character past the BMP as its surrogate pair.
QByteArray utf16Hex(char32_t ch) {
    if (ch < 0x10000)
        return hex4(static_cast<uint16_t>(ch));
    // U+1F600 gives v = 0xF600, a high half of 0xD800 + 0x3D and a low half of 0xDC00 + 0x200,
    // written as "D83DDE00".
    const char32_t v = ch - 0x10000;
    return hex4(static_cast<uint16_t>(0xD800 + (v >> 10))) + hex4(static_cast<uint16_t>(0xDC00 + (v & 0x3FF)));
}

TPdfStreamObject *compressedStream(TPdfDocument &doc, const QByteArray &data) {
    TPdfStreamObject *stream = doc.CreateIndirectStream();
    TPdfDictionaryObject *dict = stream->Dictionary();
    auto *filter = dict->AddValue("Filter", std::make_unique<TPdfArrayObject>(dict));
    filter->AddNameValue("FlateDecode");
    // /Length1 records the size of the data before compression.
    dict->AddIntegerValue("Length1", data.size());
    StoreDeflatedStreamData(doc, *stream, data);
    return stream;
}

// The characters of a PostScript name that a PDF name and a CMap name take as they are.
QByteArray postScriptNameChars(const QByteArray &name) {
    QByteArray out;
    // Bytes that fail IsPlainNameByte are dropped rather than escaped.
    for (const char c : name)
        if (IsPlainNameByte(c))
            out.append(c);
    return out.left(63);
}

} // namespace

QByteArray EmbeddedFaceName(const platform::FontFace &face) {
    const QByteArray name = postScriptNameChars(face.PostScriptName());
    // The PostScript name wins; without one, the family and style names are joined by a hyphen,
    // and "Font" is used when the family yields nothing.
    if (!name.isEmpty())
        return name;
    QByteArray family = postScriptNameChars(face.FamilyName().toUtf8());
    if (family.isEmpty())
        family = "Font";
    const QByteArray style = postScriptNameChars(face.StyleName().toUtf8());
    return (style.isEmpty() ? family : family + '-' + style).left(63);
}

QByteArray SubsetTag(const QByteArray &program) {
    const QByteArray digest = platform::Md5::Digest(program);
    QByteArray tag;
    for (int i = 0; i < 6; ++i)
        tag.append(static_cast<char>('A' + static_cast<uint8_t>(digest[i]) % 26));
    return tag;
}

QByteArray ToUnicodeCMap(const QByteArray &baseFontName,
                         const std::vector<std::pair<uint16_t, char32_t>> &pairs) {
    QByteArray text;
    auto line = [&text](const QByteArray &l) { text += l + "\r\n"; };
    line("/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo <<");
    line("/Registry (" + _EscapeText(baseFontName) + ") /Ordering (T42UV) /Supplement 0 >> def");
    // A face name may hold blanks, which would end a PostScript name: written as in a PDF name.
    line("/CMapName " + NameToText(baseFontName) + " def");
    line("/CMapType 2 def");
    // The codes are two-byte glyph ids, so the code space is every two-byte value.
    line("1 begincodespacerange <0000> <FFFF> endcodespacerange");
    // Entries go in blocks of at most 100 per beginbfchar, so 250 pairs become blocks of 100, 100
    // and 50.
    for (size_t start = 0; start < pairs.size(); start += 100) {
        const size_t end = std::min(pairs.size(), start + 100);
        line(IntToText(static_cast<int64_t>(end - start)) + " beginbfchar");
        for (size_t i = start; i < end; ++i)
            line("<" + hex4(pairs[i].first) + "> <" + utf16Hex(pairs[i].second) + ">");
        line("endbfchar");
    }
    line("endcmap CMapName currentdict /CMap defineresource pop end end");
    return text;
}

void StoreFont(TPdfDocument &doc, TPdfDictionaryObject *fontResources, TPdfFontObj &font,
               TFontFaceCache &faces) {
    const bool unicode = font.Unicode;
    // A Unicode font needs the parsed face for its glyph ids and widths, so it is described here
    // if that has not happened yet.
    if (unicode && (!font.Described || !font.Face))
        font.Describe(faces);
    const QString baseName = QString::fromUtf8(font.BaseFontName);
    // A standard 8-bit font of the ANSI charset is left to the viewer's own standard font.
    const bool emulated = font.Standard && doc.StandardFontEmulation() && !unicode && font.Charset == 0;
    // A nonzero charset always embeds, because emulation requires charset 0; otherwise the
    // document's embedding choice for the base name decides.
    const bool embed = !emulated && (doc.FontIsEmbedded(baseName) || font.Charset != 0);
    // An 8-bit font is described by its byte codes and a Unicode font by its characters; the other
    // list stays empty.
    const std::vector<uint16_t> codes = unicode ? std::vector<uint16_t>() : font.UsedCodes();
    const std::vector<char32_t> chars = unicode ? font.UsedChars() : std::vector<char32_t>();

    QByteArray program;
    if (embed && unicode) {
        std::vector<uint16_t> glyphs;
        for (char32_t ch : chars)
            if (ch != 160) // the no-break space takes no glyph of its own
                glyphs.push_back(font.UsedTable.at(ch).GlyphId);
        if (chars.size() == 1 && chars[0] == 32)
            glyphs.push_back(font.GlyphOf(33));
        program = TTrueTypeTables::LongEnsembleOfGlyphs(*font.Face, glyphs);
    } else if (embed) {
        TTrueTypeTables tables(&faces);
        tables.Charset = font.Charset;
        // The 8-bit program is built through the cache from the face name and styles, for the used
        // byte codes in the font's charset.
        tables.GetFontEnsemble(font.FaceName, font.Styles, program, codes.data(),
                               static_cast<int>(codes.size()));
    }
    // An embedded face is named as itself; a font left to the viewer keeps the name it was asked by.
    if (!program.isEmpty() && !font.PlatformFace)
        font.PlatformFace = faces.PlatformFace(font.FaceName, font.Styles);
    const QByteArray name =
        program.isEmpty() ? font.BaseFontName : SubsetTag(program) + "+" + EmbeddedFaceName(*font.PlatformFace);

    TPdfDictionaryObject *dict = doc.CreateIndirectDictionary();
    dict->AddNameValue("Type", "Font");
    dict->AddNameValue("BaseFont", name);
    // A Unicode font is written as glyph ids, which only a Type0 font can address, embedded or not.
    dict->AddNameValue("Subtype", unicode ? "Type0" : "TrueType");
    // The embedded face's name carries its own style.
    QByteArray descendant = name;
    // Only a font with no program gets style words on its descendant name: a bold "Sans-Bold"
    // becomes "Sans-Bold Bold".
    if (program.isEmpty() && font.Styles.Has(fsBold))
        descendant += " Bold";
    if (program.isEmpty() && font.Styles.Has(fsItalic))
        descendant += " Italic";
    int firstChar = -1, lastChar = -1;
    if (unicode) {
        dict->AddNameValue("Encoding", font.Vertical ? "Identity-V" : "Identity-H");
    } else {
        dict->AddNameValue("Encoding", "WinAnsiEncoding");
        // FirstChar and LastChar span the lowest and highest used codes, so used codes 32, 33 and
        // 65 give 32 and 65.
        for (int b = 32; b < 256; ++b)
            if (font.ByteUsed[b]) {
                if (firstChar < 0)
                    firstChar = b;
                lastChar = b;
            }
        if (firstChar >= 0) {
            dict->AddIntegerValue("FirstChar", firstChar);
            dict->AddIntegerValue("LastChar", lastChar);
        }
    }
    dict->AddNameValue("Name", font.ResourceName);

    TPdfDictionaryObject *descriptor = doc.CreateIndirectDictionary();
    descriptor->AddNameValue("Type", "FontDescriptor");
    descriptor->AddIntegerValue("Ascent", font.Ascent);
    descriptor->AddIntegerValue("CapHeight", 666);
    descriptor->AddIntegerValue("Descent", font.Otm.Descent);
    // As the PDF font flags define them, 32 marks the emulated font nonsymbolic and 4 marks every
    // other font symbolic.
    descriptor->AddIntegerValue("Flags", emulated ? 32 : 4);
    auto *box = descriptor->AddValue("FontBBox", std::make_unique<TPdfArrayObject>(descriptor));
    box->AddIntegerValue(font.Otm.FontBox.Left);
    box->AddIntegerValue(font.Otm.FontBox.Bottom);
    box->AddIntegerValue(font.Otm.FontBox.Right);
    box->AddIntegerValue(font.Otm.FontBox.Top);
    descriptor->AddNameValue("FontName", name);
    // The outline metric holds tenths of a degree; PDF wants degrees.
    descriptor->AddNumericValue("ItalicAngle", static_cast<float>(font.Otm.ItalicAngle / 10.0));
    descriptor->AddIntegerValue("StemV", 87);
    // A Type0 font reaches the descriptor through its descendant instead, which is set below.
    if (!unicode)
        dict->AddValue("FontDescriptor", descriptor);

    if (emulated)
        dict->AddNameValue("Encoding", "WinAnsiEncoding");
    else if (!program.isEmpty())
        descriptor->AddValue("FontFile2", compressedStream(doc, program));

    if (unicode) {
        TPdfDictionaryObject *cid = doc.CreateIndirectDictionary();
        cid->AddNameValue("Type", "Font");
        cid->AddNameValue("BaseFont", descendant);
        cid->AddNameValue("Subtype", "CIDFontType2");
        cid->AddValue("FontDescriptor", descriptor);
        auto *widths = cid->AddValue("W", std::make_unique<TPdfArrayObject>(cid));
        std::vector<std::pair<uint16_t, char32_t>> toUnicode;
        // Each used character adds its glyph id and a one-element width array to /W in ascending
        // code-point order, so the glyph ids need not ascend; the width is in thousandths of an
        // em.
        for (char32_t ch : chars) {
            const uint16_t glyph = font.UsedTable.at(ch).GlyphId;
            widths->AddIntegerValue(glyph);
            auto *w = widths->AddObject(std::make_unique<TPdfArrayObject>(widths));
            w->AddIntegerValue(font.CharWidth(ch));
            // The missing glyph stands for no character in particular.
            if (glyph != 0)
                toUnicode.emplace_back(glyph, ch);
        }
        auto *info = cid->AddValue("CIDSystemInfo", std::make_unique<TPdfDictionaryObject>(cid));
        info->AddStringValue("Registry", "Adobe");
        info->AddStringValue("Ordering", "Identity");
        info->AddIntegerValue("Supplement", 0);
        auto *descendants = dict->AddValue("DescendantFonts", std::make_unique<TPdfArrayObject>(dict));
        descendants->AddObject(cid);
        // The CMap takes its name from the font's own BaseFont name.
        dict->AddValue("ToUnicode", compressedStream(doc, ToUnicodeCMap(name, toUnicode)));
    } else {
        auto *widths = dict->AddValue("Widths", std::make_unique<TPdfArrayObject>(dict));
        // With no used codes at all, /Widths holds the single entry 0, and FirstChar and LastChar
        // are absent.
        if (firstChar < 0)
            widths->AddIntegerValue(0);
        for (int b = firstChar; firstChar >= 0 && b <= lastChar; ++b)
            widths->AddIntegerValue(font.ByteUsed[b] ? font.ByteWidth(static_cast<uint8_t>(b)) : 0);
    }
    // The dictionary is registered under the same resource name that it carries as its /Name.
    fontResources->AddValue(font.ResourceName, dict);
}

} // namespace pdf
