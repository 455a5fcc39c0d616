/*
 * Presents a file to a decoder as a seekable read-only device that leaves out a PNG's text chunks.
 * open() walks the chunk headers once and records the kept byte runs as pieces, each with its file
 * offset and its start in the filtered stream. readData() maps the device position onto those
 * pieces by binary search and reads across piece boundaries. close() drops the map, so size() is 0
 * until the device is opened again.
 */
#include "photos/PhotoFileDevice.h"

#include <QtEndian>

#include <algorithm>

namespace photos {

namespace {

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
// The signature literal also has a terminating NUL; only its first 8 bytes are compared.
constexpr qint64 kSignatureSize = 8;
constexpr qint64 kChunkFrame = 12; // length, type and CRC around the chunk's data

bool IsTextChunk(const char *type) {
    return std::equal(type, type + 4, "tEXt") || std::equal(type, type + 4, "zTXt") ||
           std::equal(type, type + 4, "iTXt");
}

} // namespace

PhotoFileDevice::PhotoFileDevice(const QString &path) : m_file(path) {}

bool PhotoFileDevice::open(OpenMode mode) {
    // Any mode other than ReadOnly, with or without Unbuffered, is refused.
    if ((mode & ~QIODevice::Unbuffered) != QIODevice::ReadOnly || !m_file.open(QIODevice::ReadOnly))
        return false;
    mapPieces();
    // Unbuffered: pos() is then where the next readData reads. QFile buffers below.
    return QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void PhotoFileDevice::close() {
    QIODevice::close();
    m_file.close();
    m_pieces.clear();
    m_size = 0;
}

qint64 PhotoFileDevice::size() const {
    return m_size;
}

void PhotoFileDevice::addPiece(qint64 from, qint64 to) {
    if (to > from) {
        // Pieces are appended in file order and are contiguous in the filtered stream, so their
        // starts ascend, as readData's binary search needs. Empty runs are skipped.
        m_pieces.push_back({from, to - from, m_size});
        m_size += to - from;
    }
}

void PhotoFileDevice::mapPieces() {
    m_pieces.clear();
    m_size = 0;
    m_dropped = 0;
    const qint64 fileSize = m_file.size();
    char head[kSignatureSize];
    if (m_file.read(head, kSignatureSize) != kSignatureSize ||
        !std::equal(head, head + kSignatureSize, kPngSignature)) {
        // A file that is not a PNG, or is shorter than the signature, is passed through whole as
        // one piece.
        addPiece(0, fileSize);
        return;
    }
    // Chunk by chunk over their headers; the data of a chunk is never read here.
    qint64 kept = 0, at = kSignatureSize;
    // Each chunk header is a 4-byte big-endian data length and a 4-byte type. Example: IHDR at 8
    // with length 13 ends at 8 + 12 + 13 = 33. A tEXt chunk at 33 of length 20 makes the piece [0,
    // 33) and resumes keeping at 65.
    while (at + kChunkFrame <= fileSize && m_file.seek(at)) {
        char chunk[8];
        if (m_file.read(chunk, 8) != 8)
            break;
        const qint64 length = qFromBigEndian<quint32>(chunk);
        // Lengths above 2^31 - 1 or running past the end stop the walk; the bytes from the last
        // kept point onward stay as they are.
        if (length > 0x7FFFFFFF || at + kChunkFrame + length > fileSize)
            break;
        const qint64 next = at + kChunkFrame + length;
        if (IsTextChunk(chunk + 4)) {
            addPiece(kept, at);
            kept = next;
            ++m_dropped;
        }
        if (std::equal(chunk + 4, chunk + 8, "IEND"))
            break;
        at = next;
    }
    addPiece(kept, fileSize);
}

qint64 PhotoFileDevice::readData(char *data, qint64 maxSize) {
    const qint64 from = pos();
    qint64 done = 0;
    // Finds the first piece starting after the position. The piece before it is the one holding
    // the position.
    auto piece = std::upper_bound(m_pieces.begin(), m_pieces.end(), from,
                                  [](qint64 p, const Piece &piece) { return p < piece.start; });
    // Only possible with no pieces, as the first piece starts at 0. An empty file then reads as
    // end of data.
    if (piece == m_pieces.begin())
        return from >= m_size ? 0 : -1;
    for (--piece; piece != m_pieces.end() && done < maxSize; ++piece) {
        // Only the first piece can begin mid-way; later ones have into 0 because the pieces are
        // contiguous.
        const qint64 into = from + done - piece->start;
        if (into >= piece->length)
            continue;
        const qint64 want = std::min(maxSize - done, piece->length - into);
        if (!m_file.seek(piece->fileOffset + into))
            return done > 0 ? done : -1;
        const qint64 got = m_file.read(data + done, want);
        if (got < 0)
            return done > 0 ? done : -1;
        done += got;
        if (got < want)
            break;
    }
    return done;
}

} // namespace photos
