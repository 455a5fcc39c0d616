#pragma once
// Files of our own writer and their checks, for the reader's and page editing's tests.
#include "TestSupport.h"
#include "pdf/document/PdfDoc.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

namespace ownpdf {

// A document loaded from `bytes` with the given limit of one decoded stream.
inline std::unique_ptr<pdf::TPdfDocument> LoadWithLimit(const QByteArray &bytes, qint64 limit) {
    auto doc = std::make_unique<pdf::TPdfDocument>();
    doc->DecodedSizeLimit = limit;
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    doc->LoadFromStream(buffer);
    return doc;
}

inline QByteArray ReadFile(const QString &path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The page count pdfinfo reports, -1 when it reports none.
inline int PdfinfoPages(const QString &path) {
    const QString out = QString::fromUtf8(testsupport::RunTool("pdfinfo", {path}).out);
    for (const QString &line : out.split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// A file of our writer with one line of text per page; returns its path.
inline QString WriteTextPages(const QString &path, const QStringList &texts) {
    pdf::TPdfDocument doc;
    doc.FileName = path;
    doc.SetAutoLaunch(false);
    doc.BeginDoc();
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0)
            doc.AddPage();
        doc.CurrentPage()->UnicodeTextOutStr(50, 50, 0, texts[i]);
    }
    doc.EndDoc();
    return doc.FileName;
}

} // namespace ownpdf
