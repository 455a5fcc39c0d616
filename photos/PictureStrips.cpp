#include "photos/PictureStrips.h"

#include "photos/JpegRows.h"
#include "photos/PhotoImageIO.h"
#include "photos/PicturePainting.h"
#include "photos/SmoothRowScaler.h"

#include <QPainter>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace photos {

namespace {

constexpr int kQuality = 90;
constexpr qsizetype kBandBytes = 256 * 1024;

// Whether QImage::scaled(Qt::SmoothTransformation) of an image of `decoded` size and `format`
// to `wanted` is the area-sampling scaler SmoothRowScaler repeats (grey images take it only when
// big or reduced more than twice; otherwise Qt draws them through a painter).
bool ScalesLikeQt(const QSize &decoded, QImage::Format format, const QSize &wanted) {
    const int wd = qRound(qreal(wanted.width()) / decoded.width() * decoded.width());
    const int hd = qRound(qreal(wanted.height()) / decoded.height() * decoded.height());
    if (QSize(wd, hd) != wanted)
        return false;
    if (format == QImage::Format_RGB32)
        return true;
    const bool farDown = hd * 2 < decoded.height() || wd * 2 < decoded.width();
    return farDown || qint64(decoded.width()) * decoded.height() >= (1 << 20);
}

// How the strips decode a photo into a box: at which DCT scale, to what size; empty when the
// strips do not take it.
struct StripPlan {
    int scaleNum = 8;
    QSize decoded;
};

StripPlan PlanStrips(JpegRowReader &reader, const QSize &box) {
    StripPlan plan;
    plan.scaleNum = DctScaleFor(reader.StoredSize(), box);
    const QSize decoded = reader.OutputSize(plan.scaleNum);
    if (decoded.isEmpty() || (decoded != box && !ScalesLikeQt(decoded, reader.RowFormat(), box)))
        return plan;
    plan.decoded = decoded;
    return plan;
}

// Source rows the scaler holds at once for each output row, at most.
int ScalerSpan(const QSize &decoded, const QSize &box) {
    return decoded.height() / std::max(1, box.height()) + 2;
}

// Where the photo's rows come from, top to bottom: the JPEG decoder, or a photo decoded whole.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual QImage::Format RowFormat() const = 0;
    // The next `count` rows into `dest`, `bytesPerLine` apart.
    virtual bool ReadRows(uchar *dest, qsizetype bytesPerLine, int count) = 0;
    // After the last row: whether the source was whole.
    virtual bool Finish() = 0;
};

class JpegRowSource : public RowSource {
public:
    explicit JpegRowSource(JpegRowReader &reader) : m_reader(reader) {}
    QImage::Format RowFormat() const override { return m_reader.RowFormat(); }
    bool ReadRows(uchar *dest, qsizetype bytesPerLine, int count) override {
        return m_reader.ReadRows(dest, bytesPerLine, count);
    }
    bool Finish() override { return m_reader.Finish(); }

private:
    JpegRowReader &m_reader;
};

// An opaque RGB32 photo decoded whole.
class ImageRowSource : public RowSource {
public:
    explicit ImageRowSource(const QImage &photo) : m_photo(photo) {}
    QImage::Format RowFormat() const override { return QImage::Format_RGB32; }
    bool ReadRows(uchar *dest, qsizetype bytesPerLine, int count) override {
        if (m_next + count > m_photo.height())
            return false;
        const size_t rowBytes = size_t(m_photo.width()) * 4;
        for (int i = 0; i < count; ++i, ++m_next)
            std::memcpy(dest + i * bytesPerLine, m_photo.constScanLine(m_next), rowBytes);
        return true;
    }
    bool Finish() override { return true; }

private:
    const QImage &m_photo;
    int m_next = 0;
};

// The photo's rows in order, at the size of its box: decoded, and scaled where needed.
class PhotoRows {
public:
    PhotoRows(RowSource &reader, const QSize &decoded, const QSize &box)
        : m_reader(reader), m_decoded(decoded), m_box(box), m_format(reader.RowFormat()) {
        if (decoded != box)
            m_scaler.emplace(decoded, box);
    }

    bool Prepare() {
        if (!m_scaler)
            return true;
        int span = 1;
        for (int y = 0; y < m_box.height(); ++y)
            span = std::max(span, m_scaler->LastSourceRow(y) - m_scaler->FirstSourceRow(y) + 1);
        // One row of slack past the window, which a scaler step may touch but never weighs.
        m_capacity = span + 16;
        m_window.assign(size_t(m_capacity + 1) * size_t(m_decoded.width()), 0u);
        if (m_format == QImage::Format_Grayscale8)
            m_greyRow = QImage(m_decoded.width(), 1, QImage::Format_Grayscale8);
        return true;
    }

    // Whether Next writes the rows into the band itself (else a painter draws them).
    bool WritesStraight() const { return m_format != QImage::Format_Grayscale8; }

