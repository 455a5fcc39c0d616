#pragma once
// The album project file (".album"): an XML document with the root "Album" and one empty
// "Picture" element per photo. Reading never expands entities; writing is atomic.
#include "workspace/album/AlbumData.h"

#include <QByteArray>
#include <QString>

namespace album {

enum class LoadResult {
    Ok,
    Missing,     // no file at the path
    Unreadable,  // not well-formed XML, or it could not be read
    WrongFormat, // well-formed, but the root element is not "Album"
};

// Reads a whole project. `album` is assigned only when the result is Ok; photos lacking an "ID"
// get a new one. `stamp`, when given, gets the ProjectFileStamp of the bytes that were read.
LoadResult ReadProjectFile(const QString &path, AlbumData &album, QByteArray *stamp = nullptr);
// Reads only the album name and the number of child nodes of the root (of any kind).
LoadResult ReadProjectInfo(const QString &path, P_ProjektInfo &info);

// Characters that XML 1.0 cannot hold (control characters but tab, CR and LF, unpaired
// surrogates, U+FFFE and U+FFFF) are removed; returns how many were removed (for an album: from
// the values the file holds).
int DropXmlIllegalChars(QString &text);
int DropXmlIllegalChars(AlbumData &album);

// The file's bytes: UTF-8 with a declaration, no indentation. Values must already be XML-legal.
QByteArray ProjectXml(const AlbumData &album);
// Writes through the verified replacement; on failure the old file stays byte for byte and
// `error` is what the user is told: the file and the reason, in Polish. On success `stamp`, when
// given, gets the ProjectFileStamp of the bytes written.
bool WriteProjectFile(const QString &path, const AlbumData &album, QString *error,
                      QByteArray *stamp = nullptr);

// A digest of the file's bytes, to tell whether it changed since it was read or written; empty
// when it cannot be read.
QByteArray ProjectFileStamp(const QString &path);

} // namespace album
