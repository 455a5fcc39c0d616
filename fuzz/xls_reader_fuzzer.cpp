// Feeds each input to the spreadsheet import's readers: as a compound file whose "Workbook"
// stream goes to the BIFF8 reader, and as a bare BIFF8 stream.
#include "workspace/import/BiffWorkbook.h"
#include "workspace/import/CompoundFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QByteArray stream;
    import::Workbook workbook;
    if (import::ReadCompoundStream(bytes, QStringLiteral("Workbook"), stream) == import::CompoundResult::Ok)
        import::ReadBiff8Workbook(stream, workbook);
    import::ReadBiff8Workbook(bytes, workbook);
    return 0;
}
