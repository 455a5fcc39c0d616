// Text and bitmap records of the metafile converter.
#include "pdf/metafile/PdfWmf.h"

#include "pdf/document/PdfDoc.h"
#include "pdf/page/CombiningMarks.h"
#include "pdf/page/PdfPage.h"
#include "pdf/page/PdfPageText.h"
#include "platform/fonts/FontService.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace pdf {

using namespace platform;
using namespace platform::gdi;

namespace {

// Rounds a·b/c to the nearest integer in long double, so the product cannot overflow int first;
// mulDiv(10, 3, 4) gives 7.5, which rounds to 8.
int mulDiv(long long a, int b, int c) {
    return static_cast<int>(std::llround(static_cast<long double>(a) * b / c));
}

float f(int32_t v) {
    return static_cast<float>(v);
}

// BLACKNESS and WHITENESS keep only the image's size and paint it solid; NOTSRCCOPY and DSTINVERT
// both come out as the inverted source.
QImage applyRopImage(QImage image, uint32_t rop) {
    switch (rop) {
    case BLACKNESS:
        image.fill(Qt::black);
        break;
    case WHITENESS:
        image.fill(Qt::white);
        break;
    case NOTSRCCOPY:
    case DSTINVERT:
        image.invertPixels();
        break;
    default:
        break; // the destination is a fresh bitmap: the other operations come down to the source
    }
    return image;
}

// Weights of 600 and above count as bold, so a semibold LOGFONT draws bold.
bool bold(const LogFontW &font) {
    return font.Weight >= 600;
}

// The em in pixels of a LOGFONT height: negative heights give it, positive ones the cell height.
int emOf(const LogFontW &font, const TextMetrics *cell) {
    // A negative height is the em itself, capped at 100000 pixels; a height of -24 gives an em of
    // 24.
    if (font.Height < 0)
        return static_cast<int>(std::min<long long>(-static_cast<long long>(font.Height), 100000));
    // A zero height takes a default em of 16 pixels.
    if (font.Height == 0)
        return 16;
    // A positive height is the cell height; scaling it by height over measured cell height gives
    // the em, never below 1. For example, height 20 with a cell of 25 gives 20·20/25 = 16.
    if (cell && cell->Height > 0)
        return std::max(
            1, static_cast<int>(std::lround(static_cast<double>(font.Height) * font.Height / cell->Height)));
    // Without a measured cell, the cell height stands in for the em.
    return font.Height;
}

// Resolves the face with the LOGFONT's bold and italic, writes the em to `em` and returns the
// metrics at that em; every caller guards it with catch(...).
TextMetrics metricsOf(const LogFontW &font, int &em) {
    auto face = FontService::Get().Resolve(font.Face(), bold(font), font.Italic != 0);
    if (font.Height > 0) {
        // A positive height is measured once at that height to learn the face's cell-to-em ratio,
        // then measured again at the derived em.
        const TextMetrics cell = face->GetTextMetrics(font.Height);
        em = emOf(font, &cell);
    } else {
        em = emOf(font, nullptr);
    }
    return face->GetTextMetrics(em);
}

} // namespace

// The ascent and full height of the current font in pixels at its em, used to rotate justified
// text.
std::pair<double, double> TPdfWmf::fontAscentHeight() const {
    try {
        int em = 0;
        const TextMetrics m = metricsOf(m_font, em);
        return {static_cast<double>(m.Ascent), static_cast<double>(m.Height)};
    } catch (...) {
        // When the font service throws, both are estimated from the em alone: ascent 0.9 em and
        // height 1.15 em, so an em of 20 gives 18 and 23.
        const double em = emOf(m_font, nullptr);
        return {em * 0.9, em * 1.15};
    }
}

