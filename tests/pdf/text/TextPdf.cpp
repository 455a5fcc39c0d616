/*
 * Helpers the text tests use to build documents on user-sized pages and to read written files back
 * through external checker tools: pdffonts for the font table, pdftotext for page text, qpdf for
 * decoded stream data and pdftoppm for rendering. StartDocument comes first, since it begins the
 * document and sizes its first page; AddUserPage then appends and sizes further pages. The readers
 * run the tools through testsupport::RunTool and parse their standard output.
 */
#include "TextPdf.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace texttest {

void StartDocument(pdf::TPdfDocument &doc, const QString &path, float width, float height) {
    doc.FileName = path;
    doc.SetAutoLaunch(false);
    doc.BeginDoc();
    pdf::TPdfPage *page = doc.CurrentPage();
    page->SetPageSize(pdf::psUserDefined);
    page->SetOrientation(pdf::vpoPortrait);
    page->SetPageWidth(width);
    page->SetPageHeight(height);
}

pdf::TPdfPage *AddUserPage(pdf::TPdfDocument &doc, float width, float height) {
    doc.AddPage();
    pdf::TPdfPage *page = doc.CurrentPage();
    page->SetPageSize(pdf::psUserDefined);
    page->SetOrientation(pdf::vpoPortrait);
    page->SetPageWidth(width);
    page->SetPageHeight(height);
    return page;
}

std::vector<FontRow> PdfFonts(const QString &path) {
    const QStringList lines = QString::fromUtf8(testsupport::RunTool("pdffonts", {path}).out).split('\n');
    std::vector<FontRow> rows;
    // Output shorter than a header and a dash line gives no rows.
    if (lines.size() < 2)
        return rows;
    // Columns are fixed by the dashes under the header.
    QList<std::pair<int, int>> cols;
    const QString dashes = lines[1];
    // Each run of dashes becomes a (start, length) span: "---- ---" gives (0, 4) and (5, 3), and
    // every later line is cut at those spans and trimmed.
    for (int i = 0; i < dashes.size();) {
        if (dashes[i] != '-') {
            ++i;
            continue;
        }
        int j = i;
        while (j < dashes.size() && dashes[j] == '-')
            ++j;
        cols.append({i, j - i});
        i = j;
    }
    for (int l = 2; l < lines.size(); ++l) {
        // Blank lines are skipped, and with fewer than six spans no row is read at all, so col
        // never indexes past cols.
        if (lines[l].trimmed().isEmpty() || cols.size() < 6)
            continue;
        auto col = [&](int c) { return lines[l].mid(cols[c].first, cols[c].second).trimmed(); };
        rows.push_back({col(0), col(1), col(2), col(3), col(4), col(5)});
    }
    return rows;
}

QStringList PageTexts(const QString &path) {
    // pdftotext ends each page with a form feed, which leaves an empty piece after the last page;
    // dropping it makes the list size equal the page count.
    QStringList pages = testsupport::PdfText(path).split('\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    for (QString &p : pages)
        while (p.endsWith('\n'))
            p.chop(1);
    return pages;
}

QByteArray ReadFile(const QString &path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

QByteArray StreamOfObject(const QString &path, int object) {
    return testsupport::RunTool("qpdf",
                                {QString("--show-object=%1").arg(object), "--filtered-stream-data", path})
        .out;
}

QByteArray ReferencedStream(const QString &path, const QByteArray &key, int match) {
    const QByteArray pdf = ReadFile(path);
    // The key is escaped so its characters match literally, and Latin-1 maps each byte to one
    // character so binary stream data cannot break the scan; match counts occurrences in file
    // order, and too few yields an empty array.
    QRegularExpression re(QRegularExpression::escape(QString::fromLatin1(key)) + " (\\d+) 0 R");
    auto it = re.globalMatch(QString::fromLatin1(pdf));
    for (int i = 0; it.hasNext(); ++i) {
        auto m = it.next();
        if (i == match)
            return StreamOfObject(path, m.captured(1).toInt());
    }
    return {};
}

QImage RenderPage(const QString &path, int page, int dpi) {
    const QString out = testsupport::TestDir() + "render";
    // -singlefile writes out plus ".pgm" with no page-number suffix and -gray makes it a grey map;
    // the conversion gives one byte per pixel for constScanLine.
    testsupport::RunTool("pdftoppm", {"-r", QString::number(dpi), "-gray", "-f", QString::number(page), "-l",
                                      QString::number(page), "-singlefile", path, out});
    QImage img(out + ".pgm");
    testsupport::KeepArtifact(out + ".pgm");
    return img.convertToFormat(QImage::Format_Grayscale8);
}

} // namespace texttest
