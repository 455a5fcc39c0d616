#pragma once
// A photo file as its decoder is handed it: the file's bytes, except a PNG's text chunks (tEXt,
// zTXt, iTXt). The program never uses a photo's texts, and Qt's PNG reader would inflate every
// compressed one: a 2 MB file can hold gigabytes of compressed text that cost seconds to read.
// A chunk whose length runs past the end of the file ends the filtering; the rest goes to the
// decoder as it is, to be refused there as before.
#include <QFile>
#include <QIODevice>
#include <QString>

#include <vector>

namespace photos {

class PhotoFileDevice : public QIODevice {
public:
    explicit PhotoFileDevice(const QString &path);

    // ReadOnly only (opened unbuffered); false when the file cannot be opened.
    bool open(OpenMode mode) override;
    void close() override;
    qint64 size() const override;
    bool isSequential() const override { return false; }

    // How many text chunks are left out (0 for a file that is not a PNG).
    int DroppedChunks() const { return m_dropped; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // A run of the file's bytes that the decoder sees, and where it starts in what it sees.
    struct Piece {
        qint64 fileOffset;
        qint64 length;
        qint64 start;
    };
    void mapPieces();
    void addPiece(qint64 from, qint64 to);

    QFile m_file;
    std::vector<Piece> m_pieces;
    qint64 m_size = 0;
    int m_dropped = 0;
};

} // namespace photos
