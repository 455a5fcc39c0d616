/*
 * Reads a BIFF stream at the record level. BiffRecordReader walks 4-byte headers (type, size) and
 * hands out each record's bytes. BiffFragments joins a record and its CONTINUE records into one
 * sequence of parts, read through a cursor (part index, offset). Its string readers handle a
 * 16-bit text split across parts. CodePageText decodes 8-bit texts in the workbook's code page.
 */
#include "workspace/import/BiffRecords.h"

#include "workspace/import/LittleEndian.h"

#include <QtEndian>

#include <algorithm>

namespace import {

namespace {

// The name of a CODEPAGE record's value as Qt (ICU) knows the code page.
QByteArray codePageName(int codePage) {
    // For example, 1250 gives "windows-1250" and 437 gives "cp437"; a name no decoder knows is
    // caught in SetCodePage.
    switch (codePage) {
    case 367:
        return "US-ASCII";
    case 874:
        return "windows-874";
    case 10000:
    case 32768: // Excel 5's value for the Macintosh
        return "macintosh";
    case 10007:
        return "x-mac-cyrillic";
    case 10029:
        return "x-mac-centraleurroman";
    case 32769: // Excel 5's value for Windows (ANSI)
        return "windows-1252";
    default:
        break;
    }
    if (codePage >= 1250 && codePage <= 1258)
        return "windows-" + QByteArray::number(codePage);
    return "cp" + QByteArray::number(codePage);
}

} // namespace

BiffRecordReader::BiffRecordReader(const QByteArray &stream, qsizetype at, qsizetype end)
    : m_stream(stream), m_at(at), m_end(end < 0 ? stream.size() : std::min(end, stream.size())) {}

bool BiffRecordReader::Next(BiffRecord &r) {
    if (m_at < 0 || m_at + 4 > m_end)
        return false;
    r.type = u16(m_stream, m_at);
    const uint16_t size = u16(m_stream, m_at + 2);
    // A record cut short leaves m_at where it was, so every later call fails too. For example, at
    // 10 with size 20 and end 30, 34 > 30.
    if (m_at + 4 + size > m_end)
        return false;
    r.data = m_stream.mid(m_at + 4, size);
    m_at += 4 + size;
    return true;
}

uint16_t BiffRecordReader::PeekType() const {
    return m_at >= 0 && m_at + 4 <= m_end ? u16(m_stream, m_at) : 0;
}

void CodePageText::SetCodePage(int codePage) {
    // An unknown or unsupported name yields an invalid decoder, which is replaced by windows-1252
    // so that decoding still gives text.
    m_decoder = QStringDecoder(codePageName(codePage).constData());
    if (!m_decoder.isValid())
        m_decoder = QStringDecoder("windows-1252");
}

QString CodePageText::operator()(const QByteArray &bytes) {
    // The reset keeps a multi-byte sequence cut off at the end of one text from carrying into the
    // next.
    m_decoder.resetState();
    return m_decoder.decode(bytes);
}

// On failure, out keeps the bytes gathered so far and the cursor stays past them.
bool BiffFragments::Bytes(qsizetype n, QByteArray &out) {
    out.clear();
    while (n > 0) {
        if (!ensure())
            return false;
        const qsizetype take = std::min(n, m_parts[m_part].size() - m_at);
        out.append(m_parts[m_part].constData() + m_at, take);
        m_at += take;
        n -= take;
    }
    return true;
}

bool BiffFragments::Skip(qsizetype n) {
    QByteArray ignored;
    while (n > 0) {
        // Steps of at most 64 KiB bound the temporary buffer, whatever n is.
        const qsizetype step = std::min<qsizetype>(n, 1 << 16);
        if (!Bytes(step, ignored))
            return false;
        n -= step;
    }
    return true;
}

std::optional<uint32_t> BiffFragments::Unsigned(int bytes) {
    QByteArray b;
    if (!Bytes(bytes, b))
        return std::nullopt;
    uint32_t v = 0;
    // Little-endian: the bytes 0x34 0x12 give 0x1234.
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[i]);
    return v;
}

bool BiffFragments::chars(qsizetype count, bool wide, QString &out) {
    out.clear();
    while (count > 0) {
        if (m_part >= m_parts.size())
            return false;
        // Unlike ensure(), a boundary inside a string consumes the next part's flags byte, and bit
        // 0 of that byte may switch the width mid-string.
        if (m_at == m_parts[m_part].size()) {
            // The characters go on in the next record, which starts with their flags (a record
            // may hold nothing else).
            ++m_part;
            m_at = 0;
            if (m_part >= m_parts.size() || m_parts[m_part].isEmpty())
                return false;
            wide = static_cast<unsigned char>(m_parts[m_part][0]) & 1;
            m_at = 1;
            continue;
        }
        const qsizetype width = wide ? 2 : 1;
        // For example, with 5 bytes left and 16-bit characters, 2 fit. The byte left over then
        // gives fit 0 on the next pass.
        const qsizetype fit = std::min(count, (m_parts[m_part].size() - m_at) / width);
        if (fit == 0)
            return false; // half a character at a record's end
        const char *p = m_parts[m_part].constData() + m_at;
        if (wide) {
            for (qsizetype i = 0; i < fit; ++i)
                out.append(QChar(qFromLittleEndian<uint16_t>(p + 2 * i)));
        } else {
            // An 8-bit character is the low byte of its UTF-16 unit, hence Latin-1.
            out.append(QString::fromLatin1(p, fit));
        }
        m_at += fit * width;
        count -= fit;
    }
    return true;
}

bool BiffFragments::UnicodeString(QString &out, int countBytes) {
    const std::optional<uint32_t> count = Unsigned(countBytes);
    const std::optional<uint32_t> flags = Unsigned(1);
    if (!count || !flags)
        return false;
    uint32_t runs = 0, extended = 0;
    // Flag 0x08 adds a count of 4-byte rich-text runs, and 0x04 adds the byte size of extended
    // data. Both come after the characters and are skipped there.
    if (*flags & 0x08) {
        const std::optional<uint32_t> r = Unsigned(2);
        if (!r)
            return false;
        runs = *r;
    }
    if (*flags & 0x04) {
        const std::optional<uint32_t> e = Unsigned(4);
        if (!e)
            return false;
        extended = *e;
    }
    return chars(*count, *flags & 1, out) && Skip(qsizetype(runs) * 4) && Skip(extended);
}

bool BiffFragments::ByteString(QString &out, int countBytes, CodePageText &codePage) {
    const std::optional<uint32_t> count = Unsigned(countBytes);
    QByteArray bytes;
    if (!count || !Bytes(*count, bytes))
        return false;
    out = codePage(bytes);
    return true;
}

// Steps over parts that are used up or empty; false only past the last part.
bool BiffFragments::ensure() {
    while (m_part < m_parts.size() && m_at == m_parts[m_part].size()) {
        ++m_part;
        m_at = 0;
    }
    return m_part < m_parts.size();
}

} // namespace import
