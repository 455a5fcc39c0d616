#pragma once
// Reading the files that annotations and document attachments embed.
#include <QByteArray>
#include <QString>

namespace pdf {

// The whole file; platform::Exception "Cannot open file "<path>"." when it cannot be read.
QByteArray ReadAttachmentFile(const QString &path);
// The file name without its folder ('/' and '\' both end a folder).
QString AttachmentFileName(const QString &path);

} // namespace pdf
