// Images in a document: names and indexes, the image dictionary, the loading rules by extension,
// masks, placement on the page, the TIFF import and the spooling of image data.
#include "DocImages.h"
#include "TestSupport.h"
#include "pdf/document/PdfDoc.h"
#include "pdf/images/PdfImage.h"
#include "pdf/images/WrittenJpeg.h"
#include "pdf/objects/PdfStreamSource.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/Ui.h"

#include <QFile>
#include <cstdio>
#include <gtest/gtest.h>
#include <tiffio.h>

using namespace pdf;

namespace {

// Returns an empty array when the file cannot be opened, so a missing output file makes the
// comparisons that use it fail instead of throwing.
QByteArray ReadFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The text of indirect object n up to its "stream" keyword or "endobj".
QByteArray ObjectHead(const QByteArray &pdf, int n) {
    // The search needs a newline before the object number, so "16 0 obj" never matches n = 6; for
    // n = 6 it finds "\n6 0 obj\n", and the returned text starts at "6 0 obj" because the leading
    // newline is skipped.
    const qsizetype at = pdf.indexOf("\n" + QByteArray::number(n) + " 0 obj\n");
    if (at < 0)
        return {};
    // The head ends at "endobj", or at "\nstream\n" when that comes first, so the binary stream
    // data is never part of the returned text.
    qsizetype end = pdf.indexOf("endobj", at);
    const qsizetype stream = pdf.indexOf("\nstream\n", at);
    if (stream >= 0 && stream < end)
        end = stream;
    return pdf.mid(at + 1, end - at - 1);
}

// Returns the message of a thrown platform::Exception; other exception types pass through. When
// nothing is thrown it returns "<no exception>", so an EXPECT_EQ against an expected message fails
// and shows that marker.
QString Error(const std::function<void()> &f) {
    try {
        f();
    } catch (const platform::Exception &e) {
        return e.Message();
    }
    return "<no exception>";
}

// Colour index 0 is black and 1 is white; fill(1) makes every pixel white and setPixel(0, 0, 0)
// then turns only the top-left pixel black.
QImage MonoPicture(int width, int height) {
    QImage img(width, height, QImage::Format_Mono);
    img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    img.fill(1);
    img.setPixel(0, 0, 0);
    return img;
}

// The pinned clock keeps the time the document reads fixed. The scripted UI is held for the whole
// case, and every case writes into the same test directory.
struct DocumentImages : ::testing::Test {
    platform::PinnedClock clock{QDateTime(QDate(2026, 5, 4), QTime(10, 0))};
    platform::ScopedScriptedUi ui;
    QString dir = testsupport::TestDir();
    TPdfDocument doc;

