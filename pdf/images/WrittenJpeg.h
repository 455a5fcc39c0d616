#pragma once
// The JPEG file the program wrote last, its bytes kept beside the file's identity (device,
// inode, size and modification time), so that adding that very file to a document takes the
// bytes from memory instead of reading them back. A file that changed on disk since, or any
// other file, is read as usual.
#include <QByteArray>
#include <QString>

namespace pdf {

// Remembers `bytes` as the content `path` was just given (the one file remembered).
void RememberWrittenJpeg(const QString &path, const QByteArray &bytes);
// The remembered bytes, handed over once, when `path` is the file remembered and it is as it was
// written; else a null array.
QByteArray TakeWrittenJpeg(const QString &path);

} // namespace pdf