void TPdfWmf::activateCurrentFont() {
    // The page font is rebuilt only after the LOGFONT changed, but the scaling is pushed on every
    // call.
    if (m_fontChanged)
        selectCurrentFont();
    // The page writes the scaling again only when the content lost it (a "Q" since the last text).
    m_page.SetHorizontalScaling(m_textScaling);
}

// Turns m_font into the page's font: styles from the LOGFONT flags, a size in points scaled by the
// world and zoom, and a horizontal scaling that reproduces the LOGFONT width.
void TPdfWmf::selectCurrentFont() {
    m_fontChanged = false;
    TFontStyles styles;
    if (bold(m_font))
        styles.Include(fsBold);
    if (m_font.Italic)
        styles.Include(fsItalic);
    if (m_font.Underline)
        styles.Include(fsUnderline);
    if (m_font.StrikeOut)
        styles.Include(fsStrikeOut);
    QString face = m_font.Face();
    const QString upper = face.toUpper();
    // Wingdings is forced to the symbol charset, and a Helvetica request outside ANSI is drawn
    // with Arial.
    if (upper == QLatin1String("WINGDINGS"))
        m_font.CharSet = SYMBOL_CHARSET;
    if (upper == QLatin1String("HELVETICA") && m_font.CharSet != ANSI_CHARSET)
        face = QStringLiteral("Arial");

    double size = 0;
    // Negative heights are the em directly; pixels become points as em·72/ScreenLogPixels, rounded
    // by mulDiv to whole points before the world and zoom scaling.
    if (m_font.Height < 0) {
        size = mulDiv(-static_cast<long long>(m_font.Height), 72, Metafile::ScreenLogPixels);
    } else {
        int em = 16;
        // Positive heights need the font's cell ratio; if measuring throws, the height itself is
        // used as the em.
        try {
            metricsOf(m_font, em);
        } catch (...) {
            em = emOf(m_font, nullptr);
        }
        size = mulDiv(em, 72, Metafile::ScreenLogPixels);
    }
    size *= std::fabs(static_cast<double>(m_worldScaleY)) * ZoomY();
    m_page.SetFont(face, styles, static_cast<float>(size), 0, false);

    // A width of 0 means the face's natural width, so nothing is stretched.
    if (m_font.Width == 0) {
        m_textScaling = 100;
    } else {
        // GDI stretches a font so that its average character width is the LOGFONT's width.
        double natural = 0;
        try {
            int em = 0;
            natural = metricsOf(m_font, em).AveCharWidth;
        } catch (...) {
            natural = 0;
        }
        // A LOGFONT width of 5 over an average width of 10 gives 50 percent; when the average
        // cannot be measured, the previous scaling stays.
        if (natural > 0)
            m_textScaling = static_cast<float>(m_font.Width / natural * 100);
    }
}

// Runs after a text clip popped the state that held the outer clip: it pushes a new state clipped
// to the saved rectangle, or, with no saved rectangle, records that no clip is active any more.
void TPdfWmf::reopenClipAfterText() {
    if (m_clipRectSaved) {
        m_page.GStateSave();
        m_page.MFRectangle(m_savedClip[0], m_savedClip[1], m_savedClip[2], m_savedClip[3]);
        m_page.Clip();
        m_page.NewPath();
    } else {
        m_clipActive = false;
    }
}

