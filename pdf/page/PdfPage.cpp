/*
 * The page turns drawing calls into PDF content: operator methods format their operands, most of
 * them projected from the caller's top-left, y-down coordinates into user space, and append one
 * line each to m_lines. ConvertPageObject must run first; it binds the content stream, the
 * MediaBox, the resources and the font names from the page dictionary. The size setters keep the
 * page scale, the MediaBox entries and the canvas metafile's size in step. ClosePage, run once,
 * closes the canvas and fonts, decodes any stored content, appends the new lines after it and
 * stores the stream. GStateSave and GStateRestore mirror "q" and "Q" with a stack of
 * TPdfPageState.
 */
#include "pdf/page/PdfPage.h"

#include "pdf/filters/PdfFilters.h"

#include "pdf/document/PdfDoc.h"
#include "pdf/objects/PdfStreamStore.h"
#include "platform/Exception.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pdf {
namespace {

// Narrows once at the end, so the long double arithmetic at the call sites rounds to float only in
// the result.
float single(long double v) {
    return static_cast<float>(v);
}

// Only ASCII A to Z are folded; every other byte must match exactly, and names of different
// lengths never match.
bool sameNameNoCase(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// A missing or non-numeric item reads as 0, so a malformed MediaBox entry yields a zero coordinate
// instead of failing.
float numberAt(TPdfDocument *doc, TPdfArrayObject *array, int i) {
    TPdfObject *o = doc->Resolve(array->GetIndexedItem(i));
    return o && o->ObjectType() == otNumeric
               ? static_cast<float>(static_cast<TPdfNumericObject *>(o)->Value())
               : 0.0f;
}

} // namespace

// The metafile is set to 72 units per inch and the canvas font to 72 pixels per inch before
// anything is drawn on the canvas.
TPdfPage::TPdfPage(TPdfDocument *document) : m_document(document) {
    m_metafile = std::make_unique<platform::Metafile>();
    m_metafile->Inch = 72;
    m_canvas = std::make_unique<platform::MetafileCanvas>(*m_metafile);
    m_canvas->Font.Name = QStringLiteral("Arial");
    m_canvas->Font.PixelsPerInch = 72;
}

TPdfPage::~TPdfPage() = default;

QByteArray TPdfPage::num(double v) {
    return _FloatToStrR(v);
}

// An operator without operands is written alone, so line({}, "S") gives "S", while line("1 2",
// "m") gives "1 2 m".
void TPdfPage::line(const QByteArray &numbers, const char *op) {
    SaveToPageStream(numbers.isEmpty() ? QByteArray(op) : numbers + ' ' + op);
}

void TPdfPage::SaveToPageStream(const QByteArray &text) {
    m_lines.append(text);
}

// Page life

void TPdfPage::ConvertPageObject(TPdfDictionaryObject *pageDictionary) {
    m_pageDictionary = pageDictionary;
    TPdfDocument *doc = m_document;

    // When Contents is an array, only its last stream receives the new drawing; an empty array
    // counts as no content.
    TPdfObject *contents = doc->Resolve(pageDictionary->ValueByKey("Contents"));
    if (contents && contents->ObjectType() == otArray) {
        auto *array = static_cast<TPdfArrayObject *>(contents);
        contents = array->ItemCount() ? doc->Resolve(array->GetIndexedItem(array->ItemCount() - 1)) : nullptr;
    }
    if (contents && contents->ObjectType() == otStream) {
        m_contents = static_cast<TPdfStreamObject *>(contents);
    } else {
        // No usable stream: an empty one with Length 0 is created and set as the page's Contents.
        m_contents = doc->CreateIndirectStream();
        m_contents->Dictionary()->AddIntegerValue("Length", 0);
        pageDictionary->AddValue("Contents", m_contents);
    }

    m_lines.clear();
    // The first entry is a bare CR LF, so the new lines always start on a fresh line after any
    // stored content.
    m_lines.append("\r\n");

    TPdfObject *box = doc->Resolve(pageDictionary->ValueByKey("MediaBox"));
    // Fewer than four items, or no array, falls back to the document's default box, which is then
    // written into the page dictionary so setMediaRight and setMediaTop have an array to update.
    if (box && box->ObjectType() == otArray && static_cast<TPdfArrayObject *>(box)->ItemCount() >= 4) {
        m_mediaBox = static_cast<TPdfArrayObject *>(box);
        m_mediaLeft = numberAt(doc, m_mediaBox, 0);
        m_mediaBottom = numberAt(doc, m_mediaBox, 1);
        m_mediaRight = numberAt(doc, m_mediaBox, 2);
        m_mediaTop = numberAt(doc, m_mediaBox, 3);
    } else {
        const auto &d = doc->DefaultPageBox;
        m_mediaLeft = d[0];
        m_mediaBottom = d[1];
        m_mediaRight = d[2];
        m_mediaTop = d[3];
        auto array = std::make_unique<TPdfArrayObject>(pageDictionary);
        for (float v : d)
            array->AddNumericValue(v);
        pageDictionary->DeleteValue("MediaBox");
        m_mediaBox = pageDictionary->AddValue("MediaBox", std::move(array));
    }
    // Both sizes start as the box's extent in points; a box [0 0 595 842] gives 595 by 842.
    m_pageWidth = m_formatWidth = m_mediaRight - m_mediaLeft;
    m_pageHeight = m_formatHeight = m_mediaTop - m_mediaBottom;

    m_resources = doc->ResolveDictionary(pageDictionary->ValueByKey("Resources"));
    // Resources are required; without them the page cannot name fonts or XObjects.
    if (!m_resources)
        throw platform::Exception(QStringLiteral("Invalid page resources."));
    m_xobjects = doc->ResolveDictionary(m_resources->ValueByKey("XObject"));
    m_xobjectNames.clear();
    // The names are cached here because CompareResName searches them by index.
    if (m_xobjects)
        for (int i = 0; i < m_xobjects->ItemCount(); ++i)
            m_xobjectNames.append(m_xobjects->GetIndexedKey(i));
    m_fontResources = doc->ResolveDictionary(m_resources->ValueByKey("Font"));
    if (m_fontResources) {
        // Font names are merged into the document-wide list without duplicates; a page with no
        // Font dictionary gets an empty one so fonts can be added later.
        for (int i = 0; i < m_fontResources->ItemCount(); ++i)
            if (!doc->FontResourceNames.contains(m_fontResources->GetIndexedKey(i)))
                doc->FontResourceNames.append(m_fontResources->GetIndexedKey(i));
    } else {
        m_fontResources = m_resources->AddValue("Font", std::make_unique<TPdfDictionaryObject>(m_resources));
    }
    updateMetafileSize();
}

void TPdfPage::CloseCanvas() {
    // After the first call the metafile is gone, so a repeated call does nothing.
    if (!m_metafile)
        return;
    // The canvas is destroyed first so the metafile is complete before the hook converts it.
    m_canvas.reset();
    m_metafile->Enhanced = true;
    // The conversion runs between "q" and "Q", so state changes it writes do not carry over to
    // later lines.
    GStateSave();
    if (m_document->Hooks.ConvertCanvas)
        m_document->Hooks.ConvertCanvas(*this, *m_metafile);
    GStateRestore();
    m_metafile.reset();
}

void TPdfPage::ClosePage() {
    if (m_closed)
        return;
    m_closed = true;
    // Stored content is decoded and written anew only when something was drawn on the page.
    const bool drawn = m_lines.size() > m_nothingDrawnLines || (m_metafile && !m_metafile->IsEmpty());
    CloseCanvas();
    if (m_fonts)
        m_fonts->ClosePageFonts();

    // Stored content is kept untouched when nothing was drawn; otherwise the document may hand
    // over a different stream to draw into.
    if (m_contents->DataSize() > 0) {
        if (!drawn)
            return;
        if (TPdfStreamObject *target = m_document->prepareContentsForDrawing(m_pageDictionary))
            m_contents = target;
    }
    TPdfDictionaryObject *dict = m_contents->Dictionary();
    QByteArray work;
    if (m_contents->DataSize() > 0) {
        work = m_contents->ReadAll();
        TPdfObject *filter = m_document->Resolve(dict->ValueByKey("Filter"));
        QList<QByteArray> filters;
        // Filter may be one name or an array; array entries that are not names are skipped.
        if (filter && filter->ObjectType() == otName)
            filters.append(static_cast<TPdfNameObject *>(filter)->Value);
        else if (filter && filter->ObjectType() == otArray)
            for (int i = 0; i < static_cast<TPdfArrayObject *>(filter)->ItemCount(); ++i) {
                TPdfObject *f =
                    m_document->Resolve(static_cast<TPdfArrayObject *>(filter)->GetIndexedItem(i));
                if (f && f->ObjectType() == otName)
                    filters.append(static_cast<TPdfNameObject *>(f)->Value);
            }
        // Loaded content is untrusted: the shared decoders bound the decoded size.
        static const QByteArray kDecodable[] = {"FlateDecode", "LZWDecode", "ASCIIHexDecode", "ASCII85Decode",
                                                "RunLengthDecode"};
        TDecodeBudget budget(m_document->DecodedSizeLimit);
        // Filters are undone in the listed order. An unsupported one throws before SetData, so the
        // stream keeps its stored data.
        for (const QByteArray &f : filters) {
            if (std::find(std::begin(kDecodable), std::end(kDecodable), f) == std::end(kDecodable))
                throw platform::Exception(
                    QStringLiteral("Unsupported content filter %1").arg(QString::fromLatin1(f)));
            work = DecodeWithFilter(work, f, budget);
        }
        // The stream lets go of its data, so that appending below does not copy it.
        m_contents->SetData(QByteArray());
    }
    // The data is written anew without parameters; stale ones would garble it.
    dict->DeleteValue("DecodeParms");
    // The Filter entry is replaced by [/FlateDecode] or removed, matching how the data is stored
    // below.
    const bool compress = m_document->Compression() == cmFlateDecode;
    if (compress) {
        auto filters = std::make_unique<TPdfArrayObject>(dict);
        filters->AddNameValue("FlateDecode");
        dict->AddValue("Filter", std::move(filters));
    } else {
        dict->DeleteValue("Filter");
    }

    // A closing CR LF entry is added, then every entry gets its own CR LF, so the stream ends with
    // a blank line.
    m_lines.append("\r\n");
    // The exact size is summed first (decoded content plus each line plus 2) so the buffer is
    // allocated once.
    qsizetype total = work.size();
    for (const QByteArray &l : m_lines)
        total += l.size() + 2;
    work.reserve(total);
    for (const QByteArray &l : m_lines) {
        work += l;
        work += "\r\n";
    }
    m_lines.clear();
    if (compress)
        StoreDeflatedStreamData(*m_document, *m_contents, work);
    else
        StoreStreamData(*m_document, *m_contents, std::move(work));
    const qint64 size = m_contents->DataSize();
    // Length is added when the dictionary lacks it and updated through the stream otherwise.
    if (dict->FindValue("Length") < 0)
        dict->AddIntegerValue("Length", size);
    else
        m_contents->SetLength(size);
}

void TPdfPage::StoreFonts() {
    if (m_fonts)
        m_fonts->StoreFonts();
}

// Coordinates

float TPdfPage::XProjection(float x) const {
    // A user-defined page takes caller units as points and adds only the MediaBox left. Otherwise
    // x is divided by the document's resolution scale (0 treated as 1) and multiplied by the page
    // scale: at resolution 300 and scale 1, x = 300 gives 300 * 72 / 300 = 72 points plus the left
    // edge.
    if (m_pageSize == psUserDefined)
        return single(static_cast<long double>(x) + m_mediaLeft);
    double d = m_document->ResolutionScale();
    if (d == 0)
        d = 1.0;
    return single(static_cast<long double>(x) / d * m_pageScale + m_mediaLeft);
}

float TPdfPage::YProjection(float y) const {
    // y is measured down from the MediaBox top: with top 842 on a user-defined page, y = 100 gives
    // 742.
    if (m_pageSize == psUserDefined)
        return single(static_cast<long double>(m_mediaTop) - y);
    double d = m_document->ResolutionScale();
    if (d == 0)
        d = 1.0;
    return single(static_cast<long double>(m_mediaTop) - static_cast<long double>(y) / d * m_pageScale);
}

float TPdfPage::XLength(float w) const {
    // Lengths get the same scale as positions but no origin, and are used for both axes.
    if (m_pageSize == psUserDefined)
        return w;
    double d = m_document->ResolutionScale();
    if (d == 0)
        d = 1.0;
    return single(static_cast<long double>(w) / d * m_pageScale);
}

// Size and orientation

void TPdfPage::setMediaRight(float width) {
    // The array entry is written back only when item 2 is itself a numeric object; any other entry
    // is left as it is.
    m_mediaRight = single(static_cast<long double>(m_mediaLeft) + width);
    if (m_mediaBox && m_mediaBox->ItemCount() >= 4) {
        TPdfObject *o = m_mediaBox->GetIndexedItem(2);
        if (o->ObjectType() == otNumeric)
            static_cast<TPdfNumericObject *>(o)->SetValue(m_mediaRight);
    }
}

void TPdfPage::setMediaTop(float height) {
    // Same as setMediaRight, for the box's top (item 3).
    m_mediaTop = single(static_cast<long double>(m_mediaBottom) + height);
    if (m_mediaBox && m_mediaBox->ItemCount() >= 4) {
        TPdfObject *o = m_mediaBox->GetIndexedItem(3);
        if (o->ObjectType() == otNumeric)
            static_cast<TPdfNumericObject *>(o)->SetValue(m_mediaTop);
    }
}

void TPdfPage::recomputeFormat() {
    // Standard sizes come in points; a user-defined page keeps its current size. Landscape swaps
    // them, and the page size becomes pixels at the resolution, truncated: 595 points at 150 gives
    // 595 / 72 * 150 = 1239.58, so 1239.
    m_sizeUpdate = true;
    if (m_pageSize != psUserDefined) {
        const TPdfSizeInPoints s = StandardPageSize(m_pageSize);
        m_formatWidth = static_cast<float>(s.Width);
        m_formatHeight = static_cast<float>(s.Height);
    } else {
        m_formatWidth = m_pageWidth;
        m_formatHeight = m_pageHeight;
    }
    m_pageScale = single(72.0L / m_resolution);
    if (m_orientation == vpoLandscape)
        std::swap(m_formatWidth, m_formatHeight);
    setMediaRight(m_formatWidth);
    setMediaTop(m_formatHeight);
    m_pageHeight = std::trunc(static_cast<long double>(m_formatHeight) / 72 * m_resolution);
    m_pageWidth = std::trunc(static_cast<long double>(m_formatWidth) / 72 * m_resolution);
    m_sizeUpdate = false;
    updateMetafileSize();
}

void TPdfPage::SetPageSize(TPdfPageSize size) {
    m_pageSize = size;
    recomputeFormat();
}

void TPdfPage::SetResolution(int resolution) {
    // Values below 1 become 1, so the page scale 72 / resolution never divides by zero.
    m_resolution = resolution < 1 ? 1 : resolution;
    recomputeFormat();
}

// A width or height is the visible size in points in either orientation.
void TPdfPage::SetPageWidth(float width) {
    // Any explicit width makes the page user-defined; the MediaBox right moves to left + width,
    // while m_pageWidth holds the width in resolution pixels.
    setMediaRight(width);
    m_pageSize = psUserDefined;
    m_formatWidth = width;
    m_pageScale = single(72.0L / m_resolution);
    m_pageWidth = std::trunc(static_cast<long double>(width) / 72 * m_resolution);
    updateMetafileSize();
}

void TPdfPage::SetPageHeight(float height) {
    setMediaTop(height);
    m_pageSize = psUserDefined;
    m_formatHeight = height;
    m_pageScale = single(72.0L / m_resolution);
    m_pageHeight = std::trunc(static_cast<long double>(height) / 72 * m_resolution);
    updateMetafileSize();
}

void TPdfPage::SetOrientation(TPdfPageOrientation orientation) {
    // The page turns only when its proportions disagree with the request: portrait with 842 wide
    // by 595 high swaps, a square page never does. Re-applying through SetPageWidth and
    // SetPageHeight also makes the page user-defined.
    const bool turn = orientation == vpoPortrait ? m_pageWidth > m_pageHeight : m_pageWidth < m_pageHeight;
    if (turn) {
        std::swap(m_pageWidth, m_pageHeight);
        std::swap(m_formatWidth, m_formatHeight);
        const float fw = m_formatWidth, fh = m_formatHeight;
        SetPageWidth(fw);
        SetPageHeight(fh);
    }
    m_orientation = orientation;
}

void TPdfPage::updateMetafileSize() {
    if (!m_metafile)
        return;
    // The canvas records in screen pixels, whatever size call made the page.
    const auto px = [](float units) {
        // The units are rounded to whole points first, then scaled from 72 per inch to the
        // screen's pixels per inch and rounded again.
        return static_cast<int>(
            std::lround(std::round(static_cast<double>(units)) * platform::Metafile::ScreenLogPixels / 72.0));
    };
    // The canvas only refers to the metafile, so it survives a size change with its font and
    // whatever was drawn so far.
    m_metafile->SetWidth(px(m_pageWidth));
    m_metafile->SetHeight(px(m_pageHeight));
}

// Path construction and painting

void TPdfPage::MoveTo(float x, float y) {
    line(num(XProjection(x)) + ' ' + num(YProjection(y)), "m");
}
void TPdfPage::LineTo(float x, float y) {
    line(num(XProjection(x)) + ' ' + num(YProjection(y)), "l");
}

void TPdfPage::CurveToC(float x1, float y1, float x2, float y2, float x3, float y3) {
    line(num(XProjection(x1)) + ' ' + num(YProjection(y1)) + ' ' + num(XProjection(x2)) + ' ' +
             num(YProjection(y2)) + ' ' + num(XProjection(x3)) + ' ' + num(YProjection(y3)),
         "c");
}

void TPdfPage::CurveToV(float x2, float y2, float x3, float y3) {
    line(num(XProjection(x2)) + ' ' + num(YProjection(y2)) + ' ' + num(XProjection(x3)) + ' ' +
             num(YProjection(y3)),
         "v");
}

void TPdfPage::CurveToY(float x1, float y1, float x3, float y3) {
    line(num(XProjection(x1)) + ' ' + num(YProjection(y1)) + ' ' + num(XProjection(x3)) + ' ' +
             num(YProjection(y3)),
         "y");
}

void TPdfPage::RMoveTo(float x, float y) {
    // The numbers are written as given, with no projection; DrawArc passes points it has already
    // placed on the page.
    line(num(x) + ' ' + num(y), "m");
}

void TPdfPage::Rectangle(float x, float y, float w, float h) {
    // "re" takes the lower-left corner and a height upward, so the projected top is lowered by the
    // height: top 842, y = 100, h = 50 on a user-defined page gives 692.
    const float hh = XLength(h);
    // The difference is written as computed, without a further rounding to single precision.
    line(num(XProjection(x)) + ' ' + num(static_cast<double>(YProjection(y)) - hh) + ' ' + num(XLength(w)) +
             ' ' + num(hh),
         "re");
}

void TPdfPage::MFRectangle(float x1, float y1, float x2, float y2) {
    // Corners become a width and height; reversed corners give negative ones, passed on as such.
    Rectangle(x1, y1, x2 - x1, y2 - y1);
}

void TPdfPage::NewPath() {
    line({}, "n");
}
void TPdfPage::ClosePath() {
    line({}, "h");
}
void TPdfPage::Stroke() {
    line({}, "S");
}
void TPdfPage::ClosePathStroke() {
    line({}, "s");
}
void TPdfPage::Fill() {
    line({}, "f");
}
void TPdfPage::EoFill() {
    line({}, "f*");
}
void TPdfPage::FillAndStroke() {
    line({}, "B");
}
void TPdfPage::EoFillAndStroke() {
    line({}, "B*");
}
void TPdfPage::ClosePathFillAndStroke() {
    line({}, "b");
}
void TPdfPage::ClosePathEoFillAndStroke() {
    line({}, "b*");
}
void TPdfPage::Clip() {
    line({}, "W");
}
void TPdfPage::EoClip() {
    line({}, "W*");
}

// Graphics state

void TPdfPage::GStateSave() {
    line({}, "q");
    // The depth counts open "q" operators; the state stack lets GStateRestore bring back colours,
    // width and dash.
    ++m_gstateDepth;
    m_savedStates.push_back(m_state);
}

bool TPdfPage::GStateRestore() {
    // With no open "q", nothing is written and false is returned, so the content never holds an
    // unmatched "Q".
    if (m_gstateDepth < 1)
        return false;
    line({}, "Q");
    --m_gstateDepth;
    // The stack can be empty while the depth is not, for example after CloseCanvas called
    // GStateSave; the state is then kept.
    if (!m_savedStates.empty()) {
        m_state = std::move(m_savedStates.back());
        m_savedStates.pop_back();
    }
    return true;
}

void TPdfPage::Concat(float a, float b, float c, float d, float e, float f) {
    // The matrix is written as given, without projection or scaling.
    line(num(a) + ' ' + num(b) + ' ' + num(c) + ' ' + num(d) + ' ' + num(e) + ' ' + num(f), "cm");
}

void TPdfPage::SetLineWidth(float w) {
    // The written width is scaled like a length, while the state keeps the caller's unscaled
    // value.
    line(num(XLength(w)), "w");
    m_state.LineWidth = w;
}
void TPdfPage::SetLineCap(TLineCapStyle style) {
    line(IntToText(style), "J");
}
void TPdfPage::SetLineJoin(TLineJoinStyle style) {
    line(IntToText(style), "j");
}
void TPdfPage::SetMiterLimit(std::uint8_t limit) {
    line(IntToText(limit), "M");
}
void TPdfPage::SetFlat(std::uint8_t flatness) {
    line(IntToText(flatness), "i");
}

void TPdfPage::SetDash(const std::vector<std::uint8_t> &lengths, std::uint8_t phase) {
    QByteArray text("[");
    // An empty list or a leading 0 writes a solid pattern: {3, 2} with phase 1 writes "[3 2 ] 1
    // d", while {0} writes "[] 0 d" and stores an empty dash.
    if (!lengths.empty() && lengths.front() != 0)
        for (std::uint8_t l : lengths)
            text += IntToText(l) + ' ';
    text += "] " + IntToText(phase) + " d";
    SaveToPageStream(text);
    m_state.Dash = !lengths.empty() && lengths.front() != 0 ? lengths : std::vector<std::uint8_t>{};
    m_state.DashPhase = phase;
}

void TPdfPage::NoDash() {
    SetDash({0}, 0);
}

void TPdfPage::SetRGBStrokeColor(TColor color) {
    line(_ColorToStrR(color), "RG");
    m_state.StrokeColor = color;
}

void TPdfPage::SetRGBFillColor(TColor color) {
    line(_ColorToStrR(color), "rg");
    m_state.FillColor = color;
}

void TPdfPage::SetRGBColor(TColor color) {
    SetRGBStrokeColor(color);
    SetRGBFillColor(color);
}

namespace {
TColor greyColor(long double level) {
    // A level of 0 to 1 becomes one byte, clamped, copied into all three channels: 0.5 gives
    // round(127.5) = 128, so 0x808080.
    const long double v = std::round(level * 255);
    const int b = v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v);
    return b | (b << 8) | (b << 16);
}
} // namespace

