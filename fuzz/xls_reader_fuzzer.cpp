// Feeds each input to the spreadsheet import's readers: as a compound file whose "Workbook" and
// "Book" streams go to the BIFF reader (BIFF8 or BIFF5/BIFF7, as the stream says), and as a bare
// stream, once as it is and once with its first record turned into a BIFF5 BOF so that the
// Excel 5-95 road sees every input too; and as an Excel 2.1-4.0 worksheet file.
#include "workspace/import/BiffWorkbook.h"
#include "workspace/import/CompoundFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    import::Workbook workbook;
    for (const QString &name : {QStringLiteral("Workbook"), QStringLiteral("Book")}) {
        QByteArray stream;
        if (import::ReadCompoundStream(bytes, name, stream) == import::CompoundResult::Ok)
            import::ReadBiffWorkbook(stream, workbook);
    }
    import::ReadBiffWorkbook(bytes, workbook);
    if (bytes.size() >= 6) {
        QByteArray biff5 = bytes;
        biff5[0] = 0x09, biff5[1] = 0x08, biff5[4] = 0x00, biff5[5] = 0x05;
        import::ReadBiffWorkbook(biff5, workbook);
    }
    import::WorkbookSheet sheet;
    import::ReadOldExcelSheet(bytes, sheet);
    return 0;
}