// Draws one text record: first the optional background and clip rectangle, then the text placed
// from the reference point or the current position and shifted for alignment and escapement, then
// the clip states are unwound.
void TPdfWmf::extTextOut(const EmrText &r, bool wide) {
    // The text is placed by the top of its line for every alignment, as the page draws it.
    m_page.Text().Baseline = false;
    const int count = static_cast<int>(wide ? r.Wide.size() : r.Ansi.size());
    bool openedClip = false, closedClip = false;
    // Inside a path bracket no rectangle is drawn or clipped; otherwise the rectangle is used when
    // it is clipped, opaque, or the background mode is opaque, and painted only if it is
    // non-empty.
    if (!m_pathBracket && ((r.Options & (ETO_CLIPPED | ETO_OPAQUE)) || m_bkOpaque)) {
        const bool paint = ((r.Options & ETO_OPAQUE) || m_bkOpaque) && r.Rect.right > r.Rect.left &&
                           r.Rect.bottom > r.Rect.top;
        auto rect = [&] {
            m_page.MFRectangle(ScaleX(f(r.Rect.left), true), ScaleY(f(r.Rect.top), true),
                               ScaleX(f(r.Rect.right), true), ScaleY(f(r.Rect.bottom), true));
        };
        if ((r.Options & ETO_CLIPPED) && count > 0) {
            // The outer clip's state is popped first, so the text clip is pushed onto the state
            // outside it; reopenClipAfterText puts the outer clip back afterward.
            if (m_clipActive) {
                m_page.GStateRestore();
                closedClip = true;
            }
            m_page.GStateSave();
            openedClip = true;
            m_page.NewPath();
            if (paint)
                mfSetBKColor();
            rect();
            m_page.Clip();
            // The clip rectangle is filled with the background colour when it is painted;
            // otherwise its path is just ended.
            paint ? m_page.Fill() : m_page.NewPath();
        } else if (paint) {
            mfSetBKColor();
            m_page.NewPath();
            rect();
            m_page.Fill();
        }
    }

    if (count > 0) {
        setFontColor();
        activateCurrentFont();

        double advance = 0;
        // The advance is the sum of the first count Dx entries, zoomed; with no Dx it falls back
        // to the rectangle's width.
        if (!r.Dx.empty()) {
            for (int i = 0; i < count && i < static_cast<int>(r.Dx.size()); ++i)
                advance += r.Dx[static_cast<size_t>(i)];
            advance *= ZoomX();
        } else {
            advance = static_cast<double>(r.Rect.right) - r.Rect.left;
        }

        // Escapement is in tenths of a degree, so 900 gives π/2 radians.
        const double e = m_font.Escapement * std::numbers::pi / 1800;
        double x = r.Reference.x, y = r.Reference.y;
        // In update-current-position mode, the text starts at the current position and moves it by
        // the advance along the escapement: escapement 900 with an advance of 100 leaves x and
        // subtracts 100 from y.
        if (m_updateCP) {
            x = m_current.x;
            y = m_current.y;
            if (m_font.Escapement != 0) {
                m_current.x += static_cast<int32_t>(std::lround(std::cos(e) * advance));
                m_current.y -= static_cast<int32_t>(std::lround(std::sin(e) * advance));
            } else {
                m_current.x += static_cast<int32_t>(std::lround(advance));
            }
        }

        float px = 0, py = 0;
        // For rotated, justified text, the offset (h along the text, v down from its top) is
        // rotated by the escapement. In polar form d, b the point moves back by d along angle e −
        // b, which at e = 0 is x − h, y − v.
        if (m_font.Escapement != 0 && (m_horizJust != 0 || m_vertJust != 0)) {
            const auto [ascent, height] = fontAscentHeight();
            const double v = m_vertJust == 1 ? ascent : m_vertJust == 2 ? height : 0;
            const double h = m_horizJust == 1 ? advance / 2 : m_horizJust == 2 ? advance : 0;
            // This branch also keeps v/d from dividing by zero when h is zero as well.
            if (v == 0) {
                x -= std::cos(e) * h;
                y += std::sin(e) * h;
            } else {
                const double d = std::sqrt(h * h + v * v);
                const double b = std::asin(v / d);
                x -= std::cos(e - b) * d;
                y += std::sin(e - b) * d;
            }
            px = ScaleX(static_cast<float>(x), true);
            py = ScaleY(static_cast<float>(y), true);
        } else if (m_font.Escapement != 0) {
            px = ScaleX(static_cast<float>(x), true);
            py = ScaleY(static_cast<float>(y), true);
        } else {
            // Baseline: one ascent above the line's top; bottom: the descent lower still.
            py = ScaleY(static_cast<float>(y), true);
            if (m_vertJust == 1)
                py = static_cast<float>(py - m_page.TextHeight("Xg"));
            else if (m_vertJust == 2)
                py = static_cast<float>(py - m_page.TextHeight("Xg") - m_page.Text().TextDescent());
            // Horizontal justification 1 shifts left by half the advance and 2 by all of it, in
            // logical units before scaling.
            const double shift = m_horizJust == 1 ? advance / 2 : m_horizJust == 2 ? advance : 0;
            px = ScaleX(static_cast<float>(x - shift), true);
        }
        const long double angle = m_font.Escapement / 10.0L;
        // Wide text with combining marks goes through textWithMarks, unless its codes are glyph
        // indices; other wide text and 8-bit text are drawn in one call.
        if (wide && !(r.Options & ETO_GLYPH_INDEX) && HasCombiningMarks(r.Wide.data(), count))
            textWithMarks(px, py, angle, r.Wide);
        else if (wide)
            m_page.UnicodeTextOut(px, py, angle, r.Wide.data(), count);
        else
            m_page.PrintText(px, py, angle, r.Ansi);
    }

    // States are unwound in reverse order: the text clip first, then the outer clip is rebuilt.
    if (openedClip)
        m_page.GStateRestore();
    if (closedClip)
        reopenClipAfterText();
}

