/*
 * Wraps one FreeType face and turns its tables and glyph metrics into the GDI-style numbers of
 * FontMetrics.h. OpenFile and OpenData build an Impl holding the face and a shared reference to
 * the process-wide FreeType library; the private constructor then copies names and style flags
 * once. Later queries lock the face's own m_mutex around their FreeType calls, while face creation
 * and destruction lock the library's mutex instead. Table bytes and 256-entry ABC width arrays are
 * cached on first request, and pixel values come from design units through scaled().
 */
#include "platform/fonts/FontFace.h"

#include "platform/Exception.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// One FreeType library for the process; faces keep it alive.
struct FtLibrary {
    // Set by FT_Init_FreeType in the constructor; a failure throws, so a constructed FtLibrary
    // always owns a library.
    FT_Library lib = nullptr;
    std::mutex mutex; // face creation and destruction go through the library
    FtLibrary() {
        if (FT_Init_FreeType(&lib) != 0)
            throw Exception("Cannot initialise the font engine");
    }
    ~FtLibrary() { FT_Done_FreeType(lib); }
};

// Hands out the one live library. The weak_ptr lets it be freed when the last face goes, and the
// next open then creates a fresh one; the static mutex keeps two threads from each creating one at
// once.
std::shared_ptr<FtLibrary> library() {
    static std::mutex m;
    static std::weak_ptr<FtLibrary> shared;
    std::lock_guard lock(m);
    auto lib = shared.lock();
    if (!lib) {
        lib = std::make_shared<FtLibrary>();
        shared = lib;
    }
    return lib;
}

// GDI scales design units to the em height and rounds to whole pixels.
int scaled(long design, int emHeight, int unitsPerEm) {
    // Rounds to the nearest pixel, halves away from zero: 1854 design units at an em of 16 with
    // 2048 units per em give 14.48, so 14.
    return static_cast<int>(std::lround(static_cast<double>(design) * emHeight / unitsPerEm));
}

} // namespace

// Members are destroyed after the destructor body, so lib still holds the library when
// FT_Done_Face runs.
struct FontFace::Impl {
    std::shared_ptr<FtLibrary> lib;
    FT_Face face = nullptr;
    QByteArray data; // backing store of a face opened from memory
    ~Impl() {
        if (face) {
            // Destruction is guarded by the library mutex, not the face's, matching how OpenFile
            // and OpenData create faces.
            std::lock_guard lock(lib->mutex);
            FT_Done_Face(face);
        }
    }
};