void TPdfPage::SetGrayStrokeColor(long double level) {
    // The level is written unclamped; only the stored colour is clamped.
    line(num(static_cast<double>(level)), "G");
    m_state.StrokeColor = greyColor(level);
}

void TPdfPage::SetGrayFillColor(long double level) {
    line(num(static_cast<double>(level)), "g");
    m_state.FillColor = greyColor(level);
}

void TPdfPage::SetGrayColor(long double level) {
    SetGrayStrokeColor(level);
    SetGrayFillColor(level);
}

// Composite figures

void TPdfPage::RotateCoordinate(long double x, long double y, long double angle, long double &rx,
                                long double &ry) {
    // Cosine and sine pass through float before use. Since y grows downward, a positive angle
    // turns points clockwise as seen on the page.
    const long double a = angle * std::numbers::pi_v<long double> / 180;
    const long double c = static_cast<float>(std::cos(a));
    const long double s = static_cast<float>(std::sin(a));
    rx = x * c - y * s;
    ry = x * s + y * c;
}

void TPdfPage::RectangleRotate(float x, float y, float w, float h, long double angle) {
    // The outline starts at (x, y) and runs through the three turned corners; the path is left
    // open.
    MoveTo(x, y);
    const long double corners[3][2] = {{w, 0}, {w, h}, {0, h}};
    for (const auto &corner : corners) {
        long double rx = 0, ry = 0;
        RotateCoordinate(corner[0], corner[1], angle, rx, ry);
        LineTo(single(x + rx), single(y + ry));
    }
}

