#pragma once
// Photos prepared for the album output: loaded, fitted into a box (never enlarged), optionally
// framed and captioned, and written as the scratch JPEG that the caller consumes at once.
// Failures give an empty path and never throw.
#include "photos/PhotoStyle.h"

#include <QImage>
#include <QSize>
#include <QString>

// SettingsFolder + "tempfile.jpg"; empty while the settings folder is unknown.
QString ScratchFilePath();

// The picture of one album photo. maxWidth / maxHeight are compared as unsigned numbers, so -1
// (and 999999999) mean no limit. frame: a 2-pixel light grey edge and a 3-pixel white mat.
// title (alignment 0 left, 1 centre, 2 right; on top or at the bottom) and stamp go into a
// half-transparent band in bandColor, written with `font` (face, size in points, colour, bold,
// italic; its background is not used). outWidth / outHeight receive the picture's size and stay
// untouched when the photo cannot be read. Returns the scratch file's path, or "".
QString RenderPhotoWithCaption(const QString &photoPath, int maxWidth, int maxHeight, bool frame,
                               double &outWidth, double &outHeight, const QString &title, int titleAlignment,
                               bool titleOnTop, TColor bandColor, const PhotoTextStyle &font,
                               const QString &stamp);

// The photo at targetWidth (its own width when smaller), plus 10 pixels each way. Without the
// frame the photo is stretched over those 10 pixels. Returns the scratch path, or "".
QString RenderPhotoToWidth(const QString &photoPath, int targetWidth, bool frame, double &outWidth,
                           double &outHeight);

// The photo at targetHeight (its own height when smaller), no margin added. Returns the path or "".
QString RenderPhotoToHeight(const QString &photoPath, int targetHeight, bool frame, double &outWidth,
                            double &outHeight);

namespace photos {

// The caption part of RenderPhotoWithCaption.
struct PhotoCaption {
    QString title;
    int titleAlignment = 0;
    bool titleOnTop = false;
    TColor bandColor = 0;
    PhotoTextStyle font;
    QString stamp;
};

// What the renderers draw, without writing anything: safe to call on worker threads (for
// example to prepare the next photos of an export ahead). picture is null on failure;
// source is the photo's stored size when it could be read.
struct RenderedPicture {
    QImage picture;
    QSize source;
};
RenderedPicture ComposeCaptionedPicture(const QString &photoPath, int maxWidth, int maxHeight, bool frame,
                                        const PhotoCaption &caption);
RenderedPicture ComposePictureToWidth(const QString &photoPath, int targetWidth, bool frame);
RenderedPicture ComposePictureToHeight(const QString &photoPath, int targetHeight, bool frame);

// How a picture is made: in bands of rows where the photo allows (a JPEG; another photo when it
// is enlarged, from the photo decoded whole), or always as one whole bitmap. Both give the same
// bytes.
enum class RenderPath { Strips, WholeBitmap };

// A picture as the scratch file holds it, made without writing anything (safe on worker threads).
struct EncodedPicture {
    QByteArray jpeg; // empty on failure
    QSize size;      // the picture's size
    QSize source;    // the photo's stored size; empty when the photo cannot be read
    bool inStrips = false;
};
EncodedPicture EncodeCaptionedPicture(const QString &photoPath, int maxWidth, int maxHeight, bool frame,
                                      const PhotoCaption &caption, RenderPath path = RenderPath::Strips);
EncodedPicture EncodePictureToWidth(const QString &photoPath, int targetWidth, bool frame,
                                    RenderPath path = RenderPath::Strips);
EncodedPicture EncodePictureToHeight(const QString &photoPath, int targetHeight, bool frame,
                                     RenderPath path = RenderPath::Strips);

// What making the picture of `pictureSize` from the photo holds at its peak, on the path it
// takes (Encode*Picture): in strips, libjpeg's decoder (a multi-scan photo's whole coefficient
// image) and a few bands; another photo enlarged, the photo decoded whole and a few bands; as a
// whole bitmap, the decoded photo and the picture. An estimate from the photo's header, meant to
// be at or a little above the real need.
qint64 PictureMemory(const QString &photoPath, const QSize &pictureSize, bool frame);

// The scratch file's JPEG of a whole picture (baseline, quality 90, three components).
QByteArray EncodeScratchJpeg(const QImage &picture);

} // namespace photos