    // The next `count` rows of the photo, as Qt's reader and scaler give the whole photo. RGB
    // rows go straight into `band` from row `bandRow` at column `x` (an opaque RGB32 image is
    // drawn as a plain copy); grey rows come back in `greyPart` for a painter to draw.
    bool Next(int count, QImage &band, int bandRow, int x, QImage &greyPart) {
        const bool grey = m_format == QImage::Format_Grayscale8;
        uchar *target = band.scanLine(bandRow) + qsizetype(x) * 4;
        const qsizetype stride = band.bytesPerLine();
        if (!m_scaler) {
            if (!grey)
                return m_reader.ReadRows(target, stride, count);
            greyPart = QImage(m_box.width(), count, m_format);
            return !greyPart.isNull() && m_reader.ReadRows(greyPart.bits(), greyPart.bytesPerLine(), count);
        }
        QImage scaled;
        if (grey) {
            scaled = QImage(m_box.width(), count, QImage::Format_RGB32);
            if (scaled.isNull())
                return false;
            target = scaled.bits();
        }
        for (int i = 0; i < count; ++i, ++m_nextRow) {
            const int first = m_scaler->FirstSourceRow(m_nextRow);
            if (!Fill(first, m_scaler->LastSourceRow(m_nextRow)))
                return false;
            m_scaler->ScaleRow(
                m_nextRow, Row(first), m_decoded.width(),
                reinterpret_cast<quint32 *>(target + (grey ? scaled.bytesPerLine() : stride) * i));
        }
        // A grey photo is scaled in RGB and turned back to grey, as QImage::scaled does.
        if (grey)
            greyPart = scaled.convertToFormat(QImage::Format_Grayscale8);
        return true;
    }

private:
    quint32 *Row(int sourceRow) {
        return m_window.data() + size_t(sourceRow - m_first) * size_t(m_decoded.width());
    }

    // Makes source rows first..last present in the window. Rows are decoded in order; the window
    // always ends at the next row to decode.
    bool Fill(int first, int last) {
        if (m_first + m_count < first) { // skip rows no output row weighs
            m_first += m_count;
            m_count = 0;
            while (m_first < first) {
                if (!ReadSourceRow(Row(m_first)))
                    return false;
                ++m_first;
            }
        }
        if (last - m_first + 1 > m_capacity) {
            const int keep = m_first + m_count - first;
            std::memmove(m_window.data(), Row(first), size_t(keep) * size_t(m_decoded.width()) * 4);
            m_first = first;
            m_count = keep;
        }
        while (m_first + m_count <= last) {
            if (!ReadSourceRow(Row(m_first + m_count)))
                return false;
            ++m_count;
        }
        return true;
    }

    bool ReadSourceRow(quint32 *target) {
        const qsizetype bytes = qsizetype(m_decoded.width()) * 4;
        if (m_format != QImage::Format_Grayscale8)
            return m_reader.ReadRows(reinterpret_cast<uchar *>(target), bytes, 1);
        if (!m_reader.ReadRows(m_greyRow.bits(), m_greyRow.bytesPerLine(), 1))
            return false;
        const QImage rgb = m_greyRow.convertToFormat(QImage::Format_RGB32);
        std::memcpy(target, rgb.constBits(), size_t(bytes));
        return true;
    }

    RowSource &m_reader;
    QSize m_decoded, m_box;
    QImage::Format m_format;
    std::optional<SmoothRowScaler> m_scaler;
    std::vector<quint32> m_window;
    int m_capacity = 0;
    int m_first = 0, m_count = 0;
    int m_nextRow = 0;
    QImage m_greyRow;
};

// White bands of the picture, one at a time, in one reused buffer.
class BandBuffer {
public:
    BandBuffer(int width, const QImage &like) : m_width(width), m_like(like) {}

    // The band of `height` rows from picture row `top`, white but for the columns of `hole`
    // (in picture rows), which the caller fills.
    QImage Next(int top, int height, const QRect &hole) {
        if (m_buffer.height() < height)
            m_buffer = QImage(m_width, height, QImage::Format_RGB32);
        if (m_buffer.isNull())
            return {};
        QImage band(m_buffer.bits(), m_width, height, m_buffer.bytesPerLine(), QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            auto *row = reinterpret_cast<QRgb *>(band.scanLine(y));
            const bool inHole = top + y >= hole.top() && top + y <= hole.bottom();
            const int left = inHole ? std::clamp(hole.left(), 0, m_width) : m_width;
            const int right = inHole ? std::clamp(hole.right() + 1, left, m_width) : m_width;
            std::fill(row, row + left, QRgb(0xffffffff));
            std::fill(row + right, row + m_width, QRgb(0xffffffff));
        }
        band.setDotsPerMeterX(m_like.dotsPerMeterX());
        band.setDotsPerMeterY(m_like.dotsPerMeterY());
        return band;
    }

private:
    int m_width;
    QImage m_like;
    QImage m_buffer;
};

// The picture from the photo's rows (decoded at `decoded` size), in bands, encoded as they come.
StripResult EncodeRows(RowSource &source, const QSize &decoded, const QSize &pictureSize, bool frame,
                       const PhotoCaption *caption, QByteArray &jpeg);

} // namespace

