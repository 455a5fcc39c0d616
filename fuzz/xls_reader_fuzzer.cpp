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

#include <QtEndian>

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
        // A four-byte worksheet BOF of Excel 2.1's id, and of the later id with version 0.
        for (const uint16_t id : {uint16_t(0x0009), uint16_t(0x0809)}) {
            QByteArray sheetBytes = bytes;
            const uint16_t bof[4] = {qToLittleEndian(id), qToLittleEndian(uint16_t(4)),
                                     qToLittleEndian(uint16_t(0)), qToLittleEndian(uint16_t(0x0010))};
            std::memcpy(sheetBytes.data(), bof, sizeof bof);
            import::ReadOldExcelSheet(sheetBytes, sheet);
        }
        double value;
        std::memcpy(&value, data, sizeof value);
        import::NumberCellText(value, QString::fromUtf8(bytes.mid(8, 64)), (data[0] & 1) != 0);
    }
    return 0;
}
