// libFuzzer entry: one input through the PDF reader, the simple-text test, page copying, page
// deletion, drawing on a loaded page and writing. Refusals (platform::Exception) are expected;
// anything else is a finding.
#include "pdf/document/PdfDoc.h"
#include "pdf/page/PdfPage.h"
#include "platform/Exception.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// Decoded streams stay small, so that a run tries many inputs rather than a few large ones.
constexpr qint64 kDecodeLimit = qint64(16) * 1024 * 1024;

void writeTo(pdf::TPdfDocument &doc, QBuffer &out) {
    out.open(QIODevice::WriteOnly);
    doc.SetOutputStream(&out);
    doc.SetAutoLaunch(false);
    doc.BeginDoc();
}

void exercise(const QByteArray &input) {
    QByteArray bytes = input;
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    pdf::TPdfDocument doc;
    doc.DecodedSizeLimit = kDecodeLimit;
    const int pages = doc.LoadFromStream(in);
    try {
        doc.GetIsHaveSimpleText();
    } catch (const platform::Exception &) {
        // undecodable content: the rest still runs
    }
    if (pages > 0) {
        pdf::TPdfDocument other;
        QBuffer otherOut;
        writeTo(other, otherOut);
        other.CopyPageFromDocument(doc, pages - 1, 0);
        other.CopyPageFromDocument(doc, 0, 2);
        other.DeletePage(1);
        other.EndDoc();
    }
    QBuffer out;
    writeTo(doc, out);
    if (doc.PagesCount() > 1)
        doc.DeletePage(doc.PagesCount() / 2);
    // Drawing on the current page decodes its stored content.
    if (doc.CurrentPage()) {
        doc.CurrentPage()->Rectangle(10, 10, 20, 20);
        doc.CurrentPage()->Stroke();
    }
    doc.EndDoc();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    // Temporary files (spooled stream data) and settings stay in a private folder.
    static QTemporaryDir home;
    const QByteArray h = home.path().toUtf8();
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        qputenv(name, h);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    try {
        exercise(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    } catch (const platform::Exception &) {
        // a refused file or operation
    }
    return 0;
}