// Combining marks become precomposed letters where the font has them; the others are drawn on
// their own where the font's shaping puts them over their letter.
void TPdfWmf::textWithMarks(float x, float y, long double angle, const std::u16string &text) {
    // Draws the composed string, then each leftover mark as its own one-character run.
    TPdfPageText &page = m_page.Text();
    const TComposedText composed = ComposeCombiningMarks(
        text, [&](char16_t ch) { return page.GlyphOf(ch); }, page.FontFile());
    m_page.UnicodeTextOut(x, y, angle, composed.Text.data(), static_cast<int>(composed.Text.size()));
    // Mark offsets are in thousandths of the font size, so em converts them to text space;
    // horizontal offsets also take the page's horizontal scaling, as glyph widths do.
    const long double a = angle * std::numbers::pi_v<long double> / 180;
    const long double em = page.CurrentFont().Size / 1000.0L;
    const long double stretch = m_page.State().HorizontalScaling / 100.0L;
    for (const TPlacedMark &mark : composed.Marks) {
        // A placed mark sits at the width of the text before its base plus its Dx; an unplaced one
        // follows its base, at the width through it.
        const long double along =
            mark.Placed ? page.UnicodeTextWidth(composed.Text.data(), mark.Base) + mark.Dx * em * stretch
                        : page.UnicodeTextWidth(composed.Text.data(), mark.Base + 1);
        const long double down = mark.Dy * em;
        // The along and down offsets are rotated by the text angle; at 0 degrees this is x +
        // along, y + down.
        const auto mx = static_cast<float>(x + along * std::cos(a) + down * std::sin(a));
        const auto my = static_cast<float>(y - along * std::sin(a) + down * std::cos(a));
        m_page.UnicodeTextOut(mx, my, angle, &mark.Mark, 1);
    }
}

