/*
 * Reads and writes the album project file. Reading goes through parse, which loads the whole file
 * into memory and streams it with QXmlStreamReader. It rejects document types and entity
 * references and collects the root's attributes, the attributes of each direct Picture child and a
 * count of the root's child nodes. ReadProjectFile turns these into an AlbumData, and
 * ReadProjectInfo into a name and a count. Writing serialises with ProjectXml and hands the bytes
 * to WriteFileAtomically. Stamps are SHA-256 digests of the raw bytes, so a stamp taken at read or
 * write can later be compared with ProjectFileStamp.
 */
#include "workspace/album/ProjectFile.h"

#include "lang/WriteFailure.h"
#include "platform/CommonHelpers.h"
#include "platform/FileWrite.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace album {
namespace {

// Element names are matched case-sensitively against these.
const QString kAlbum = QStringLiteral("Album");
const QString kPicture = QStringLiteral("Picture");

// Attribute names of a "Picture", in the order they are written.
const char *const kPictureAttributes[] = {"Name",  "Folder",      "Size", "Filename",
                                          "Title", "Description", "ID",   "TitlePicture"};

// What one parse collects. pictures keeps only children named Picture, while rootChildNodes also
// counts other direct child elements, non-blank text, CDATA, comments and processing instructions.
struct Parsed {
    bool rootIsAlbum = false;
    QXmlStreamAttributes rootAttributes;
    std::vector<QXmlStreamAttributes> pictures;
    int rootChildNodes = 0;
    QByteArray bytes; // the file as it was read
};

// The same digest ProjectFileStamp computes from the file, so a stamp from reading or writing
// matches one taken from the unchanged file.
QByteArray stampOf(const QByteArray &bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// Only the four XML whitespace characters count here; text holding any other character, such as a
// non-breaking space, is a child node.
bool isWhitespace(QStringView text) {
    for (QChar c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    return true;
}

// Parses the whole document first, as a DOM would: only a well-formed file counts as read.
LoadResult parse(const QString &path, Parsed &out) {
    QFileInfo fi(path);
    // A directory at the path is treated as no file at all.
    if (!fi.exists() || fi.isDir())
        return LoadResult::Missing;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return LoadResult::Unreadable;
    const QByteArray bytes = f.readAll();
    // A read error after opening is caught here, so partial data is never parsed.
    if (f.error() != QFileDevice::NoError)
        return LoadResult::Unreadable;
    out.bytes = bytes;

    QXmlStreamReader xml(bytes);
    // depth counts open elements: 0 outside the root, 1 directly inside it; anything nested inside
    // a Picture is ignored.
    int depth = 0;
    bool sawRoot = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        switch (token) {
        case QXmlStreamReader::DTD:
            // A project never has a document type; refusing it keeps entities from expanding.
            return LoadResult::Unreadable;
        case QXmlStreamReader::EntityReference:
            // Any entity reference reported by the reader rejects the whole file.
            return LoadResult::Unreadable;
        case QXmlStreamReader::StartElement:
            if (depth == 0) {
                sawRoot = true;
                out.rootIsAlbum = xml.name() == kAlbum;
                out.rootAttributes = xml.attributes();
            } else if (depth == 1) {
                ++out.rootChildNodes;
                if (xml.name() == kPicture)
                    out.pictures.push_back(xml.attributes());
            }
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            // Blank text between elements is not counted, CDATA always is; e.g. an Album holding a
            // newline, one Picture and a newline counts 1.
            if (depth == 1 && (xml.isCDATA() || !isWhitespace(xml.text())))
                ++out.rootChildNodes;
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            if (depth == 1)
                ++out.rootChildNodes;
            break;
        default:
            break;
        }
    }
    // An error found after tokens were collected still rejects the file, so a half-read album
    // never reaches the caller; WrongFormat is only for well-formed files with another root.
    if (xml.hasError() || !sawRoot)
        return LoadResult::Unreadable;
    return out.rootIsAlbum ? LoadResult::Ok : LoadResult::WrongFormat;
}

bool isXmlChar(char32_t c) {
    // The XML 1.0 character ranges: tab, LF and CR are the only controls below 0x20, and
    // surrogates, U+FFFE and U+FFFF fall outside every range.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

LoadResult ReadProjectFile(const QString &path, AlbumData &album, QByteArray *stamp) {
    Parsed p;
    const LoadResult r = parse(path, p);
    if (r != LoadResult::Ok)
        return r;

    // Built apart from album, so the caller's album is untouched on any earlier return.
    AlbumData loaded;
    loaded.Name = p.rootAttributes.value("AlbumName").toString();
    loaded.Description = p.rootAttributes.value("AlbumOpis").toString();
    loaded.CommonTitle = p.rootAttributes.value("AlbumWspolnyTytul").toString();
    loaded.Photos.reserve(p.pictures.size());
    for (const QXmlStreamAttributes &a : p.pictures) {
        PhotoEntry e;
        // The ordinal is not stored in the file; it is the position counted from 1, e.g. the third
        // Picture gets "3".
        e.SubItems[SubOrdinal] = QString::number(loaded.Photos.size() + 1);
        e.SubItems[SubFileName] = a.value("Name").toString();
        e.SubItems[SubFolder] = a.value("Folder").toString();
        e.SubItems[SubSize] = a.value("Size").toString();
        e.SubItems[SubPath] = a.value("Filename").toString();
        // With no Title attribute, Item.Title and both display copies stay empty; a present title
        // fills all three.
        if (a.hasAttribute("Title")) {
            e.Item.Title = a.value("Title").toString();
            e.SubItems[SubTitle] = e.Item.Title;
            e.SubItems[SubTitleCopy] = e.Item.Title;
        }
        if (a.hasAttribute("Description")) {
            e.Item.Description = a.value("Description").toString();
            e.SubItems[SubDescription] = e.Item.Description;
        }
        // A photo without an ID gets a fresh one on every read, so two reads of the same file give
        // it different IDs.
        e.SubItems[SubId] = a.hasAttribute("ID") ? a.value("ID").toString() : NewGuidString();
        e.SubItems[SubTitlePage] = a.value("TitlePicture").toString();
        loaded.Photos.push_back(std::move(e));
    }
    album = std::move(loaded);
    if (stamp)
        *stamp = stampOf(p.bytes);
    return LoadResult::Ok;
}

LoadResult ReadProjectInfo(const QString &path, P_ProjektInfo &info) {
    Parsed p;
    const LoadResult r = parse(path, p);
    if (r != LoadResult::Ok)
        return r;
    // Without an AlbumName attribute, the caller's name is left as it was.
    if (p.rootAttributes.hasAttribute("AlbumName"))
        info.AlbumName = p.rootAttributes.value("AlbumName").toString();
    // This count includes non-Picture children and other node kinds, so it can exceed the number
    // of photos ReadProjectFile would load.
    info.PictureCount = p.rootChildNodes;
    return LoadResult::Ok;
}

int DropXmlIllegalChars(QString &text) {
    // out is assigned back only when something was dropped, so clean text keeps its own string;
    // e.g. "a", U+0001, "b" becomes "ab" and returns 1.
    QString out;
    int dropped = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // A valid pair is copied as one unit before the single-unit check below, which would
        // reject each half on its own.
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        if (c.isSurrogate() || !isXmlChar(c.unicode())) {
            ++dropped;
            continue;
        }
        out += c;
    }
    if (dropped)
        text = out;
    return dropped;
}

int DropXmlIllegalChars(AlbumData &album) {
    // The sum is the count over the values the file holds: the three album texts plus, per photo,
    // the values counted below.
    int n = DropXmlIllegalChars(album.Name) + DropXmlIllegalChars(album.Description) +
            DropXmlIllegalChars(album.CommonTitle);
    for (PhotoEntry &e : album.Photos) {
        // Counted once per written value; the sub-texts that mirror the title and description
        // for display are cleaned the same way.
        for (int i : {SubFileName, SubFolder, SubSize, SubPath, SubId, SubTitlePage})
            n += DropXmlIllegalChars(e.SubItems[static_cast<size_t>(i)]);
        for (int i : {SubOrdinal, SubTitle, SubTitleCopy, SubDescription})
            DropXmlIllegalChars(e.SubItems[static_cast<size_t>(i)]);
        n += DropXmlIllegalChars(e.Item.Title) + DropXmlIllegalChars(e.Item.Description);
    }
    return n;
}

QByteArray ProjectXml(const AlbumData &album) {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    // Auto formatting off means no whitespace between elements, so the root gets no blank text
    // nodes.
    xml.setAutoFormatting(false);
    xml.writeStartDocument();
    xml.writeStartElement(kAlbum);
    xml.writeAttribute("AlbumName", album.Name);
    xml.writeAttribute("AlbumOpis", album.Description);
    xml.writeAttribute("AlbumWspolnyTytul", album.CommonTitle);
    for (const PhotoEntry &e : album.Photos) {
        // Each photo is an empty Picture element carrying all eight attributes, even empty ones;
        // the ordinal and the title copy are never written.
        xml.writeEmptyElement(kPicture);
        // Must line up with kPictureAttributes index by index. Title and Description come from
        // Item, not from their display copies.
        const QString values[] = {e.SubItems[SubFileName],
                                  e.SubItems[SubFolder],
                                  e.SubItems[SubSize],
                                  e.SubItems[SubPath],
                                  e.Item.Title,
                                  e.Item.Description,
                                  e.SubItems[SubId],
                                  e.SubItems[SubTitlePage]};
        for (size_t i = 0; i < std::size(kPictureAttributes); ++i)
            xml.writeAttribute(QString::fromLatin1(kPictureAttributes[i]), values[i]);
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

bool WriteProjectFile(const QString &path, const AlbumData &album, QString *error, QByteArray *stamp) {
    // The failure record starts out naming the path, and WriteFileAtomically fills it when the
    // write fails.
    platform::FileWriteError failure({}, path, 0);
    const QByteArray bytes = ProjectXml(album);
    if (platform::WriteFileAtomically(path, bytes, &failure)) {
        if (stamp)
            *stamp = stampOf(bytes);
        return true;
    }
    if (error)
        *error = WriteFailureMessage(failure);
    return false;
}

QByteArray ProjectFileStamp(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The file is streamed into the hash; an open or read failure returns an empty array, which a
    // 32-byte digest can never be.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return {};
    return hash.result();
}

} // namespace album
