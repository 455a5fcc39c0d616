#pragma once
// The main window's "Skaner" command: the scan dialog, then where to keep the scanned picture,
// a copy there, and the photo appended to the album.
#include <QString>

#include <functional>

class TFormSkanuj;

namespace scan {

// Asks where to keep the scan (a JPEG save dialog) and copies resultFile there through a temporary
// file and a rename, so a failed copy leaves whatever the place held. A name typed without an
// extension gets ".jpg"; an existing file under that name is replaced only after a Yes. Returns
// the path kept, or empty when the user cancelled or the copy failed (reported).
QString KeepScannedFile(const QString &resultFile);

// SpeedButton1Click: sets the marker, shows the dialog modally through the platform's door and,
// after OK, keeps the file and hands its path to appendPhoto (which adds the photo entry, marks
// the album modified and refreshes the captions). The scan stays in the temporary folder.
// Returns the path appended, or empty.
QString RunScanCommand(TFormSkanuj &form, const std::function<void(const QString &path)> &appendPhoto);

} // namespace scan