    // Must run before any image is shown, because ShowImage draws on doc.CurrentPage(), which
    // exists only after BeginDoc. The page gets the requested size in points, 400 by 400 unless
    // given, and auto launch is turned off so that ending the document opens nothing.
    TPdfPage *Begin(float width = 400, float height = 400) {
        doc.FileName = dir + "doc.pdf";
        doc.SetAutoLaunch(false);
        doc.BeginDoc();
        TPdfPage *page = doc.CurrentPage();
        page->SetPageSize(psUserDefined);
        page->SetOrientation(vpoPortrait);
        page->SetPageWidth(width);
        page->SetPageHeight(height);
        return page;
    }
    // Ends the document, asserts that qpdf finds the written file clean, and returns the file's
    // bytes for ObjectHead and byte comparisons.
    QByteArray End() {
        doc.EndDoc();
        EXPECT_TRUE(testsupport::QpdfClean(doc.FileName));
        return ReadFile(doc.FileName);
    }
    // Returns the final n content lines of the current page, so a check sees only the operators
    // written by the latest ShowImage call.
    QList<QByteArray> LastLines(int n) {
        return doc.CurrentPage()->ContentLines().mid(doc.CurrentPage()->ContentLines().size() - n);
    }
};

TEST_F(DocumentImages, AlbumJpegIsPassedThroughUnderItsNameWithItsDictionary) {
    const QString jpg = testsupport::MakeTestJpeg(dir + "photo.jpg", 40, 30);
    TPdfPage *page = Begin();
    // Adding the same file twice gives two entries, indexes 0 and 1 with names Im0 and Im1; the
    // table does not merge repeats of one file.
    EXPECT_EQ(doc.AddImageFromFile(jpg, icJpeg, false, -1), 0);
    EXPECT_EQ(doc.AddImageFromFile(jpg, icJpeg, false, -1), 1);
    ASSERT_EQ(doc.ImageTable.size(), 2u);
    EXPECT_EQ(doc.ImageTable[0].Name, "Im0");
    EXPECT_EQ(doc.ImageTable[1].Name, "Im1");
    EXPECT_EQ(doc.ImageTable[1].Width, 40);
    EXPECT_EQ(doc.ImageTable[1].Height, 30);
    page->ShowImage(0, 0, 0, 200, 150, 0);
    page->ShowImage(1, 200, 150, 200, 150, 0);
    const QByteArray pdf = End();

    // 1 Catalog, 2 Info, 3 Pages, 4 page, 5 contents, 6 and 7 the images
    const QByteArray head = ObjectHead(pdf, 6);
    // Checks the image dictionary key by key in the order the document writes them; the JPEG keeps
    // its own 40 by 30 size and goes through DCTDecode.
    EXPECT_TRUE(head.startsWith(
        "6 0 obj\n<< /Type /XObject /Subtype /Image /ColorSpace /DeviceRGB /Filter [ /DCTDecode ] "
        "/Width 40 /Height 30 /BitsPerComponent 8 /Name /Im0 /Length "))
        << head.toStdString();
    const QStringList listed = testimages::ListedImage(doc.FileName);
    ASSERT_GE(listed.size(), 9);
    // Column 8 of the listed row must read "jpeg".
    EXPECT_EQ(listed[8], "jpeg");
    const QString prefix = dir + "out";
    // "pdfimages -j" writes DCT streams out as .jpg files, so byte-equal files from cmp show that
    // both images hold the source file unchanged.
    ASSERT_EQ(testsupport::RunTool("pdfimages", {"-j", doc.FileName, prefix}).exitCode, 0);
    EXPECT_EQ(testsupport::RunTool("cmp", {prefix + "-000.jpg", jpg}).exitCode, 0);
    EXPECT_EQ(testsupport::RunTool("cmp", {prefix + "-001.jpg", jpg}).exitCode, 0);
}

// The file is large enough that its data is spooled rather than held in memory.
TEST_F(DocumentImages, ScratchFileReusedForEveryPhotoKeepsEachPhotosBytes) {
    // the album renders every photo into the same scratch file before adding it
    const QString scratch = dir + "tempfile.jpg";
    QList<QByteArray> sources;
    TPdfPage *page = Begin();
    for (int i = 0; i < 3; ++i) {
        testsupport::MakeTestJpeg(scratch, 900 + i * 10, 700, 100); // large enough to be spooled
        sources << ReadFile(scratch);
        page->ShowImage(doc.AddImageFromFile(scratch, icJpeg, false, -1), 0, 0, 100, 100, 0);
    }
    // The first image reads its data from a range of a file. The scratch file is rewritten twice
    // and then removed before End, so the byte comparisons below hold only if each photo's bytes
    // were copied out when it was added.
    EXPECT_NE(dynamic_cast<const TPdfFileRangeSource *>(&doc.ImageTable[0].Image->Source()), nullptr);
    QFile::remove(scratch);
    End();
    const QString prefix = dir + "out";
    ASSERT_EQ(testsupport::RunTool("pdfimages", {"-j", doc.FileName, prefix}).exitCode, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ReadFile(prefix + QString("-00%1.jpg").arg(i)), sources[i]) << i;
}

TEST_F(DocumentImages, JustWrittenJpegIsTakenFromMemoryOnceWhileTheFileIsUnchanged) {
    const QString scratch = dir + "tempfile.jpg";
    const QByteArray first = ReadFile(testsupport::MakeTestJpeg(scratch, 900, 700, 100));
    // Bytes of the file's size that differ from it show where the document took them from.
    QByteArray marked = first;
    // Flipping bits of the third byte from the end with 0x55 keeps the size equal to the file's,
    // so only the place the bytes came from tells the outputs apart.
    marked[marked.size() - 3] = char(marked[marked.size() - 3] ^ 0x55);
    RememberWrittenJpeg(scratch, marked);
    TPdfPage *page = Begin();
    // This first add takes the remembered bytes (marked), which appear as output image 000.
    page->ShowImage(doc.AddImageFromFile(scratch, icJpeg, false, -1), 0, 0, 100, 100, 0);
    // A second add under the same name reads the file (first, output 001), because the remembered
    // bytes are handed over only once.
    page->ShowImage(doc.AddImageFromFile(scratch, icJpeg, false, -1), 0, 0, 100, 100, 0); // once only

    // Read from the file: one changed on disk since (its size, or another file moved in under
    // its name), another name, bytes of another size than the file's.
    RememberWrittenJpeg(scratch, marked);
    // Rewriting scratch at width 910 changes its size, so the bytes remembered just before are no
    // longer handed out.
    const QByteArray larger = ReadFile(testsupport::MakeTestJpeg(scratch, 910, 700, 100));
    EXPECT_TRUE(TakeWrittenJpeg(scratch).isNull());
    RememberWrittenJpeg(scratch, larger);
    ASSERT_EQ(ReadFile(testsupport::MakeTestJpeg(dir + "other.jpg", 910, 700, 100)), larger);
    // QFile::rename does not replace an existing target, so std::rename is used next to move a
    // file with identical bytes over scratch. Even with size and content equal, the remembered
    // bytes are then refused.
    ASSERT_TRUE(QFile::rename(dir + "other.jpg", dir + "moved.jpg"));
    ASSERT_EQ(
        std::rename(QFile::encodeName(dir + "moved.jpg").constData(), QFile::encodeName(scratch).constData()),
        0);
    EXPECT_TRUE(TakeWrittenJpeg(scratch).isNull());
    RememberWrittenJpeg(scratch, larger);
    // Bytes remembered under scratch are not handed out when a different name asks for them.
    EXPECT_TRUE(TakeWrittenJpeg(dir + "moved.jpg").isNull());
    RememberWrittenJpeg(scratch, first);
    // The file on disk now holds the 910-wide picture, so bytes of the 900-wide one, with another
    // size, are refused, and the add below reads larger from the file (output 002).
    EXPECT_TRUE(TakeWrittenJpeg(scratch).isNull());
    page->ShowImage(doc.AddImageFromFile(scratch, icJpeg, false, -1), 0, 0, 100, 100, 0);
    End();
    const QString prefix = dir + "out";
    ASSERT_EQ(testsupport::RunTool("pdfimages", {"-j", doc.FileName, prefix}).exitCode, 0);
    EXPECT_EQ(ReadFile(prefix + "-000.jpg"), marked);
    EXPECT_EQ(ReadFile(prefix + "-001.jpg"), first);
    EXPECT_EQ(ReadFile(prefix + "-002.jpg"), larger);
}

TEST_F(DocumentImages, ShowImageWritesThePlacementOperators) {
    TPdfPage *page = Begin(400, 400);
    const int index = doc.AddImage(testsupport::MakeTestImage(8, 8), icFlate);
    page->ShowImage(index, 10, 20, 100, 50, 0);
    // Page height 400 minus y 20 minus height 50 gives 330, so the first cm moves the origin to
    // the image's bottom-left corner and the second scales the unit square to 100 by 50.
    EXPECT_EQ(LastLines(5),
              (QList<QByteArray>{"q", "1 0 0 1 10 330 cm", "100 0 0 50 0 0 cm", "/Im0 Do", "Q"}));
    page->ShowImage(index, 10, 20, 100, 50, 90);
    // For 90 degrees the rotation matrix, cos 0 and sin 1, sits between the translation and the
    // scaling, so the image turns about its placed corner.
    EXPECT_EQ(LastLines(6), (QList<QByteArray>{"q", "1 0 0 1 10 330 cm", "0 1 -1 0 0 0 cm",
                                               "100 0 0 50 0 0 cm", "/Im0 Do", "Q"}));
    // An angle of 0.0005 writes no rotation line, the same output as 0 degrees.
    page->ShowImage(index, 10, 20, 100, 50, 0.0005L);
    EXPECT_EQ(LastLines(5),
              (QList<QByteArray>{"q", "1 0 0 1 10 330 cm", "100 0 0 50 0 0 cm", "/Im0 Do", "Q"}));
    // shown three times, one resource entry
    ASSERT_NE(page->XObjectResources(), nullptr);
    // One image shown three times adds one entry to the page's XObject resources.
    EXPECT_EQ(page->XObjectResources()->ItemCount(), 1);
    // The table holds only index 0, so index 5 is refused with this message.
    EXPECT_EQ(Error([&] { page->ShowImage(5, 0, 0, 1, 1, 0); }), "Invalid image index.");
    End();
}

TEST_F(DocumentImages, KeepImageAspectRatioFitsTheBox) {
    TPdfPage *page = Begin(400, 400);
    doc.KeepImageAspectRatio = true;
    const int index = doc.AddImage(testsupport::MakeTestImage(100, 100), icFlate);
    page->ShowImage(index, 0, 0, 50, 80, 0);
    // A 100 by 100 image in a 50 by 80 box is drawn 50 by 50.
    EXPECT_EQ(LastLines(3)[0], "50 0 0 50 0 0 cm");
    page->ShowImage(index, 0, 0, 200, 300, 0);
    // In a 200 by 300 box it is drawn 300 by 300, and the origin goes to 400 minus 0 minus 300,
    // which is 100.
    EXPECT_EQ(LastLines(4)[0], "1 0 0 1 0 100 cm"); // the top-left corner stays
    EXPECT_EQ(LastLines(3)[0], "300 0 0 300 0 0 cm");
    End();
}

TEST_F(DocumentImages, FilesLoadByCompressionAndExtension) {
    Begin();
    const QString bmpUpper = dir + "picture.BMP";
    const QString bmp = dir + "picture.bmp";
    const QString jpg = testsupport::MakeTestJpeg(dir + "picture.jpg", 12, 9);
    ASSERT_TRUE(testsupport::MakeTestImage(12, 9).save(bmpUpper, "BMP"));
    ASSERT_TRUE(testsupport::MakeTestImage(12, 9).save(bmp, "BMP"));

    // icJpeg with any extension but ".bmp" reads the file as JPEG
    EXPECT_TRUE(Error([&] { doc.AddImageFromFile(bmpUpper, icJpeg); }).startsWith("Not a JPEG file"));
    EXPECT_TRUE(doc.ImageTable.empty());
    // The lower-case ".bmp" file with icJpeg is decoded as a bitmap and stored with JPEG encoding.
    const int fromBmp = doc.AddImageFromFile(bmp, icJpeg);  // a bitmap JPEG-encoded
    // A JPEG file with icFlate is decoded and its pixels are stored deflated as DeviceRGB.
    const int fromJpg = doc.AddImageFromFile(jpg, icFlate); // decoded pixels deflated
    const auto *bmpImage = doc.ImageTable[std::size_t(fromBmp)].Image;
    const auto *jpgImage = doc.ImageTable[std::size_t(fromJpg)].Image;
    EXPECT_EQ(bmpImage->Description().kind, TPdfImageKind::Jpeg);
    EXPECT_EQ(jpgImage->Description().kind, TPdfImageKind::Flate);
    EXPECT_EQ(jpgImage->Description().colorSpace, "DeviceRGB");
    doc.CurrentPage()->ShowImage(fromBmp, 0, 0, 12, 9, 0);
    doc.CurrentPage()->ShowImage(fromJpg, 20, 0, 12, 9, 0);
    End();
    // Row 0 is listed with encoding "jpeg" and row 1 with "image", the listing's word for a
    // deflated image.
    EXPECT_EQ(testimages::ListedImage(doc.FileName, 0).value(8), "jpeg");
    EXPECT_EQ(testimages::ListedImage(doc.FileName, 1).value(8), "image");
}

TEST_F(DocumentImages, BitmapStoragesAndTheirFailures) {
    Begin();
    const int objectsBefore = doc.ObjectCount();
    // CCITT storage accepts only black-and-white images.
    EXPECT_EQ(Error([&] { doc.AddImage(testsupport::MakeTestImage(4, 4), icCCITT42); }),
              "Image format must be B/W.");
    // The refused image allocates no PDF object and no table entry.
    EXPECT_EQ(doc.ObjectCount(), objectsBefore);
    EXPECT_TRUE(doc.ImageTable.empty());
    // A null QImage is refused before any encoding.
    EXPECT_EQ(Error([&] { doc.AddImage(QImage(), icFlate); }), "Unsupported image format.");

    const int indexed = doc.AddImage(MonoPicture(9, 3), icFlate);
    // Asked for Flate but flagged as a mask, the image is written with CCITTFaxDecode (K -1), 1
    // bit per component, /ImageMask true and no /ColorSpace.
    const int mask = doc.AddImage(MonoPicture(9, 3), icFlate, true);
    const auto &indexedDesc = doc.ImageTable[std::size_t(indexed)].Image->Description();
    EXPECT_EQ(indexedDesc.colorSpace, "Indexed");
    // 256 lookup entries of seven characters each, six hex digits and a space, give 1792
    // characters.
    EXPECT_EQ(indexedDesc.indexedLookup.size(), 1792);
    for (int i : {indexed, mask})
        doc.CurrentPage()->ShowImage(i, 0, float(i * 10), 9, 3, 0);
    const QByteArray pdf = End();
    // Images occupy object numbers from 6 on, in the order they were added, after the five objects
    // listed in the first case.
    const QByteArray maskHead = ObjectHead(pdf, 6 + mask);
    EXPECT_TRUE(maskHead.contains(
        "/Subtype /Image /Filter [ /CCITTFaxDecode ] /Width 9 /Height 3 /BitsPerComponent 1 "
        "/DecodeParms [ << /K -1 /Columns 9 /Rows 3 >>  ] /ImageMask true /Name /Im1 "))
        << maskHead.toStdString();
    EXPECT_FALSE(maskHead.contains("/ColorSpace"));
    // The lookup begins with the colour table's entries, black then white.
    EXPECT_TRUE(
        ObjectHead(pdf, 6 + indexed).contains("/ColorSpace [ /Indexed /DeviceRGB 255 <000000 FFFFFF "));
}

TEST_F(DocumentImages, MaskNumbersNameOnlyImageMasks) {
    Begin();
    // Mask number 1 names no image in an empty table, so it is refused and nothing is added.
    EXPECT_EQ(Error([&] { doc.AddImage(MonoPicture(4, 4), icFlate, false, 1); }), "Incorrect mask index.");
    EXPECT_TRUE(doc.ImageTable.empty());
    // a number no image bears: no /Mask
    const int plain = doc.AddImage(testsupport::MakeTestImage(4, 4), icFlate, false, 0);
    // FindValue returns -1 for a missing key, so no /Mask entry was written.
    EXPECT_EQ(doc.ImageTable[std::size_t(plain)].Image->Dictionary()->FindValue("Mask"), -1);
    // Im0 is no image mask, so it cannot be named as one
    EXPECT_EQ(Error([&] { doc.AddImage(testsupport::MakeTestImage(4, 4), icFlate, false, 0); }),
              "Incorrect mask index.");
    const int mask = doc.AddImage(MonoPicture(4, 4), icCCITT42, true); // Im1
    // Mask number 1 names Im1, the CCITT mask just added.
    const int masked = doc.AddImage(testsupport::MakeTestImage(4, 4), icFlate, false, 1);
    const TPdfDictionaryObject *dict = doc.ImageTable[std::size_t(masked)].Image->Dictionary();
    ASSERT_GE(dict->FindValue("Mask"), 0);
    // The /Mask value is a link whose Target is the mask image's object ID.
    const auto *link = static_cast<const TPdfLink *>(dict->ValueByKey("Mask"));
    EXPECT_EQ(link->Target, doc.ImageTable[std::size_t(mask)].Image->ID);
    doc.CurrentPage()->ShowImage(masked, 0, 0, 4, 4, 0);
    End();
}

TEST_F(DocumentImages, TiffImportDrawsEveryDirectoryOnItsOwnPageInItsColours) {
    QImage red(30, 20, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    QImage blue(16, 24, QImage::Format_RGB32);
    blue.fill(qRgb(0, 0, 255));
    const QString tif = dir + "two.tif";
    testimages::WriteRgbTiff(tif, {red, blue});
    Begin();
    // With tptResizePage each TIFF directory goes on its own page, sized to the image in points.
    // Begin already opened one page, and the two-directory file leaves two pages, so the first
    // directory is drawn on that open page, now resized from 400 by 400.
    doc.AddTiffFromFile(tif, icFlate, tptResizePage);
    EXPECT_EQ(doc.PagesCount(), 2);
    // A path that cannot be opened raises this message.
    EXPECT_EQ(Error([&] { doc.AddTiffFromFile(dir + "missing.tif", icFlate, tptResizePage); }),
              "Invalid tiff file name");
    End();
    const QString info =
        QString::fromUtf8(testsupport::RunTool("pdfinfo", {"-f", "1", "-l", "2", doc.FileName}).out);
    EXPECT_TRUE(info.contains("Page    1 size:  30 x 20 pts")) << info.toStdString();
    EXPECT_TRUE(info.contains("Page    2 size:  16 x 24 pts")) << info.toStdString();
    // Pixel (15, 10), the centre of the 30 by 20 first page rendered in RGB, must be the red of
    // the first directory.
    const QColor first = testimages::RenderWithMutool(doc.FileName, "rgb").pixelColor(15, 10);
    EXPECT_EQ(first, QColor(255, 0, 0));
}

} // namespace