void TPdfWmf::smallTextOut(const EmrText &r) {
    // ETO_SMALL_CHARS means the codes are 8-bit and held in Ansi; otherwise they are in Wide. An
    // empty string draws nothing.
    const bool smallChars = (r.Options & ETO_SMALL_CHARS) != 0;
    const int count = static_cast<int>(smallChars ? r.Ansi.size() : r.Wide.size());
    if (count == 0)
        return;
    m_page.Text().Baseline = false; // the reference point is the text's top-left corner
    auto output = [&] {
        const float x = ScaleX(f(r.Reference.x), true), y = ScaleY(f(r.Reference.y), true);
        setFontColor();
        activateCurrentFont();
        const long double angle = m_font.Escapement / 10.0L;
        if (smallChars)
            m_page.PrintText(x, y, angle, r.Ansi);
        else
            m_page.UnicodeTextOut(x, y, angle, r.Wide.data(), count);
    };
    // ETO_NO_RECT draws unclipped; otherwise the text is always clipped to the record's rectangle,
    // with the same pop and rebuild of an outer clip as in extTextOut.
    if (r.Options & ETO_NO_RECT) {
        output();
        return;
    }
    const bool closedClip = m_clipActive;
    if (closedClip)
        m_page.GStateRestore();
    m_page.GStateSave();
    m_page.NewPath();
    m_page.MFRectangle(ScaleX(f(r.Rect.left), true), ScaleY(f(r.Rect.top), true),
                       ScaleX(f(r.Rect.right), true), ScaleY(f(r.Rect.bottom), true));
    m_page.Clip();
    m_page.NewPath();
    output();
    m_page.GStateRestore();
    if (closedClip)
        reopenClipAfterText();
}

// Bitmaps

void TPdfWmf::boundsBox(const RectL &b, float &x, float &y, float &w, float &h) const {
    // The size is scaled from the rectangle's width and height, not from its far corner.
    x = ScaleX(f(b.left), false);
    y = ScaleY(f(b.top), false);
    w = ScaleX(f(b.right - b.left), false);
    h = ScaleY(f(b.bottom - b.top), false);
}

// Adds the image to the document and shows it in the box; nothing happens for a null image or a
// page without a document. One-bit images are stored as 1-bit with CCITT compression, others with
// Flate.
void TPdfWmf::showBitmap(const QImage &image, bool oneBit, float x, float y, float w, float h) {
    if (image.isNull() || !m_page.Document())
        return;
    const QImage stored = oneBit ? image.convertToFormat(QImage::Format_Mono) : image;
    const int index = m_page.Document()->AddImage(stored, oneBit ? icCCITT42 : icFlate, false, -1);
    m_page.ShowImage(index, x, y, w, h, 0);
}

void TPdfWmf::fillDestination(const EmrBitmap &r) {
    // A zero-width or zero-height destination draws nothing and only clears the path.
    if (r.cxDest != 0 && r.cyDest != 0) {
        m_page.MFRectangle(ScaleX(f(r.xDest), true), ScaleY(f(r.yDest), true),
                           ScaleX(f(r.xDest + r.cxDest), true), ScaleY(f(r.yDest + r.cyDest), true));
        m_page.Fill();
    } else {
        m_page.NewPath();
    }
}

void TPdfWmf::bitBlt(const EmrBitmap &r) {
    // Only these raster operations are drawn; a record with any other one is skipped.
    switch (r.Rop) {
    case BLACKNESS:
    case NOTSRCERASE:
    case NOTSRCCOPY:
    case SRCERASE:
    case DSTINVERT:
    case PATINVERT:
    case SRCINVERT:
    case SRCAND:
    case MERGEPAINT:
    case MERGECOPY:
    case SRCCOPY:
    case SRCPAINT:
    case PATCOPY:
    case PATPAINT:
    case WHITENESS:
        break;
    default:
        return;
    }
    // With a source, a destination-sized part is copied from the source origin, changed by the
    // raster operation and drawn into the bounds box; negative destination sizes are taken as
    // their absolute values.
    if (!r.Source.isNull()) {
        const int w = std::abs(r.cxDest), h = std::abs(r.cyDest);
        if (w < 1 || h < 1)
            return;
        QImage part = r.Source.copy(r.xSrc, r.ySrc, w, h);
        float x, y, bw, bh;
        boundsBox(r.Bounds, x, y, bw, bh);
        showBitmap(applyRopImage(part, r.Rop), r.BitCount == 1, x, y, bw, bh);
        return;
    }
    // A pattern fill with no source: an open text run is suspended around the fill and resumed
    // after it.
    const bool run = m_textRun;
    if (run)
        setTextContinue(false);
    if (r.cxDest != 0 && r.cyDest != 0)
        setBrushColor(!m_fontChanged);
    fillDestination(r);
    if (run)
        setTextContinue(true);
}

