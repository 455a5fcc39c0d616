#include "output/html/HtmlAlbumPage.h"

#include "output/html/HtmlText.h"

#include <QRegularExpression>
#include <QStringList>

#include <utility>

namespace html {

namespace {

// The page's lightbox is our own (fancybox/lightbox.js and .css in the album's folder): it
// binds to the table's links and shows the title as text only.
const char *const kTemplateLines[] = {
    R"(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN" "http://www.w3.org/TR/html4/loose.dtd">)",
    R"(<html lang="pl">)",
    " <head>",
    "  <title> #ALBUM_NAZWA#</title>",
    R"(  <meta name="Generator" content="">)",
    R"(  <meta charset="UTF-8" />)",
    R"(  <meta name="viewport" content="width=device-width, initial-scale=1">)",
    R"(  <meta name="Author" content="">)",
    R"(  <meta name="Keywords" content="">)",
    R"(  <meta name="Description" content="">)",
    R"(  <script type="text/javascript" src="#ALBUM_FOLDER#/fancybox/lightbox.js"></script>)",
    R"(  <link rel="stylesheet" type="text/css" href="#ALBUM_FOLDER#/fancybox/lightbox.css" media="screen">)",
    " </head>",
    "",
    R"(<style type="text/css">)",
    "\tH1 { font-family: Trebuchet MS; font-size: 24pt; color:#592d00; border-bottom: 1px solid gray; "
    "text-align: left; margin-left:40px; margin-right:40px; margin-top:30px }",
    "\tBODY { margin:0px }",
    "\tH2 { font-family: Trebuchet MS; font-size: 10pt; color: #004a6f; border-top: 1px solid #004a6f; "
    "text-align: left; margin-top:40px; margin-left:40px; margin-right:40px; font-weight: normal }",
    "\tP { font-family: Trebuchet MS; font-size: 12pt; text-align: justify; margin-left:140px; "
    "margin-top:10px; margin-bottom:30px; margin-right:140px; line-height: 22px }",
    "\t.TabPicture { width:220px; vertical-align: center }",
    "\t#tip7-title { text-align: left }",
    "\t#tip7-title b { display: block; margin-right: 80px }",
    "\t#tip7-title span { float: right }",
    "\ttable { max-width: 100% }",
    "\t.TabPicture img { max-width: 100%; height: auto }",
    "\t@media (max-width: 600px) {",
    "\t\tH1, H2 { margin-left: 12px; margin-right: 12px }",
    "\t\tP { margin-left: 12px; margin-right: 12px }",
    "\t\t.TabPicture { width: auto }",
    "\t}",
    "</style>",
    R"(<script type="text/javascript">)",
    "<!--",
    "\tfunction formatTitle(title, currentIndex, count) {",
    "\t\treturn { title: title, counter: 'Zdjęcie: ' + (currentIndex + 1) + ' / ' + count };",
    "\t}",
    "\tVellumoLightbox.bind('a.grouped_elements_wersja1', { animate: true, titleFormat: formatTitle });",
    "\tVellumoLightbox.bind('a.grouped_elements_wersja2', { animate: false, titleFormat: formatTitle });",
    "//-->",
    "</script>",
    "<BODY>",
    "<H1>#ALBUM_NAZWA#</H1>",
    "<P>",
    "#ALBUM_OPIS#",
    "</P>",
    "",
    "<center>",
    "<table>",
    "",
    "#ALBUM_ZDJECIA#",
    "",
    "</table>",
    "</center>",
    "",
    "<H2>#ALBUM_AUTOR#</H2>",
    "",
    "</BODY>",
    "</html>",
    "",
};

const QString kCellStart =
    QStringLiteral(R"(<td class="TabPicture"><a class="grouped_elements_wersja1" rel="group1" href=")");
const QString kBeforeTitle = QStringLiteral(R"("  title=")");
// The thumbnail's alternative text is the photo's title, as the link's title is.
const QString kBeforeAlt = QStringLiteral(R"("><img border="0" width="200" alt=")");
const QString kBeforeSource = QStringLiteral(R"(" src=")");
const QString kCellEnd = QStringLiteral(R"("/></a></td>)");

} // namespace

QString AlbumPageTemplate() {
    QString text;
    for (const char *line : kTemplateLines) {
        text += QString::fromUtf8(line);
        text += QLatin1String("\r\n");
    }
    return text;
}

QString PhotoTableHtml(const QString &folderName, const QList<PhotoLink> &photos, int columns) {
    QString table;
    int cell = 1;
    const QString folder = UrlPathPart(folderName) + QLatin1Char('/');
    for (const PhotoLink &photo : photos) {
        const QString link = EscapeHtml(folder + UrlPathPart(photo.fileName));
        if (cell == 1)
            table += QLatin1String("<tr>");
        const QString title = EscapeHtml(photo.title);
        table += kCellStart + link + kBeforeTitle + title + kBeforeAlt + title + kBeforeSource + link + kCellEnd;
        if (cell >= columns) {
            table += QLatin1String("</tr>");
            cell = 1;
        } else {
            ++cell;
        }
    }
    if (cell > 1) {
        for (; cell <= columns; ++cell)
            table += QLatin1String("<td>&nbsp;</td>");
        table += QLatin1String("</tr>");
    }
    return table;
}

QString BuildAlbumPage(const AlbumPageTexts &texts) {
    const std::pair<QString, QString> values[] = {
        {QStringLiteral("#ALBUM_NAZWA#"), EscapeHtml(texts.albumName)},
        {QStringLiteral("#ALBUM_FOLDER#"), EscapeHtml(UrlPathPart(texts.folderName))},
        {QStringLiteral("#ALBUM_OPIS#"), DescriptionHtml(texts.description)},
        {QStringLiteral("#ALBUM_AUTOR#"), EscapeHtml(texts.author)},
        {QStringLiteral("#ALBUM_ZDJECIA#"), PhotoTableHtml(texts.folderName, texts.photos, texts.columns)},
    };
    const QString page = AlbumPageTemplate();
    QString out;
    qsizetype from = 0;
    while (from < page.size()) {
        qsizetype best = -1;
        const std::pair<QString, QString> *found = nullptr;
        for (const auto &v : values) {
            const qsizetype at = page.indexOf(v.first, from);
            if (at >= 0 && (best < 0 || at < best)) {
                best = at;
                found = &v;
            }
        }
        if (!found) {
            out += QStringView(page).mid(from);
            break;
        }
        out += QStringView(page).mid(from, best - from);
        out += found->second;
        from = best + found->first.size();
    }
    return out;
}

QByteArray AlbumPageFileBytes(const QString &page) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = page.split(lineBreak);
    // A text that ends with a line break has no line after it.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString &line : std::as_const(lines)) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace html
