#pragma once
// Zip archives through libzip: unpacking an archive into a folder with its stored folders, and
// writing a small archive from memory. Entry names are untrusted: a name that is absolute, holds
// a ".." part or a drive letter is refused before anything is written.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace platform {

// True when the entry name stays inside the folder it is unpacked into.
bool IsSafeZipEntryName(const QString &name);

// Unpacks every entry of the archive below destFolder (created as needed), each file through the
// verified replacement (WriteFileAtomically). Returns the relative paths of the files written.
// Throws platform::Exception when the archive cannot be read or holds an unsafe or encrypted entry
// (then nothing is written), FileWriteError when a file cannot be written (that file is kept whole).
QStringList ExtractZip(const QString &archivePath, const QString &destFolder);

// Writes an archive holding the given entries (name, contents) in order, deflated, with a fixed
// time stamp so the same input gives the same bytes. Throws platform::Exception on failure.
void WriteZip(const QString &archivePath, const QList<QPair<QString, QByteArray>> &entries);

} // namespace platform