void TPdfPage::Ellipse(float x, float y, float w, float h) {
    // Four Bézier quarters with the control factor 11/20, run from the left middle through the
    // top, right and bottom back to the left; the path is not closed.
    const long double k = 11.0L / 20;
    const long double rx = w / 2.0L, ry = h / 2.0L, cx = x + rx, cy = y + ry;
    // The start point is a position like every other point of the path.
    MoveTo(x, single(y + ry));
    CurveToC(x, single(cy - k * ry), single(cx - k * rx), y, single(cx), y);
    CurveToC(single(cx + k * rx), y, single(x + static_cast<long double>(w)), single(cy - k * ry),
             single(x + static_cast<long double>(w)), single(cy));
    CurveToC(single(x + static_cast<long double>(w)), single(cy + k * ry), single(cx + k * rx),
             single(y + static_cast<long double>(h)), single(cx), single(y + static_cast<long double>(h)));
    CurveToC(single(cx - k * rx), single(y + static_cast<long double>(h)), x, single(cy + k * ry), x,
             single(cy));
}

void TPdfPage::FMEllipse(float x1, float y1, float x2, float y2) {
    Ellipse(x1, y1, x2 - x1, y2 - y1);
}

void TPdfPage::Circle(float x, float y, float r) {
    const long double s = m_pageScale;
    Ellipse(single(x - r * s), single(y - r * s), 2 * r, 2 * r);
}

