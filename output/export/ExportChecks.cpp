/*
 * Validates the values typed into the export dialog and builds the output paths from a folder and
 * a name.
 */
#include "output/export/ExportChecks.h"

#include "platform/Paths.h"

#include <algorithm>

namespace exporting {

int ParseSizeLimit(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed == QLatin1String("-"))
        return kNoLimit;
    bool ok = false;
    // toInt with base 10 accepts only an optional sign and digits, so "800px" gives -1; a lone "-"
    // was already handled above.
    const int value = trimmed.toInt(&ok, 10);
    return ok ? value : -1;
}

bool SizeLimitAccepted(int limit) {
    // kNoLimit passes; -1, 0 and 200 itself are refused.
    return limit > 200;
}

FileNameCheck CheckFileName(const QString &name) {
    if (name.isEmpty())
        return FileNameCheck::Empty;
    // Only these forms are refused; backslashes, leading blanks and other names pass.
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(0)) || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return FileNameCheck::NotAName;
    return FileNameCheck::Ok;
}

bool PdfPasswordAccepted(const QString &password) {
    return std::all_of(password.cbegin(), password.cend(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E; });
}

QString AlbumPdfPath(const QString &folder, const QString &name) {
    return platform::JoinPath(folder, name + QStringLiteral(".pdf"));
}

QString PerPhotoPdfPath(const QString &folder, const QString &name, int n) {
    return platform::JoinPath(folder, name + QLatin1Char('_') + QString::number(n) + QStringLiteral(".pdf"));
}

} // namespace exporting