void TPdfWmf::stretchBlt(const EmrBitmap &r) {
    // Without a source, the destination is filled as for a pattern blit.
    if (r.Source.isNull()) {
        fillDestination(r);
        return;
    }
    const int w = std::abs(r.cxDest), h = std::abs(r.cyDest);
    if (w < 1 || h < 1)
        return;
    // The source is stretched to the destination size with nearest-pixel scaling and converted to
    // 32-bit RGB, so it is always stored with Flate.
    const QImage scaled = r.Source.convertToFormat(QImage::Format_RGB32)
                              .scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    float x, y, bw, bh;
    boundsBox(r.Bounds, x, y, bw, bh);
    showBitmap(applyRopImage(scaled, r.Rop), false, x, y, bw, bh);
}

void TPdfWmf::stretchDIBits(const EmrBitmap &r) {
    if (r.Source.isNull())
        return;
    // One-bit images are drawn whole, without cropping to the source rectangle.
    const bool oneBit = r.BitCount == 1 || r.Source.depth() == 1;
    QImage image = oneBit ? r.Source : r.Source.copy(r.xSrc, r.ySrc, r.cxSrc, r.cySrc);
    if (image.isNull())
        return;
    image = applyRopImage(image, r.Rop);
    float x, y, w, h;
    // When the bounds box is empty, the image is placed at the destination: 1-bit sizes go through
    // ScaleX and ScaleY, others straight through the zoom, device and world scales.
    if (r.Bounds.right - r.Bounds.left < 1 || r.Bounds.bottom - r.Bounds.top < 1) {
        x = ScaleX(f(r.xDest), true);
        y = ScaleY(f(r.yDest), true);
        if (oneBit) {
            w = ScaleX(f(r.cxDest), false);
            h = ScaleY(f(r.cyDest), false);
        } else {
            w = static_cast<float>(static_cast<double>(ZoomX()) * m_devX * m_worldScaleX * r.cxDest);
            h = static_cast<float>(static_cast<double>(ZoomY()) * m_devY * m_worldScaleY * r.cyDest);
        }
    } else {
        boundsBox(r.Bounds, x, y, w, h);
    }
    showBitmap(image, oneBit, x, y, w, h);
}

void TPdfWmf::setDIBitsToDevice(const EmrBitmap &r) {
    if (r.Source.isNull())
        return;
    const QImage image = r.Source.copy(r.xSrc, r.ySrc, r.cxSrc, r.cySrc);
    const float x = ScaleX(f(r.Bounds.left), false), y = ScaleY(f(r.Bounds.top), false);
    // The size is the source pixel count times the zoom, device and world scales, since this call
    // draws its pixels unstretched.
    const float w = static_cast<float>(static_cast<double>(ZoomX()) * m_devX * m_worldScaleX * r.cxSrc);
    const float h = static_cast<float>(static_cast<double>(ZoomY()) * m_devY * m_worldScaleY * r.cySrc);
    showBitmap(image, r.BitCount == 1, x, y, w, h);
}

void TPdfWmf::alphaBlend(const EmrBitmap &r) {
    // A missing or empty source fills the destination instead.
    if (r.Source.isNull() || r.cxSrc < 1 || r.cySrc < 1) {
        fillDestination(r);
        return;
    }
    // No blending device here: the source is drawn unblended, as where AlphaBlend is missing.
    const QImage image = r.Source.copy(r.xSrc, r.ySrc, r.cxSrc, r.cySrc);
    float x, y, w, h;
    boundsBox(r.Bounds, x, y, w, h);
    showBitmap(image, false, x, y, w, h);
}

} // namespace pdf
