#include "photos/JpegRows.h"

#include "photos/PhotoImageIO.h"

#include <QFile>
#include <QtMath>

#include <csetjmp>
#include <cstring>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace photos {

namespace {

// libjpeg reports fatal errors by a jump back to the call that started the step.
struct ErrorJump {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool damaged = false;    // a warning said pixel data is missing or corrupt
    bool endedEarly = false; // the file ended before its end-of-image marker
};

void JumpOnError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorJump *>(cinfo->err)->jump, 1);
}

void IgnoreMessage(j_common_ptr) {}

// Warnings that say pixel data is missing or wrong: the entropy-coded data holds a marker, a bad
// code or an inconsistent progression. libjpeg goes on with grey or guessed pixels after them.
// Extraneous bytes between markers, odd JFIF versions or ICC markers leave every pixel as stored.
// The end of the file coming early is weighed by the reader (see PixelsDamaged).
bool DamagesPixels(int code) {
    switch (code) {
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
        return true;
    default:
        return false;
    }
}

void NoteWarning(j_common_ptr cinfo, int level) {
    if (level >= 0)
        return; // trace messages
    auto *err = reinterpret_cast<ErrorJump *>(cinfo->err);
    err->pub.num_warnings++;
    if (DamagesPixels(err->pub.msg_code))
        err->damaged = true;
    if (err->pub.msg_code == JWRN_JPEG_EOF)
        err->endedEarly = true;
}

void InitErrors(ErrorJump &err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = JumpOnError;
    err.pub.output_message = IgnoreMessage;
    err.pub.emit_message = NoteWarning;
    err.damaged = false;
    err.endedEarly = false;
}

FILE *OpenForReading(const QString &path) {
    return std::fopen(QFile::encodeName(path).constData(), "rb");
}

} // namespace

// ---- reading ----

struct JpegRowReader::State {
    ErrorJump err;
    jpeg_decompress_struct info;
    FILE *file = nullptr;
    bool created = false;
    bool started = false;
    bool failed = false;
    bool multiScan = false;
    bool progressionComplete = true; // every coefficient of a progressive photo got all its bits
    std::vector<JSAMPLE> row;        // one row of CMYK samples

    // Whether libjpeg has said, so far, that pixel data is missing or corrupt. A file that ends
    // early lacks pixels when it is arithmetic-coded (whose decoder fills in zeros silently), a
    // progressive photo when some coefficient still lacks bits, another multi-scan photo always
    // (later scans may be missing). A Huffman-coded scan warns of the marker it hits where it
    // needed data; past that only its end-of-image marker is missing.
    bool PixelsDamaged() const {
        const bool scansMissing = info.progressive_mode ? !progressionComplete : multiScan;
        return err.damaged || (err.endedEarly && (info.arith_code || scansMissing));
    }

    // After jpeg_start_decompress, which reads a multi-scan photo whole.
    void NoteProgression() {
        if (!info.progressive_mode || !info.coef_bits)
            return;
        for (int c = 0; c < info.num_components; ++c)
            for (int k = 0; k < DCTSIZE2; ++k)
                if (info.coef_bits[c][k] != 0)
                    progressionComplete = false;
    }

    // Whether arithmetic-coded data went on past the end-of-image marker the decoder stopped
    // at: an end marker in the middle of a scan, which the arithmetic decoder passes silently
    // (a Huffman decoder warns of it). The rest of the file then ends with the real end marker
    // and is not another picture (one that starts with its own start marker).
    bool ScanGoesOnAfterEnd() const {
        if (!info.arith_code || !file)
            return false;
        const long readTo = std::ftell(file);
        if (readTo < 0 || std::fseek(file, 0, SEEK_END) != 0)
            return false;
        const long size = std::ftell(file);
        const long rest = readTo - long(info.src->bytes_in_buffer);
        unsigned char head[2] = {}, tail[2] = {};
        if (size - rest < 4 || std::fseek(file, rest, SEEK_SET) != 0 || std::fread(head, 1, 2, file) != 2 ||
            std::fseek(file, size - 2, SEEK_SET) != 0 || std::fread(tail, 1, 2, file) != 2)
            return false;
        const bool endsWithEoi = tail[0] == 0xFF && tail[1] == 0xD9;
        const bool anotherPicture = head[0] == 0xFF && head[1] == 0xD8;
        return endsWithEoi && !anotherPicture;
    }
};

JpegRowReader::JpegRowReader() : m(std::make_unique<State>()) {}

JpegRowReader::~JpegRowReader() {
    if (m->created)
        jpeg_destroy_decompress(&m->info);
    if (m->file)
        std::fclose(m->file);
}

bool JpegRowReader::Open(const QString &path) {
    m->file = OpenForReading(path);
    if (!m->file)
        return false;
    InitErrors(m->err);
    m->info.err = &m->err.pub;
    if (setjmp(m->err.jump)) {
        m->failed = true;
        return false;
    }
    jpeg_create_decompress(&m->info);
    m->created = true;
    jpeg_stdio_src(&m->info, m->file);
    jpeg_read_header(&m->info, TRUE);
    m->multiScan = jpeg_has_multiple_scans(&m->info);
    const int components = m->info.num_components;
    return (components == 1 || components == 3 || components == 4) && PhotoSizeAllowed(StoredSize());
}

