#pragma once
// The record layer of a BIFF stream: records one after another, and the strings inside them
// (the 16-bit strings of Excel 97-2003 that may go on in CONTINUE records, and the 8-bit strings
// of Excel 5-95 in the workbook's code page). Every read is bounds-checked.
#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <cstdint>
#include <optional>
#include <vector>

namespace import {

struct BiffRecord {
    uint16_t type = 0;
    QByteArray data;
};

// The records of the stream from one offset on.
class BiffRecordReader {
public:
    // Records from `at` up to `end` (the stream's end when negative).
    BiffRecordReader(const QByteArray &stream, qsizetype at, qsizetype end = -1);
    // False at the end or when a record runs past it.
    bool Next(BiffRecord &r);
    // The type of the next record, 0 at the end.
    uint16_t PeekType() const;

private:
    const QByteArray &m_stream;
    qsizetype m_at;
    qsizetype m_end;
};

// The code page of 8-bit texts that name none: the program's own (windows-1250).
constexpr int kDefaultCodePage = 1250;

// The 8-bit text of an Excel 2.1-95 workbook, in the code page its CODEPAGE record names.
class CodePageText {
public:
    explicit CodePageText(int codePage = kDefaultCodePage) { SetCodePage(codePage); }
    void SetCodePage(int codePage);
    QString operator()(const QByteArray &bytes);

private:
    QStringDecoder m_decoder;
};

// Reads across a record and the CONTINUE records after it.
class BiffFragments {
public:
    void Add(QByteArray data) { m_parts.push_back(std::move(data)); }
    bool Bytes(qsizetype n, QByteArray &out);
    bool Skip(qsizetype n);
    std::optional<uint32_t> Unsigned(int bytes);
    // XLUnicodeString (a 16-bit count) or ShortXLUnicodeString (countBytes 1), with its rich-text
    // and extended parts skipped. Characters that go on in the next record start there with a
    // fresh flags byte (8- or 16-bit characters).
    bool UnicodeString(QString &out, int countBytes = 2);
    // An Excel 5-95 string: a count of countBytes bytes, then that many 8-bit characters.
    bool ByteString(QString &out, int countBytes, CodePageText &codePage);

private:
    bool chars(qsizetype count, bool wide, QString &out);
    bool ensure();
    std::vector<QByteArray> m_parts;
    size_t m_part = 0;
    qsizetype m_at = 0;
};

} // namespace import
