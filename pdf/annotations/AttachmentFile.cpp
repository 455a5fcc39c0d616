/*
 * Reads a whole file for embedding, with one error for every way it can fail, and takes a path's
 * last component as the embedded name.
 */
#include "pdf/annotations/AttachmentFile.h"

#include "platform/Exception.h"

#include <QFile>
#include <QFileInfo>

namespace pdf {

QByteArray ReadAttachmentFile(const QString &path) {
    QFile file(path);
    const auto failed = [&] {
        return platform::Exception(QStringLiteral("Cannot open file \"%1\".").arg(path));
    };
    if (path.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw failed();
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw failed();
    return data;
}

QString AttachmentFileName(const QString &path) {
    // For example, "C:\docs/a.pdf" gives cut 7 and the name "a.pdf". With neither separator, cut
    // is -1 and the whole path is kept.
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

} // namespace pdf