QSize JpegRowReader::StoredSize() const {
    return QSize(int(m->info.image_width), int(m->info.image_height));
}

QSize JpegRowReader::OutputSize(int scaleNum) {
    if (m->failed || m->started)
        return {};
    if (setjmp(m->err.jump)) {
        m->failed = true;
        return {};
    }
    m->info.scale_num = scaleNum;
    m->info.scale_denom = 8;
    jpeg_calc_output_dimensions(&m->info);
    return QSize(int(m->info.output_width), int(m->info.output_height));
}

int DctScaleFor(const QSize &stored, const QSize &wanted) {
    if (stored == wanted || wanted.isEmpty())
        return 8;
    const double f = qMin(double(stored.width()) / wanted.width(), double(stored.height()) / wanted.height());
    return qBound(1, qCeil(8 / f), 8);
}

bool JpegRowReader::MultiScan() const {
    return !m->failed && m->multiScan;
}

qint64 JpegRowReader::DecoderMemory(int scaleNum) {
    const QSize out = OutputSize(scaleNum);
    if (out.isEmpty())
        return 0;
    qint64 bytes = 0;
    const auto roundUp = [](qint64 n, qint64 m) { return (n + m - 1) / m * m; };
    if (MultiScan()) {
        for (int c = 0; c < m->info.num_components; ++c) {
            const jpeg_component_info &comp = m->info.comp_info[c];
            bytes += roundUp(comp.width_in_blocks, comp.h_samp_factor) *
                     roundUp(comp.height_in_blocks, comp.v_samp_factor) * qint64(sizeof(JBLOCK));
        }
    }
    // Row groups of every component before and after upsampling and colour conversion.
    const qint64 rowGroup = qint64(m->info.max_v_samp_factor) * DCTSIZE;
    bytes += qint64(out.width()) * m->info.num_components * rowGroup * 4 + qint64(out.width()) * 4;
    return bytes + 64 * 1024;
}

QSize JpegRowReader::Start(int scaleNum) {
    // Sets the scale; nothing for a reader that failed or has started.
    if (OutputSize(scaleNum).isEmpty())
        return {};
    if (setjmp(m->err.jump)) {
        m->failed = true;
        return {};
    }
    // Three components come as Qt's 0xffRRGGBB pixels straight away.
    if (m->info.out_color_space == JCS_RGB)
        m->info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&m->info);
    m->started = true;
    m->NoteProgression();
    if (m->PixelsDamaged()) {
        // A multi-scan photo is read whole here, a header cut short is noticed here.
        m->failed = true;
        return {};
    }
    if (m->info.out_color_space == JCS_CMYK)
        m->row.resize(size_t(m->info.output_width) * 4);
    return QSize(int(m->info.output_width), int(m->info.output_height));
}

QImage::Format JpegRowReader::RowFormat() const {
    return m->info.out_color_space == JCS_GRAYSCALE ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
}

bool JpegRowReader::ReadRows(uchar *dest, qsizetype bytesPerLine, int count) {
    if (m->failed || !m->started)
        return false;
    if (setjmp(m->err.jump)) {
        m->failed = true;
        return false;
    }
    const bool cmyk = m->info.out_color_space == JCS_CMYK;
    for (int i = 0; i < count; ++i) {
        uchar *line = dest + i * bytesPerLine;
        JSAMPROW target = cmyk ? m->row.data() : line;
        if (jpeg_read_scanlines(&m->info, &target, 1) != 1 || m->PixelsDamaged()) {
            m->failed = true;
            return false;
        }
        if (cmyk) {
            // As Qt's reader: each ink scaled by the key, no colour management.
            const JSAMPLE *in = m->row.data();
            auto *out = reinterpret_cast<QRgb *>(line);
            for (JDIMENSION x = 0; x < m->info.output_width; ++x, in += 4) {
                const int k = in[3];
                out[x] = qRgb(k * in[0] / 255, k * in[1] / 255, k * in[2] / 255);
            }
        }
    }
    return true;
}

bool JpegRowReader::Finish() {
    if (m->failed || !m->started)
        return false;
    if (setjmp(m->err.jump)) {
        m->failed = true;
        return false;
    }
    std::vector<JSAMPLE> rest;
    while (m->info.output_scanline < m->info.output_height) {
        rest.resize(size_t(m->info.output_width) * size_t(m->info.out_color_components == 1 ? 1 : 4));
        JSAMPROW target = rest.data();
        if (jpeg_read_scanlines(&m->info, &target, 1) != 1 || m->PixelsDamaged()) {
            m->failed = true;
            return false;
        }
    }
    jpeg_finish_decompress(&m->info);
    m->started = false;
    if (m->PixelsDamaged() || m->ScanGoesOnAfterEnd())
        m->failed = true;
    return !m->failed;
}

