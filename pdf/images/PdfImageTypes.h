#pragma once
// Image storages and what an encoded image's dictionary must say about its data.
#include "pdf/document/PdfDocTypes.h"

#include <QByteArray>
#include <cstdint>

namespace pdf {

// How AddTiffFromFile fits a TIFF page: the page takes the picture's size, or the picture is
// stretched over the page as it is.
enum TTIFFPaintType : std::uint8_t { tptResizePage, tptResizeImage };

// The storage of one image object.
enum class TPdfImageKind : std::uint8_t {
    Jpeg = 0,    // DCTDecode, the bytes of a JPEG file
    Flate = 1,   // FlateDecode, 8-bit indexed or 24-bit RGB rows
    Ccitt31 = 2, // CCITTFaxDecode, T.4 one-dimensional
    Ccitt32 = 3, // CCITTFaxDecode, T.4 two-dimensional
    Ccitt42 = 4, // CCITTFaxDecode, T.6
};

TPdfImageKind KindForCompression(TPdfImageCompressionType type);

// Everything the image dictionary needs besides the data itself.
struct TPdfImageDescription {
    TPdfImageKind kind = TPdfImageKind::Flate;
    int width = 0;
    int height = 0;
    QByteArray colorSpace;    // DeviceRGB, DeviceGray, DeviceCMYK, Indexed; empty for an image mask
    QByteArray indexedLookup; // the hex text of the /Indexed lookup string
    int bitsPerComponent = 8;
    bool invertedCmyk = false; // Adobe-inverted CMYK JPEG: /Decode [1 0 1 0 1 0 1 0]
    bool imageMask = false;
    int ccittK = 0; // /K of /DecodeParms

    bool IsCcitt() const { return kind >= TPdfImageKind::Ccitt31; }
    QByteArray FilterName() const;
};

} // namespace pdf