// Names and flags are read once so the plain getters need no lock; null family or style names
// become empty strings.
FontFace::FontFace(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {
    FT_Face f = m_impl->face;
    m_family = QString::fromUtf8(f->family_name ? f->family_name : "");
    m_style = QString::fromUtf8(f->style_name ? f->style_name : "");
    // FT_Get_Postscript_Name gives null when the face has no such name, leaving m_postScriptName
    // empty.
    if (const char *ps = FT_Get_Postscript_Name(f))
        m_postScriptName = ps;
    m_bold = (f->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    m_italic = (f->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    m_fixedPitch = FT_IS_FIXED_WIDTH(f);
    // A zero units-per-em falls back to 1000 so scaled() never divides by zero.
    m_unitsPerEm = f->units_per_EM > 0 ? f->units_per_EM : 1000;
}

FontFace::~FontFace() = default;

std::shared_ptr<FontFace> FontFace::OpenFile(const QString &path, int index) {
    auto impl = std::make_unique<Impl>();
    impl->lib = library();
    {
        std::lock_guard lock(impl->lib->mutex);
        QByteArray native = path.toLocal8Bit();
        // The path reaches FreeType as local 8-bit bytes.
        if (FT_New_Face(impl->lib->lib, native.constData(), index, &impl->face) != 0) {
            // Resetting to null keeps the Impl destructor from calling FT_Done_Face on a face that
            // was never made while the exception unwinds.
            impl->face = nullptr;
            throw Exception(QString("Cannot open font file %1").arg(path));
        }
    }
    // Built with new because the constructor is private and std::make_shared cannot reach it.
    std::shared_ptr<FontFace> face(new FontFace(std::move(impl)));
    face->m_path = path;
    face->m_index = index;
    return face;
}

std::shared_ptr<FontFace> FontFace::OpenData(const QByteArray &data, int index) {
    auto impl = std::make_unique<Impl>();
    impl->lib = library();
    // FreeType reads a memory face from its buffer in place, so the bytes stay in the Impl for as
    // long as the face lives.
    impl->data = data;
    {
        std::lock_guard lock(impl->lib->mutex);
        const auto *bytes = reinterpret_cast<const FT_Byte *>(impl->data.constData());
        if (FT_New_Memory_Face(impl->lib->lib, bytes, impl->data.size(), index, &impl->face) != 0) {
            impl->face = nullptr;
            throw Exception("Cannot read font data");
        }
    }
    std::shared_ptr<FontFace> face(new FontFace(std::move(impl)));
    // No path is set, so FilePath stays empty for faces opened from memory.
    face->m_index = index;
    return face;
}

std::optional<QByteArray> FontFace::GetFontData(uint32_t tag) const {
    std::lock_guard lock(m_mutex);
    auto it = m_tables.find(tag);
    if (it != m_tables.end())
        return it->second;
    std::optional<QByteArray> result;
    FT_ULong length = 0;
    // The first call passes no buffer and only asks for the length; a failure means no such table,
    // and nullopt is cached so the tag is not asked for again.
    if (FT_Load_Sfnt_Table(m_impl->face, tag, 0, nullptr, &length) == 0) {
        QByteArray bytes(static_cast<qsizetype>(length), '\0');
        // A zero-length table exists but has no bytes, so it is stored as an empty array without a
        // second read.
        if (length == 0 ||
            FT_Load_Sfnt_Table(m_impl->face, tag, 0, reinterpret_cast<FT_Byte *>(bytes.data()), &length) == 0)
            result = bytes;
    }
    m_tables.emplace(tag, result);
    return result;
}

// Uses the cache when GetFontData has already read the tag, but never adds to it.
bool FontFace::HasTable(uint32_t tag) const {
    std::lock_guard lock(m_mutex);
    auto it = m_tables.find(tag);
    if (it != m_tables.end())
        return it->second.has_value();
    // Only the length is asked: a large glyf table is not read to learn that it exists.
    FT_ULong length = 0;
    return FT_Load_Sfnt_Table(m_impl->face, tag, 0, nullptr, &length) == 0;
}

uint32_t FontFace::GlyphIndex(char32_t ch) const {
    std::lock_guard lock(m_mutex);
    return FT_Get_Char_Index(m_impl->face, ch);
}

int FontFace::AdvanceWidth(char32_t ch) const {
    std::lock_guard lock(m_mutex);
    FT_Fixed advance = 0;
    FT_UInt glyph = FT_Get_Char_Index(m_impl->face, ch);
    // An unmapped character gives glyph 0, so it gets the missing glyph's advance;
    // FT_LOAD_NO_SCALE keeps design units, and a failed read answers 0.
    if (FT_Get_Advance(m_impl->face, glyph, FT_LOAD_NO_SCALE, &advance) != 0)
        return 0;
    return static_cast<int>(advance);
}

std::array<uint8_t, 10> FontFace::Panose() const {
    std::lock_guard lock(m_mutex);
    std::array<uint8_t, 10> panose{};
    auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(m_impl->face, FT_SFNT_OS2));
    // FreeType marks an absent OS/2 table with version 0xFFFF; the array then stays all zeros.
    if (os2 && os2->version != 0xFFFF)
        std::copy(std::begin(os2->panose), std::end(os2->panose), panose.begin());
    return panose;
}

int FontFace::FamilyClass() const {
    std::lock_guard lock(m_mutex);
    auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(m_impl->face, FT_SFNT_OS2));
    // The class is the high byte: an sFamilyClass of 0x0801 gives 8.
    return os2 && os2->version != 0xFFFF ? (os2->sFamilyClass >> 8) & 0xFF : 0;
}

bool FontFace::LatinLettersShareOneAdvance() const {
    std::lock_guard lock(m_mutex);
    FT_Face f = m_impl->face;
    FT_Fixed first = 0;
    // The range-for over the U"" literal also visits its terminating zero, which the break stops
    // at.
    for (const char32_t ch : U"iIlmMW.") {
        if (ch == 0)
            break;
        const FT_UInt glyph = FT_Get_Char_Index(f, ch);
        FT_Fixed advance = 0;
        // A missing glyph, a failed read or a zero advance means no shared advance can be shown.
        if (glyph == 0 || FT_Get_Advance(f, glyph, FT_LOAD_NO_SCALE, &advance) != 0 || advance <= 0)
            return false;
        // first is 0 only before the first letter, since zero advances have already returned
        // false.
        if (first == 0)
            first = advance;
        else if (advance != first)
            return false;
    }
    return true;
}

std::optional<bool> FontFace::HasSerifs() const {
    std::lock_guard lock(m_mutex);
    // serifsAt takes no lock itself; both letters are rendered under the lock taken here.
    const auto capitalI = serifsAt(U'I', true);
    const auto smallL = serifsAt(U'l', false);
    if (!capitalI || !smallL)
        return std::nullopt;
    return *capitalI && *smallL;
}

std::optional<bool> FontFace::serifsAt(char32_t ch, bool head) const {
    FT_Face f = m_impl->face;
    const FT_UInt glyph = FT_Get_Char_Index(f, ch);
    // Renders unhinted as an anti-aliased grey bitmap at 200 pixels per em, which also leaves that
    // pixel size set on the face.
    if (glyph == 0 || FT_Set_Pixel_Sizes(f, 0, 200) != 0 ||
        FT_Load_Glyph(f, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER) != 0)
        return std::nullopt;
    const FT_Bitmap &bitmap = f->glyph->bitmap;
    const int rows = static_cast<int>(bitmap.rows);
    // Under 20 rows there is too little height to tell a serif from the stem, and only an 8-bit
    // grey bitmap with positive pitch is read row by row here.
    if (rows < 20 || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || !bitmap.buffer || bitmap.pitch <= 0)
        return std::nullopt;
    // Pixels at least half covered in one row of the bitmap.
    auto ink = [&](int row) {
        const unsigned char *line = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        int count = 0;
        for (unsigned x = 0; x < bitmap.width; ++x)
            count += line[x] >= 128 ? 1 : 0;
        return count;
    };
    // Rows sampled this far in from top and bottom: a 200-row bitmap gives 6.
    const int edge = std::max(1, rows * 3 / 100);
    const int middle = ink(rows / 2);
    if (middle == 0)
        return std::nullopt;
    const int foot = ink(rows - 1 - edge);
    // Ink counts as serifs at one and a half times the middle or more: with 20 middle pixels, a
    // foot of 30 passes (60 >= 60) and 29 fails. With head set, the narrower of head and foot must
    // pass.
    return (head ? std::min(ink(edge), foot) : foot) * 2 >= middle * 3;
}

int FontFace::PitchAdvance() const {
    std::lock_guard lock(m_mutex);
    FT_Face f = m_impl->face;
    // When the space is unmapped its index is 0 too, so glyph 0 is simply tried twice.
    for (FT_UInt glyph : {FT_Get_Char_Index(f, U' '), FT_UInt(0)}) {
        FT_Fixed advance = 0;
        if (FT_Get_Advance(f, glyph, FT_LOAD_NO_SCALE, &advance) == 0 && advance > 0)
            return static_cast<int>(advance);
    }
    auto *hhea = static_cast<TT_HoriHeader *>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
    return hhea ? hhea->advance_Width_Max : 0;
}

TextMetrics FontFace::GetTextMetrics(int emHeight) const {
    std::lock_guard lock(m_mutex);
    FT_Face f = m_impl->face;
    const int upem = m_unitsPerEm;
    auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    auto *hhea = static_cast<TT_HoriHeader *>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
    TextMetrics tm;
    long winAscent = f->ascender;
    long winDescent = -f->descender;
    // The OS/2 Windows ascent and descent win when either is non-zero; otherwise FreeType's
    // ascender and negated descender stand in.
    if (os2 && os2->version != 0xFFFF && (os2->usWinAscent || os2->usWinDescent)) {
        winAscent = os2->usWinAscent;
        winDescent = os2->usWinDescent;
    }
    tm.Ascent = scaled(winAscent, emHeight, upem);
    tm.Descent = scaled(winDescent, emHeight, upem);
    tm.Height = tm.Ascent + tm.Descent;
    // An ascent of 15 and descent of 4 at em 16 give Height 19 and InternalLeading 3.
    tm.InternalLeading = tm.Height - emHeight;
    if (hhea) {
        long hheaHeight = long(hhea->Ascender) - long(hhea->Descender);
        // The hhea line gap less however much the Windows extent exceeds the hhea extent: with
        // both extents 2288 and Line_Gap 67 the gap is 67, which scales to 1 at em 16 and 2048
        // units; negatives clamp to 0.
        long gap = long(hhea->Line_Gap) - ((winAscent + winDescent) - hheaHeight);
        tm.ExternalLeading = std::max(0, scaled(gap, emHeight, upem));
        tm.MaxCharWidth = scaled(hhea->advance_Width_Max, emHeight, upem);
    }
    if (os2 && os2->version != 0xFFFF) {
        tm.AveCharWidth = scaled(os2->xAvgCharWidth, emHeight, upem);
        tm.Weight = os2->usWeightClass;
        tm.Italic = (os2->fsSelection & 1) != 0;
        tm.FirstChar = os2->usFirstCharIndex;
        tm.LastChar = os2->usLastCharIndex;
    } else {
        // Without OS/2 data the weight comes from FreeType's bold flag as 700 or 400.
        tm.Weight = m_bold ? 700 : 400;
        tm.Italic = m_italic;
    }
    // The pitch bit is set for proportional faces, as the constant's own comment describes.
    tm.PitchAndFamily = kTmpfVector | kTmpfTrueType | (m_fixedPitch ? 0 : kTmpfFixedPitch);
    return tm;
}

AbcWidth FontFace::abcOfGlyph(uint32_t glyph, int emHeight) const {
    FT_Face f = m_impl->face;
    AbcWidth abc;
    // FT_LOAD_NO_SCALE leaves metrics in design units for scaled(); a failed load answers all
    // zeros.
    if (FT_Load_Glyph(f, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
        return abc;
    const FT_Glyph_Metrics &m = f->glyph->metrics;
    int advance = scaled(m.horiAdvance, emHeight, m_unitsPerEm);
    // A glyph without ink, such as a space, keeps A and B at 0 so C takes the whole advance.
    if (m.width > 0) {
        abc.A = scaled(m.horiBearingX, emHeight, m_unitsPerEm);
        abc.B = scaled(m.width, emHeight, m_unitsPerEm);
    }
    // C makes A+B+C equal the rounded advance: advance 9 with A 1 and B 6 gives C 2.
    abc.C = advance - abc.A - abc.B;
    return abc;
}

AbcWidth FontFace::GetCharAbcWidth(char32_t ch, int emHeight) const {
    std::lock_guard lock(m_mutex);
    return abcOfGlyph(FT_Get_Char_Index(m_impl->face, ch), emHeight);
}

std::array<AbcWidth, 256> FontFace::GetCharAbcWidths(int emHeight) const {
    std::lock_guard lock(m_mutex);
    auto it = m_abcTables.find(emHeight);
    if (it != m_abcTables.end())
        return it->second;
    std::array<AbcWidth, 256> out{};
    // Each code point goes through FT_Get_Char_Index, so unmapped ones get the missing glyph's
    // widths.
    for (char32_t ch = 0; ch < 256; ++ch)
        out[ch] = abcOfGlyph(FT_Get_Char_Index(m_impl->face, ch), emHeight);
    m_abcTables.emplace(emHeight, out);
    return out;
}

OutlineTextMetrics FontFace::GetOutlineTextMetrics(int emHeight) const {
    OutlineTextMetrics otm;
    // Called before locking because GetTextMetrics takes the same std::mutex, which is not
    // recursive.
    otm.Text = GetTextMetrics(emHeight);
    std::lock_guard lock(m_mutex);
    FT_Face f = m_impl->face;
    const int upem = m_unitsPerEm;
    auto s = [&](long v) { return scaled(v, emHeight, upem); };
    auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    auto *hhea = static_cast<TT_HoriHeader *>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
    auto *post = static_cast<TT_Postscript *>(FT_Get_Sfnt_Table(f, FT_SFNT_POST));
    auto *head = static_cast<TT_Header *>(FT_Get_Sfnt_Table(f, FT_SFNT_HEAD));
    otm.EmSquare = upem;
    if (os2 && os2->version != 0xFFFF) {
        otm.FsSelection = os2->fsSelection;
        otm.FsType = os2->fsType;
        otm.Ascent = s(os2->sTypoAscender);
        otm.Descent = s(os2->sTypoDescender);
        otm.LineGap = s(os2->sTypoLineGap);
        // sCapHeight and sxHeight exist only from OS/2 version 2, so older tables report 0.
        otm.CapEmHeight = os2->version >= 2 ? s(os2->sCapHeight) : 0;
        otm.XHeight = os2->version >= 2 ? s(os2->sxHeight) : 0;
        otm.StrikeoutSize = s(os2->yStrikeoutSize);
        otm.StrikeoutPosition = s(os2->yStrikeoutPosition);
    } else {
        // Without OS/2 data FreeType's ascender and descender stand in; the descender stays
        // negative as the field expects.
        otm.Ascent = s(f->ascender);
        otm.Descent = s(f->descender);
    }
    if (hhea) {
        otm.CharSlopeRise = hhea->caret_Slope_Rise;
        otm.CharSlopeRun = hhea->caret_Slope_Run;
        otm.MacAscent = s(hhea->Ascender);
        otm.MacDescent = s(hhea->Descender);
        otm.MacLineGap = s(hhea->Line_Gap);
    }
    // An italicAngle of -12 degrees, -786432 in 16.16, becomes -120.
    if (post) {
        // italicAngle is 16.16 fixed degrees; GDI reports tenths of a degree.
        otm.ItalicAngle =
            static_cast<int>(std::lround(static_cast<double>(post->italicAngle) * 10.0 / 65536.0));
        otm.UnderscoreSize = s(post->underlineThickness);
        otm.UnderscorePosition = s(post->underlinePosition);
    }
    if (head) {
        // Order is left, top, right, bottom, so yMax gives the top.
        otm.FontBox = {s(head->xMin), s(head->yMax), s(head->xMax), s(head->yMin)};
        otm.MinimumPpem = head->Lowest_Rec_PPEM;
    }
    return otm;
}

} // namespace platform