StripResult EncodePictureInStrips(const QString &photoPath, const QSize &pictureSize, bool frame,
                                  const PhotoCaption *caption, QByteArray &jpeg) {
    jpeg.clear();
    if (pictureSize.isEmpty() || !LooksLikeJpeg(photoPath))
        return StripResult::Unsupported;
    JpegRowReader reader;
    if (!reader.Open(photoPath))
        return StripResult::Unsupported;
    const QRect box = PhotoBox(pictureSize, frame);
    const StripPlan plan = PlanStrips(reader, box.size());
    if (plan.decoded.isEmpty())
        return StripResult::Unsupported;
    const QSize decoded = reader.Start(plan.scaleNum);
    if (decoded != plan.decoded)
        return StripResult::Failed;
    JpegRowSource source(reader);
    return EncodeRows(source, decoded, pictureSize, frame, caption, jpeg);
}

StripResult EncodeDecodedInStrips(const QImage &photo, const QSize &pictureSize, bool frame,
                                  const PhotoCaption *caption, QByteArray &jpeg) {
    jpeg.clear();
    const QRect box = PhotoBox(pictureSize, frame);
    if (pictureSize.isEmpty() || photo.format() != QImage::Format_RGB32 ||
        (photo.size() != box.size() && !ScalesLikeQt(photo.size(), QImage::Format_RGB32, box.size())))
        return StripResult::Unsupported;
    ImageRowSource source(photo);
    return EncodeRows(source, photo.size(), pictureSize, frame, caption, jpeg);
}

namespace {

StripResult EncodeRows(RowSource &source, const QSize &decoded, const QSize &pictureSize, bool frame,
                       const PhotoCaption *caption, QByteArray &jpeg) {
    const QRect box = PhotoBox(pictureSize, frame);
    PhotoRows rows(source, decoded, box.size());
    JpegRowWriter writer;
    const QImage probe = NewPictureBitmap(QSize(1, 1));
    if (!rows.Prepare() ||
        !writer.Start(&jpeg, pictureSize, kQuality, probe.dotsPerMeterX(), probe.dotsPerMeterY()))
        return StripResult::Failed;

    const int W = pictureSize.width(), H = pictureSize.height();
    const int bandRows = int(std::clamp<qsizetype>(kBandBytes / (qsizetype(W) * 4), 8, 256));
    BandBuffer bands(W, probe);
    // The caption is drawn whole into one band: anti-aliased edges come out the same only when
    // their path is not cut at a band's edge.
    const auto [captionFirst, captionEnd] =
        caption ? CaptionRows(pictureSize, frame, *caption) : std::pair<int, int>(0, 0);
    for (int top = 0, height = 0; top < H; top += height) {
        int end = std::min(top + bandRows, H);
        if (end > captionFirst && end < captionEnd)
            end = captionEnd;
        height = end - top;
        const bool withCaption =
            caption && captionFirst < captionEnd && top < captionEnd && end > captionFirst;
        // Photo rows written straight into the band cover the photo's box.
        QImage band = bands.Next(top, height, rows.WritesStraight() ? box : QRect());
        if (band.isNull())
            return StripResult::Failed;
        const int photoTop = std::max(top, box.top());
        const int photoEnd = std::min(top + height, box.bottom() + 1);
        QImage greyPart;
        if (photoEnd > photoTop &&
            !rows.Next(photoEnd - photoTop, band, photoTop - top, box.left(), greyPart))
            return StripResult::Failed;
        // The frame is set pixel by pixel: a painter would blend its edge over the whole band.
        FillFrameRows(band, top, pictureSize, frame, box);
        if (!greyPart.isNull() || withCaption) {
            QPainter painter(&band);
            painter.translate(0, -top);
            if (!greyPart.isNull())
                painter.drawImage(QPoint(box.left(), photoTop), greyPart);
            if (withCaption)
                PaintCaption(painter, &band, pictureSize, frame, *caption);
        }
        if (!writer.WriteRows(band))
            return StripResult::Failed;
    }
    // The rest of the file is read as Qt's reader reads it, to refuse what it refuses.
    if (!source.Finish() || !writer.Finish()) {
        jpeg.clear();
        return StripResult::Failed;
    }
    return StripResult::Done;
}

} // namespace

qint64 StripsMemory(const QString &photoPath, const QSize &pictureSize, bool frame) {
    if (pictureSize.isEmpty() || !LooksLikeJpeg(photoPath))
        return 0;
    JpegRowReader reader;
    if (!reader.Open(photoPath))
        return 0;
    const QSize box = PhotoBox(pictureSize, frame).size();
    const StripPlan plan = PlanStrips(reader, box);
    if (plan.decoded.isEmpty())
        return 0;
    const qint64 rowBytes = qint64(plan.decoded.width()) * 4;
    const qint64 window = plan.decoded == box ? 0 : rowBytes * (ScalerSpan(plan.decoded, box) + 17);
    const qint64 pictureRowBytes = qint64(pictureSize.width()) * 4;
    const qint64 band = std::max<qint64>(kBandBytes, pictureRowBytes * 8) * 2;
    return reader.DecoderMemory(plan.scaleNum) + window + band +
           EncodedPictureEstimate(photoPath, reader.StoredSize(), pictureSize);
}

} // namespace photos
