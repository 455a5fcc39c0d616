/*
 * Writes a minimal one-page PDF around an encoded image stream, so an encoder's output can be read
 * back by external tools. ImageDictionaryEntries turns the image description into dictionary keys,
 * and WriteImagePdf puts them on the image object and draws it over the whole page.
 */
#pragma once
// A one-page PDF that draws one encoded image at one point per pixel, for checking the encoders'
// output with pdfimages and mutool before the document writer places it.
#include "../security/MiniPdf.h"
#include "pdf/images/PdfImageTypes.h"

#include <QString>

namespace testpdf {

inline QByteArray ImageDictionaryEntries(const pdf::TPdfImageDescription &d) {
    QByteArray e = "/Type /XObject /Subtype /Image ";
    if (d.colorSpace == "Indexed")
        e += "/ColorSpace [/Indexed /DeviceRGB 255 <" + d.indexedLookup + ">] ";
    else if (!d.colorSpace.isEmpty())
        e += "/ColorSpace /" + d.colorSpace + ' ';
    e += "/Filter [/" + d.FilterName() + "] /Width " + QByteArray::number(d.width) + " /Height " +
         QByteArray::number(d.height) + " /BitsPerComponent " + QByteArray::number(d.bitsPerComponent) + ' ';
    // CCITT data needs /K, /Columns and /Rows in DecodeParms, and Columns and Rows come from the
    // image size.
    if (d.IsCcitt())
        e += "/DecodeParms [<< /K " + QByteArray::number(d.ccittK) + " /Columns " +
             QByteArray::number(d.width) + " /Rows " + QByteArray::number(d.height) + " >>] ";
    if (d.imageMask)
        e += "/ImageMask true ";
    if (d.invertedCmyk)
        e += "/Decode [1 0 1 0 1 0 1 0] ";
    return e + "/Name /Im0";
}

inline void WriteImagePdf(const QString &path, const pdf::TPdfImageDescription &d, const QByteArray &data) {
    MiniPdf pdf;
    // The fixed references 2, 3, 4 and 5 hold only while objects are added in this order.
    const int catalog = pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    const QByteArray w = QByteArray::number(d.width), h = QByteArray::number(d.height);
    pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + ' ' + h +
            "] /Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>");
    // Scaling the unit square by width and height draws one pixel per point.
    pdf.AddStream("", "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q");
    pdf.AddStream(ImageDictionaryEntries(d), data);
    pdf.Save(path, catalog);
}

} // namespace testpdf
