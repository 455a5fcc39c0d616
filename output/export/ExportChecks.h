#pragma once
// The checks an export run makes before it writes anything, and the paths it writes to.
#include <QString>

namespace exporting {

// "No limit" for a photo side.
inline constexpr int kNoLimit = 999999999;

// A size limit as typed: "-" (blanks around it ignored) means no limit, a whole number is itself,
// anything else -1 (which the PDF album refuses and the renderer takes as no limit).
int ParseSizeLimit(const QString &text);

// The PDF album refuses limits of 200 or less when scaling is on.
bool SizeLimitAccepted(int limit);

enum class FileNameCheck { Ok, Empty, NotAName };
// An empty name is refused; so is one that would leave the chosen folder or name no file:
// a name holding "/" or NUL, ".", "..".
FileNameCheck CheckFileName(const QString &name);

// A password of a protected album: printable ASCII only (0x20 to 0x7E). Readers turn what the
// user types into bytes each in their own way; only these characters come out the same in all.
bool PdfPasswordAccepted(const QString &password);

// folder/name.pdf; the one-document album.
QString AlbumPdfPath(const QString &folder, const QString &name);
// folder/name_n.pdf, n counted from 1: one document per photo.
QString PerPhotoPdfPath(const QString &folder, const QString &name, int n);

} // namespace exporting
