// Feeds each input to the spreadsheet import's readers: as a compound file whose root "Workbook"
// and "Book" streams go to the BIFF reader (BIFF8 or BIFF5/BIFF7, as the stream says) or, when the
// stream is an Excel 2.1-4.0 one, to the old-sheet reader; as a bare stream, once as it is and once
// with its first record turned into a BIFF5 BOF so that the Excel 5-95 road sees every input too;
// as an Excel 2.1-4.0 worksheet file, as it is and with its first record turned into an Excel 2.1
// BOF and into a BOF of id 0x0809 and version 0 (the old-sheet road with later versions' records);
// and its first bytes as a number and a number format.
#include "workspace/import/BiffWorkbook.h"
#include "workspace/import/CompoundFile.h"
#include "workspace/import/NumberFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    import::Workbook workbook;
    import::WorkbookSheet sheet;
    for (const QString &name : {QStringLiteral("Workbook"), QStringLiteral("Book")}) {
        QByteArray stream;
        if (import::ReadCompoundStream(bytes, name, stream) != import::CompoundResult::Ok)
            continue;
        if (import::IsOldExcelFile(stream))
            import::ReadOldExcelSheet(stream, sheet);
        else
            import::ReadBiffWorkbook(stream, workbook);
    }
    import::ReadBiffWorkbook(bytes, workbook);
    import::ReadOldExcelSheet(bytes, sheet);
    if (bytes.size() >= 8) {
        QByteArray biff5 = bytes;
        biff5[0] = 0x09, biff5[1] = 0x08, biff5[4] = 0x00, biff5[5] = 0x05;
        import::ReadBiffWorkbook(biff5, workbook);
        QByteArray excel2 = bytes; // an Excel 2.1 worksheet's BOF, its size kept in range
        excel2[0] = 0x09, excel2[1] = 0x00, excel2[2] = 0x04, excel2[3] = 0x00, excel2[6] = 0x10, excel2[7] = 0x00;
        import::ReadOldExcelSheet(excel2, sheet);
        QByteArray version0 = excel2; // the later BOF id with version 0
        version0[1] = 0x08, version0[4] = 0x00, version0[5] = 0x00;
        import::ReadOldExcelSheet(version0, sheet);
        double value;
        std::memcpy(&value, data, sizeof value);
        import::NumberCellText(value, QString::fromUtf8(bytes.mid(8, 64)), (data[0] & 1) != 0);
    }
    return 0;
}
