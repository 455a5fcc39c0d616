#pragma once
// A hand-assembled PDF for checking encoded images and encrypted data with real readers,
// independent of the document writer.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <vector>

namespace testpdf {

class MiniPdf {
public:
    // Adds an object body ("<< ... >>"); returns its number.
    int Add(const QByteArray &body) {
        m_objects.push_back(body);
        return int(m_objects.size());
    }
    // Adds a stream; dictionary entries without << >> and without /Length.
    int AddStream(const QByteArray &entries, const QByteArray &data) {
        return Add("<< " + entries + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data +
                   "\nendstream");
    }
    // Reserves a number whose body is set later.
    int Reserve() { return Add({}); }
    void Set(int number, const QByteArray &body) { m_objects[std::size_t(number - 1)] = body; }

    QByteArray Build(int root, const QByteArray &trailerExtra = {}, const QByteArray &version = "1.5") const {
        QByteArray out = "%PDF-" + version + "\n%\xE2\xE3\xCF\xD3\n";
        std::vector<qsizetype> offsets;
        for (std::size_t i = 0; i < m_objects.size(); ++i) {
            offsets.push_back(out.size());
            out += QByteArray::number(qulonglong(i + 1)) + " 0 obj\n" + m_objects[i] + "\nendobj\n";
        }
        const qsizetype xref = out.size();
        out += "xref\n0 " + QByteArray::number(qulonglong(m_objects.size() + 1)) + "\n0000000000 65535 f \n";
        for (qsizetype o : offsets)
            out += QByteArray::number(qlonglong(o)).rightJustified(10, '0') + " 00000 n \n";
        out += "trailer\n<< /Size " + QByteArray::number(qulonglong(m_objects.size() + 1)) + " /Root " +
               QByteArray::number(root) + " 0 R " + trailerExtra + " >>\nstartxref\n" +
               QByteArray::number(qlonglong(xref)) + "\n%%EOF\n";
        return out;
    }

    bool Save(const QString &path, int root, const QByteArray &trailerExtra = {},
              const QByteArray &version = "1.5") const {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(Build(root, trailerExtra, version)) >= 0;
    }

private:
    std::vector<QByteArray> m_objects;
};

inline QByteArray Hex(const QByteArray &bytes) {
    return '<' + bytes.toHex() + '>';
}

} // namespace testpdf
