#pragma once
// Reading photos for drawing and output: header-only size queries, reduced-scale decoding and
// atomic writing. EXIF orientation is never applied: photos are drawn as stored.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace photos {

// Per-image decode budget. Qt refuses images above 128 MB by default, which stops at about
// 32 megapixels; this budget lets a 100-megapixel photo decode even at 8 bytes per pixel.
constexpr int kPhotoAllocationLimitMB = 1024;

// The most pixels a photo may have. Every reader checks the size in the file's header against it
// before decoding anything and refuses a photo over it as unreadable: a few kilobytes can claim
// 65000 x 65000 pixels and cost gigabytes to decode. 256 megapixels is above any camera's photo.
constexpr qint64 kMaxPhotoPixels = 256ll * 1024 * 1024;

// A decoded bitmap of at least this many bytes is a huge picture: decoding one goes one at a time
// in the whole program (HugePictureGate). The memory budgets of the decoding workers cannot bound
// it (a job over a budget runs alone in its own pool), and a few kilobytes of PNG, GIF or WebP
// can hold one.
constexpr qint64 kHugePictureBytes = 256ll * 1024 * 1024;

// Held while a huge picture is decoded and worked on, on any thread: the photo readers here hold
// it around every decode whose bitmap reaches kHugePictureBytes (the thumbnails, the previews,
// the album output). Code that keeps a decoded picture of that size for further work (turning it,
// say) holds one of its own around the whole job; a thread may hold it more than once. Smaller
// pictures (bitmapBytes below kHugePictureBytes) do not wait.
class HugePictureGate {
public:
    explicit HugePictureGate(qint64 bitmapBytes);
    ~HugePictureGate();
    HugePictureGate(const HugePictureGate &) = delete;
    HugePictureGate &operator=(const HugePictureGate &) = delete;

private:
    bool m_held = false;
};

// What decoding the photo at `size` (its stored size, or the size a JPEG is DCT-scaled to)
// makes as a bitmap, at 4 bytes a pixel.
qint64 BitmapBytes(const QSize &size);

// Whether a photo of this stored size may be decoded: not empty and not over kMaxPhotoPixels.
bool PhotoSizeAllowed(const QSize &size);

// Raises Qt's image allocation limit to kPhotoAllocationLimitMB. Every reader here calls it.
void EnsurePhotoAllocationLimit();

// The stored pixel size from the file's header; an empty size when the file cannot be read or
// is over kMaxPhotoPixels.
QSize ReadPhotoSize(const QString &path);

// Turns a photo whose every pixel is opaque into RGB32, in place where the format allows (32-bit
// formats); the colours stay. False, leaving the photo as it was, when a pixel is not opaque or
// the format is not one a photo reader gives with alpha or a palette.
bool MakeOpaqueInPlace(QImage &photo);

// Whether drawing a photo of `stored` size at `size` enlarges it across or down.
bool Enlarges(const QSize &stored, const QSize &size);

// Decodes the photo scaled to exactly `size` (aspect ratio not kept). JPEGs decode at the
// smallest DCT scale that is still at least `size`, then a smooth scale finishes; other photos
// are reduced by their reader (as they decode, where it can) and enlarged by QImage's smooth
// scaling of the whole photo. Null on failure
// and for a photo whose header does not give an allowed size.
QImage LoadPhotoScaled(const QString &path, const QSize &size);

// What decoding the photo whole to `size` (LoadPhotoScaled) holds at its peak, from its header:
// the decoded bitmap (a JPEG's at the DCT scale it is decoded at, other photos' at the stored
// size), the scaled copy and, for a JPEG, libjpeg's decoder (a multi-scan photo's whole
// coefficient image). 0 when the photo cannot be read.
qint64 DecodingMemory(const QString &path, const QSize &size);

// About how large the scratch file's JPEG of a picture of `picture` size made from this photo
// (of `stored` size) gets: the photo's own bytes per pixel with room to spare, at most half a
// byte a pixel (generous at quality 90).
qint64 EncodedPictureEstimate(const QString &path, const QSize &stored, const QSize &picture);

// Whether the photo's decoder reports no missing or corrupt pixel data: a JPEG cut short or
// with damaged scan data gives grey or garbled rows that Qt's reader passes as a picture. What
// goes into an album must pass this; thumbnails and previews show what could be read.
bool PhotoPixelsIntact(const QString &path);

// Decodes the photo at its stored size, when allowed, under the HugePictureGate when it is huge.
// `format` receives the reader's format name ("jpeg", "png"...).
QImage LoadPhotoFull(const QString &path, QByteArray *format = nullptr);

// The writable format named by the file's extension ("jpeg" for .jpg/.jpeg/.jpe/.jfif), or empty.
QByteArray WritableFormatForSuffix(const QString &path);

// The image encoded in memory in `format`: quality -1 and compression -1 are the writer's defaults;
// JPEG output is baseline (neither optimised nor progressive). Empty when the format cannot encode it.
QByteArray EncodeImage(const QImage &image, const QByteArray &format, int quality = -1, int compression = -1);

// Encodes the image, then writes it through the verified replacement (WriteFileAtomically).
// quality -1 is the writer's default; JPEG output is baseline (neither optimised nor progressive).
// False when the format cannot encode the image (nothing written); throws platform::FileWriteError
// when the file cannot be written (the old file is kept whole).
bool WriteImageFile(const QImage &image, const QString &path, const QByteArray &format, int quality = -1);

// WriteImageFile without the exception: false also when the file could not be written.
bool SaveImageAtomically(const QImage &image, const QString &path, const QByteArray &format,
                         int quality = -1);

} // namespace photos