bool JpegPixelsIntact(const QString &path) {
    // The smallest DCT scale: every coefficient is still entropy-decoded, so the same warnings
    // come, at an eighth of the rows' cost.
    JpegRowReader reader;
    if (!reader.Open(path) || reader.Start(1).isEmpty())
        return false;
    return reader.Finish();
}

// ---- writing ----

namespace {

constexpr size_t kOutputChunk = 64 * 1024;

struct ByteArrayDestination {
    jpeg_destination_mgr pub;
    QByteArray *out;
    size_t used;
};

void InitDestination(j_compress_ptr cinfo) {
    auto *d = reinterpret_cast<ByteArrayDestination *>(cinfo->dest);
    d->out->resize(qsizetype(kOutputChunk));
    d->used = 0;
    d->pub.next_output_byte = reinterpret_cast<JOCTET *>(d->out->data());
    d->pub.free_in_buffer = kOutputChunk;
}

boolean EmptyOutput(j_compress_ptr cinfo) {
    auto *d = reinterpret_cast<ByteArrayDestination *>(cinfo->dest);
    d->used = size_t(d->out->size());
    d->out->resize(qsizetype(d->used + kOutputChunk));
    d->pub.next_output_byte = reinterpret_cast<JOCTET *>(d->out->data()) + d->used;
    d->pub.free_in_buffer = kOutputChunk;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
    auto *d = reinterpret_cast<ByteArrayDestination *>(cinfo->dest);
    d->out->resize(qsizetype(size_t(d->out->size()) - d->pub.free_in_buffer));
    d->out->squeeze();
}

} // namespace

struct JpegRowWriter::State {
    ErrorJump err;
    jpeg_compress_struct info;
    ByteArrayDestination dest;
    bool created = false;
    bool started = false;
    bool failed = false;
};

JpegRowWriter::JpegRowWriter() : m(std::make_unique<State>()) {}

JpegRowWriter::~JpegRowWriter() {
    if (m->created)
        jpeg_destroy_compress(&m->info);
}

bool JpegRowWriter::Start(QByteArray *out, const QSize &size, int quality, int dotsPerMeterX,
                          int dotsPerMeterY) {
    if (size.isEmpty() || !out)
        return false;
    InitErrors(m->err);
    m->info.err = &m->err.pub;
    if (setjmp(m->err.jump)) {
        m->failed = true;
        return false;
    }
    jpeg_create_compress(&m->info);
    m->created = true;
    m->dest.pub.init_destination = InitDestination;
    m->dest.pub.empty_output_buffer = EmptyOutput;
    m->dest.pub.term_destination = TermDestination;
    m->dest.out = out;
    m->info.dest = &m->dest.pub;
    m->info.image_width = JDIMENSION(size.width());
    m->info.image_height = JDIMENSION(size.height());
    // RGB32 pixels go in as they are; the colour conversion is the one RGB input gets.
    m->info.input_components = 4;
    m->info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&m->info);

    // The density unit QImageWriter picks: dots per inch when that is nearer a whole number.
    const double inchX = dotsPerMeterX * 2.54 / 100., inchY = dotsPerMeterY * 2.54 / 100.;
    const double diffInch = qAbs(inchX - qRound(inchX)) + qAbs(inchY - qRound(inchY));
    const double diffCm = (qAbs(dotsPerMeterX / 100. - qRound(dotsPerMeterX / 100.)) +
                           qAbs(dotsPerMeterY / 100. - qRound(dotsPerMeterY / 100.))) *
                          2.54;
    if (diffInch < diffCm) {
        m->info.density_unit = 1;
        m->info.X_density = UINT16(qRound(inchX));
        m->info.Y_density = UINT16(qRound(inchY));
    } else {
        m->info.density_unit = 2;
        m->info.X_density = UINT16((dotsPerMeterX + 50) / 100);
        m->info.Y_density = UINT16((dotsPerMeterY + 50) / 100);
    }
    jpeg_set_quality(&m->info, qBound(0, quality, 100), TRUE);
    jpeg_start_compress(&m->info, TRUE);
    m->started = true;
    return true;
}

bool JpegRowWriter::WriteRows(const QImage &band) {
    if (m->failed || !m->started || band.format() != QImage::Format_RGB32 ||
        band.width() != int(m->info.image_width))
        return false;
    if (setjmp(m->err.jump)) {
        m->failed = true;
        return false;
    }
    for (int y = 0; y < band.height(); ++y) {
        JSAMPROW row = const_cast<JSAMPROW>(band.constScanLine(y));
        jpeg_write_scanlines(&m->info, &row, 1);
    }
    return true;
}

bool JpegRowWriter::Finish() {
    if (m->failed || !m->started || m->info.next_scanline != m->info.image_height)
        return false;
    if (setjmp(m->err.jump)) {
        m->failed = true;
        return false;
    }
    jpeg_finish_compress(&m->info);
    m->started = false;
    return true;
}

bool LooksLikeJpeg(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(3);
    return head.size() == 3 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0xD8 && uchar(head[2]) == 0xFF;
}

} // namespace photos
