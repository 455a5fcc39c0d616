#pragma once
// Rotating and flipping photo files.
#include <QString>

// Operations: 1 = 90 degrees clockwise, 2 = 90 degrees counter-clockwise, 3 = 180 degrees,
// 4 = mirror left-right, 5 = mirror top-bottom; 0 (and any other value) writes the picture
// unchanged. The result goes to targetPath (never the source) in the format its extension names
// (JPEG for .jpg/.jpeg, PNG, BMP, TIFF, ...); a target without a known extension takes the
// source's own format. A JPEG turned into a JPEG is turned losslessly (the compressed blocks are
// moved); where its edge blocks are not whole for the operation it is decoded and encoded anew at
// quality 95 in its own colour model, its chroma sampled no coarser. Either way it keeps its JFIF,
// EXIF, ICC and XMP segments, its EXIF orientation becomes "top-left" and its EXIF pixel size is
// the picture's. Other pictures keep their own format and, where it was lossless (PNG, TIFF, BMP, lossless
// WebP), lose nothing. The resolution goes with the picture: a quarter turn swaps the horizontal
// and vertical dots per inch. A picture that does not decode completely, or holds more than one
// page or frame, is not turned. True only when the target was written through the verified
// replacement; the target is otherwise left as it was.
bool RotateFlipPhotoFile(const QString &sourcePath, int operation, const QString &targetPath);

// The photo list's rotate command on one photo file, without its messages.
enum class PhotoRotationResult {
    Done,              // the photo file holds the rotated picture, in its own format
    Missing,           // there is no photo file (moved or deleted); nothing changed
    Empty,             // the photo file is empty; nothing changed
    NotAPicture,       // the photo file holds no picture the program reads; nothing changed
    NoBackup,          // the first-rotation backup could not be made; nothing changed
    NotModified,       // the photo could not be read; nothing changed
    FormatNotWritable, // the photo's format (GIF, say) is read but never written; nothing changed
    Damaged,           // the photo does not decode completely; nothing changed
    SeveralPages,      // the photo holds more than one page or frame; nothing changed
    NotCopiedBack,     // the rotated picture could not replace the photo; the photo is unchanged
};

// "<folder>/<name>_oryginal.<ext>" beside the photo.
QString PhotoBackupPath(const QString &photoPath);

// Turns the picture in memory, then keeps the photo as it was before its first rotation in
// PhotoBackupPath (an existing backup is never replaced) and replaces the photo with the rotated
// picture, in the photo's own format, through the verified replacement. A refused turn makes no
// backup; one made for a turn whose picture then cannot replace the photo is removed. For
// NoBackup and NotCopiedBack `errorNumber` (when given) receives the errno value of the write
// that failed.
PhotoRotationResult RotateFlipPhotoWithBackup(const QString &photoPath, int operation,
                                              int *errorNumber = nullptr);
