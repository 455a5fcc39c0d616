#pragma once
// Reader and subsetter of an installed TrueType face: which glyph and width belong to each character, and
// the reduced font programs the PDF embeds (a glyph-id program for Unicode text, a simple-font program
// addressed by byte codes for 8-bit text).
#include "pdf/fonts/TrueTypeFace.h"
#include "pdf/page/PdfPageTypes.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

namespace pdf {

class TFontFaceCache;

// The charset that charset 1 (the default charset) stands for on this system: East Europe, as the
// system code page is windows-1250.
constexpr uint8_t kSystemDefaultCharset = 238;

// Deepest nesting of composite glyphs the subsetter follows; real fonts use three or four levels.
constexpr int kMaxComponentDepth = 16;

// The character a byte code stands for in a charset's code page (MultiByteToWideChar of one byte).
char16_t CharsetByteToChar(uint8_t charset, uint8_t code);

class TTrueTypeTables {
public:
    // `faces` is the document's face cache; without one the object keeps its own for its calls.
    explicit TTrueTypeTables(TFontFaceCache *faces = nullptr);
    ~TTrueTypeTables();

    // Selects the code page of GetCodepage for the 8-bit conversions; set before the first call.
    uint8_t Charset = 0;

    // Glyph id and width of every character code 0..65534 in the face.
    void CharacterDescription(TCDescriptArray &description, const QString &faceName, TFontStyles styles);
    // Appends the glyph-id font program for the characters `codes` to `out`.
    void GetFontLongEnsemble(const QString &faceName, TFontStyles styles, QByteArray &out,
                             const uint16_t *codes, int count);
    // Appends the simple-font program for the byte codes `codes`; appends nothing when count is 0.
    void GetFontEnsemble(const QString &faceName, TFontStyles styles, QByteArray &out,
                         const uint16_t *codes, int count);

    // The two programs for a face already loaded.
    static QByteArray LongEnsemble(const TTrueTypeFace &face, const std::vector<uint16_t> &codes);
    // The glyph-id program holding the given glyphs (and their components).
    static QByteArray LongEnsembleOfGlyphs(const TTrueTypeFace &face, const std::vector<uint16_t> &glyphs);
    QByteArray Ensemble(const TTrueTypeFace &face, const std::vector<uint16_t> &codes) const;

    static int GetCodepage(uint8_t charset);
    char16_t ConvertToUnicode(uint8_t code) const;
    uint8_t ConvertFromUnicode(char16_t ch) const;
    static uint32_t Checksum(const QByteArray &data);
    static uint32_t DoubleSwap(uint32_t value);

private:
    std::shared_ptr<const TTrueTypeFace> face(const QString &faceName, TFontStyles styles);

    TFontFaceCache *m_faces;
    std::unique_ptr<TFontFaceCache> m_ownFaces;
};

} // namespace pdf