void TPdfPage::RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) {
    // Corner radii are half the corner width and height; k places the control points of each
    // quarter-circle Bézier, and the path is closed at the end.
    const long double k = 0.5522847498L;
    const long double rx = cornerWidth / 2.0L, ry = cornerHeight / 2.0L;
    const long double l = left, t = top, r = right, b = bottom;
    MoveTo(single(l + rx), single(t));
    LineTo(single(r - rx), single(t));
    CurveToC(single(r - rx + k * rx), single(t), single(r), single(t + ry - k * ry), single(r),
             single(t + ry));
    LineTo(single(r), single(b - ry));
    CurveToC(single(r), single(b - ry + k * ry), single(r - rx + k * rx), single(b), single(r - rx),
             single(b));
    LineTo(single(l + rx), single(b));
    CurveToC(single(l + rx - k * rx), single(b), single(l), single(b - ry + k * ry), single(l),
             single(b - ry));
    LineTo(single(l), single(t + ry));
    CurveToC(single(l), single(t + ry - k * ry), single(l + rx - k * rx), single(t), single(l + rx),
             single(t));
    ClosePath();
}

std::pair<float, float> TPdfPage::DrawArc(float x1, float y1, float x2, float y2, float x3, float y3,
                                          float x4, float y4) {
    // The box is scaled like lengths; the arc's points then only need the page origin.
    const long double X1 = XLength(x1), Y1 = XLength(y1), X2 = XLength(x2), Y2 = XLength(y2);
    const long double X3 = XLength(x3), Y3 = XLength(y3), X4 = XLength(x4), Y4 = XLength(y4);
    long double rx = (std::fabs(X1 - X2) - 1) / 2, ry = (std::fabs(Y1 - Y2) - 1) / 2;
    if (rx < 0)
        rx = 0;
    if (ry < 0)
        ry = 0;
    const long double cx = (X1 + X2) / 2, cy = (Y1 + Y2) / 2;
    // Angles are taken after dividing by the radii, with y negated because it grows downward; the
    // arc runs from the ray through (x4, y4) to the ray through (x3, y3).
    long double start = std::atan2(-rx * (Y4 - cy), ry * (X4 - cx));
    const long double end = std::atan2(-rx * (Y3 - cy), ry * (X3 - cx));
    const std::pair<float, float> result{single(cx + rx * std::cos(start)),
                                         single(cy - ry * std::sin(start))};
    long double sweep = end - start;
    const long double pi = std::numbers::pi_v<long double>;
    // A zero or negative sweep gets a full turn added, so equal start and end rays draw the whole
    // ellipse.
    if (sweep <= 0)
        sweep += 2 * pi;

    const long double left = m_mediaLeft, top = m_mediaTop;
    bool first = true;
    auto segment = [&](long double alpha, long double theta) {
        // Each piece is the unit arc of angle theta laid symmetric about the x axis, with t = 4/3
        // (1 - cos(theta/2)), then turned by alpha + theta/2 and stretched by the radii; each
        // point is shifted by 0.0001.
        const long double h = theta / 2, c = std::cos(h), s = std::sin(h), t = 4.0L / 3 * (1 - c);
        const long double q = s == 0 ? 0 : s - t * c / s;
        const long double pts[4][2] = {{c, s}, {c + t, q}, {c + t, -q}, {c, -s}};
        const long double phi = alpha + h, cp = std::cos(phi), sp = std::sin(phi);
        long double out[4][2];
        for (int i = 0; i < 4; ++i) {
            out[i][0] = cx + rx * (pts[i][0] * cp + pts[i][1] * sp) - 0.0001L;
            out[i][1] = cy + ry * (pts[i][1] * cp - pts[i][0] * sp) - 0.0001L;
        }
        // Only the first piece moves to its start; the rest continue from the previous end point.
        if (first) {
            RMoveTo(single(out[0][0] + left), single(top - out[0][1]));
            first = false;
        }
        line(num(single(out[1][0] + left)) + ' ' + num(single(top - out[1][1])) + ' ' +
                 num(single(out[2][0] + left)) + ' ' + num(single(top - out[2][1])) + ' ' +
                 num(single(out[3][0] + left)) + ' ' + num(single(top - out[3][1])),
             "c");
    };
    // The sweep is cut into quarter turns plus a remainder: 3π/2 draws two quarters in the loop
    // and the last quarter after it, three pieces in all.
    while (sweep > pi / 2 + 1e-9L) { // no sliver segment from rounding on a full turn
        segment(start, pi / 2);
        start += pi / 2;
        sweep -= pi / 2;
    }
    segment(start, sweep);
    return result;
}

