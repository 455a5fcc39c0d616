#pragma once
// Small hand-made PDF files for the reader's tests: objects given as text, offsets and the
// cross-reference table computed, optional incremental sections.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <map>
#include <utility>
#include <vector>

namespace minipdf {

// A stream object body with a correct /Length.
inline QByteArray Stream(const QByteArray &dictExtra, const QByteArray &data, const QByteArray &eol = "\n") {
    return "<< /Length " + QByteArray::number(data.size()) + ' ' + dictExtra + " >>\nstream" + eol + data +
           "\nendstream";
}

struct Object {
    int number;
    QByteArray body; // what goes between "n 0 obj" and "endobj"
    int generation = 0;
};

class Builder {
public:
    explicit Builder(QByteArray header = "%PDF-1.4") { m_data = header + "\n%\xE2\xE3\xCF\xD3\n"; }

    // Writes the objects and one cross-reference section with its trailer; returns the
    // section's offset. `trailerExtra` goes into the trailer dictionary (e.g. "/Root 1 0 R").
    qint64 AddSection(const std::vector<Object> &objects, const QByteArray &trailerExtra, qint64 prev = -1) {
        std::vector<std::pair<int, qint64>> offsets;
        for (const Object &o : objects) {
            offsets.push_back({o.number, m_data.size()});
            m_data += QByteArray::number(o.number) + ' ' + QByteArray::number(o.generation) + " obj\n" +
                      o.body + "\nendobj\n";
            m_generations[o.number] = o.generation;
        }
        const qint64 xref = m_data.size();
        m_data += "xref\n";
        if (prev < 0)
            m_data += "0 1\n0000000000 65535 f\r\n";
        for (const auto &[n, off] : offsets) {
            m_data += QByteArray::number(n) + " 1\n";
            m_data += QByteArray::number(off).rightJustified(10, '0') + ' ' +
                      QByteArray::number(m_generations[n]).rightJustified(5, '0') + " n\r\n";
        }
        int size = 1;
        for (const auto &[n, g] : m_generations)
            size = std::max(size, n + 1);
        m_data += "trailer\n<< /Size " + QByteArray::number(size) + ' ' + trailerExtra;
        if (prev >= 0)
            m_data += " /Prev " + QByteArray::number(prev);
        m_data += " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return xref;
    }

    // PDF 1.5 storage: `plain` objects by themselves, `packed` ones inside object stream number
    // `streamNumber`, all listed by a cross-reference stream (number `xrefNumber`, fields 1, 4 and
    // 2 bytes wide, one /Index subsection per object). With `hybrid`, a classic table lists the
    // plain objects and names the stream with /XRefStm, as files readable by older readers do.
    // `compressed` lists more objects as kept in object streams that `plain` holds: number ->
    // (stream number, index). Returns the offset that startxref names.
    qint64 AddStreamSection(const std::vector<Object> &plain, const std::vector<Object> &packed,
                            int streamNumber, int xrefNumber, const QByteArray &trailerExtra,
                            qint64 prev = -1, bool hybrid = false,
                            const std::map<int, std::pair<int, int>> &compressed = {}) {
        std::map<int, QByteArray> rows; // number -> 7-byte row
        auto row = [](int type, qint64 a, int b) {
            QByteArray r;
            r += static_cast<char>(type);
            for (int shift = 24; shift >= 0; shift -= 8)
                r += static_cast<char>((a >> shift) & 0xFF);
            r += static_cast<char>((b >> 8) & 0xFF);
            r += static_cast<char>(b & 0xFF);
            return r;
        };
        for (const auto &[number, place] : compressed)
            rows[number] = row(2, place.first, place.second);
        std::vector<Object> written = plain;
        if (!packed.empty()) {
            QByteArray head, bodies;
            for (std::size_t i = 0; i < packed.size(); ++i) {
                head += QByteArray::number(packed[i].number) + ' ' + QByteArray::number(bodies.size()) + ' ';
                bodies += packed[i].body + '\n';
                rows[packed[i].number] = row(2, streamNumber, static_cast<int>(i));
            }
            written.push_back({streamNumber, Stream("/Type /ObjStm /N " + QByteArray::number(packed.size()) +
                                                        " /First " + QByteArray::number(head.size()),
                                                    head + bodies)});
        }
        std::vector<std::pair<int, qint64>> offsets;
        for (const Object &o : written) {
            offsets.push_back({o.number, m_data.size()});
            rows[o.number] = row(1, m_data.size(), o.generation);
            m_data += QByteArray::number(o.number) + ' ' + QByteArray::number(o.generation) + " obj\n" +
                      o.body + "\nendobj\n";
        }
        int size = xrefNumber + 1;
        for (const auto &[n, r] : rows)
            size = std::max(size, n + 1);
        const qint64 xrefStream = m_data.size();
        rows[xrefNumber] = row(1, xrefStream, 0);
        QByteArray index, data;
        for (const auto &[n, r] : rows) {
            index += QByteArray::number(n) + " 1 ";
            data += r;
        }
        QByteArray dict = "/Type /XRef /W [1 4 2] /Index [" + index + "] /Size " + QByteArray::number(size);
        if (!hybrid) {
            dict += ' ' + trailerExtra;
            if (prev >= 0)
                dict += " /Prev " + QByteArray::number(prev);
        }
        m_data += QByteArray::number(xrefNumber) + " 0 obj\n" + Stream(dict, data) + "\nendobj\n";
        if (!hybrid) {
            m_data += "startxref\n" + QByteArray::number(xrefStream) + "\n%%EOF\n";
            return xrefStream;
        }
        const qint64 table = m_data.size();
        m_data += "xref\n0 1\n0000000000 65535 f\r\n";
        for (const auto &[n, off] : offsets)
            m_data += QByteArray::number(n) + " 1\n" + QByteArray::number(off).rightJustified(10, '0') +
                      " 00000 n\r\n";
        m_data += "trailer\n<< /Size " + QByteArray::number(size) + ' ' + trailerExtra + " /XRefStm " +
                  QByteArray::number(xrefStream);
        if (prev >= 0)
            m_data += " /Prev " + QByteArray::number(prev);
        m_data += " >>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
        return table;
    }

    QByteArray &Data() { return m_data; }

    bool Save(const QString &path) const {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(m_data) == m_data.size();
    }

private:
    QByteArray m_data;
    std::map<int, int> m_generations;
};

// Catalog 1, pages 2 and one page per content text, each with Helvetica as /F1.
inline std::vector<Object> SimpleDocument(const QList<QByteArray> &pageContents) {
    std::vector<Object> objs;
    objs.push_back({1, "<< /Type /Catalog /Pages 2 0 R >>"});
    QByteArray kids;
    int n = 4;
    for (qsizetype i = 0; i < pageContents.size(); ++i, n += 2)
        kids += QByteArray::number(n) + " 0 R ";
    objs.push_back({2, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                           QByteArray::number(pageContents.size()) + " /MediaBox [0 0 300 200] >>"});
    objs.push_back({3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
    n = 4;
    for (const QByteArray &content : pageContents) {
        objs.push_back({n, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                               QByteArray::number(n + 1) + " 0 R >>"});
        objs.push_back({n + 1, Stream("", content)});
        n += 2;
    }
    return objs;
}

inline QByteArray TextContent(const QByteArray &text) {
    return "BT\n/F1 12 Tf\n20 100 Td\n(" + text + ") Tj\nET";
}

} // namespace minipdf
