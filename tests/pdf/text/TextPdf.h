#pragma once
// Helpers of the text tests: documents on user-defined pages, the checker tools' views of the result.
#include "pdf/document/PdfDoc.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

namespace texttest {

inline const QString kPolish = QString::fromUtf8("Zażółć gęślą jaźń ĄĘŁŃÓŚŹŻ");
inline const char *const kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// A started document writing to `path`, its first page user-defined at the given size.
void StartDocument(pdf::TPdfDocument &doc, const QString &path, float width, float height);
// Adds a user-defined page of the given size and returns it.
pdf::TPdfPage *AddUserPage(pdf::TPdfDocument &doc, float width, float height);

// One row of pdffonts.
struct FontRow {
    QString name, type, encoding, emb, sub, uni;
};
std::vector<FontRow> PdfFonts(const QString &path);

// The text of each page (pdftotext, pages split at form feeds, final line ends dropped).
QStringList PageTexts(const QString &path);

// The decoded data of the stream that `key` (e.g. "/ToUnicode") of the n-th match refers to.
QByteArray ReferencedStream(const QString &path, const QByteArray &key, int match = 0);
// The decoded data of an object's stream.
QByteArray StreamOfObject(const QString &path, int object);

// One page rendered in grey by pdftoppm.
QImage RenderPage(const QString &path, int page, int dpi);

// The file content.
QByteArray ReadFile(const QString &path);

} // namespace texttest
