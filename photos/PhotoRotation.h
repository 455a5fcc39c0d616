#pragma once
// Rotating and flipping photo files.
#include <QString>

// Operations: 1 = 90 degrees clockwise, 2 = 90 degrees counter-clockwise, 3 = 180 degrees,
// 4 = mirror left-right, 5 = mirror top-bottom; 0 (and any other value) re-encodes unchanged.
// The result goes to targetPath (never the source) in the format its extension names (JPEG for
// .jpg/.jpeg, PNG, BMP, TIFF, ...); a target without a known extension takes the source's own
// format. The resolution goes with the picture: a quarter turn swaps the horizontal and vertical
// dots per inch, a half turn and the mirrors keep them. JPEG is written at the encoder's default
// quality. True only when the source was read
// and the target was written and reads back at the expected size; the target is otherwise left
// as it was.
bool RotateFlipPhotoFile(const QString &sourcePath, int operation, const QString &targetPath);

// The photo list's rotate command on one photo file, without its messages.
enum class PhotoRotationResult {
    Done,          // the photo file holds the rotated picture, in its own format
    NoBackup,      // the first-rotation backup could not be made; nothing changed
    NotModified,   // the photo could not be read, rotated or written; nothing changed
    NotCopiedBack, // the rotated picture could not replace the photo; the photo is unchanged
};

// "<folder>/<name>_oryginal.<ext>" beside the photo.
QString PhotoBackupPath(const QString &photoPath);

// Keeps the photo as it was before its first rotation in PhotoBackupPath (an existing backup is
// never replaced), rotates into a temporary file of the photo's own format in tempFolder,
// replaces the photo through a temporary file and a rename, and deletes the temporary file.
PhotoRotationResult RotateFlipPhotoWithBackup(const QString &photoPath, int operation,
                                              const QString &tempFolder);