void TPdfPage::DrawPie(long double x1, long double y1, long double x2, long double y2, long double x3,
                       long double y3, long double x4, long double y4) {
    // After the arc, lines run to the box centre and from the arc's start point to the centre,
    // closing the wedge's two sides.
    const auto startPoint = DrawArc(single(x1), single(y1), single(x2), single(y2), single(x3), single(y3),
                                    single(x4), single(y4));
    const float mx = single(x1 + (x2 - x1) / 2), my = single(y1 + (y2 - y1) / 2);
    LineTo(mx, my);
    MoveTo(startPoint.first, startPoint.second);
    LineTo(mx, my);
}

void TPdfPage::SetTextRenderingMode(TPDFTextRenderingMode mode) {
    line(IntToText(mode), "Tr");
}

// Fonts and resources

void TPdfPage::SetFont(const QString &name, TFontStyles styles, float size, int charset, bool vertical) {
    // The request is kept so font state installed later by SetPageFonts still receives it.
    m_fontRequest = {name, styles, size, charset, vertical};
    m_fontRequested = true;
    if (m_fonts)
        m_fonts->SetFont(m_fontRequest);
}

void TPdfPage::SetPageFonts(std::unique_ptr<TPdfPageFonts> fonts) {
    m_fonts = std::move(fonts);
    if (m_fonts && m_fontRequested)
        m_fonts->SetFont(m_fontRequest);
}

TPdfDictionaryObject *TPdfPage::EnsureXObjectResources() {
    // The dictionary is created only when Resources exists; otherwise the call throws.
    if (!m_xobjects) {
        if (m_resources)
            m_xobjects =
                m_resources->AddValue("XObject", std::make_unique<TPdfDictionaryObject>(m_resources));
        else
            throw platform::Exception(QStringLiteral("Invalid page resources."));
    }
    return m_xobjects;
}

int TPdfPage::CompareResName(int kind, const QByteArray &name) const {
    // The image and XObject searches return indexes into different lists, so a result of 0 does
    // not tell which list matched.
    if (kind != 0) {
        const auto &names = m_document->FontResourceNames;
        for (int i = 0; i < names.size(); ++i)
            if (sameNameNoCase(names[i], name))
                return i;
        return -1;
    }
    const auto &images = m_document->ImageTable;
    for (std::size_t i = 0; i < images.size(); ++i)
        if (sameNameNoCase(images[i].Name, name))
            return static_cast<int>(i);
    for (int i = 0; i < m_xobjectNames.size(); ++i)
        if (sameNameNoCase(m_xobjectNames[i], name))
            return i;
    return -1;
}

} // namespace pdf
