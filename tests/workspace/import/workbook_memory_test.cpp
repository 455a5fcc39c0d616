// Memory that runs out while a workbook is read is a refusal, never an abort, and a damaged count
// of shared strings asks for no more than the table's own bytes can hold. The cases run in a child
// process whose address space is capped a little above what it uses already; not in an
// AddressSanitizer build, which reserves more address space than the cap allows.
#include "ChildProcess.h"
#include "TestSupport.h"
#include "workspace/import/SpreadsheetGrid.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define IMPORT_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IMPORT_TEST_ASAN 1
#endif
#endif

#ifndef IMPORT_TEST_ASAN
namespace {

void put16(QByteArray &d, uint16_t v) {
    d.append(char(v & 0xFF)).append(char(v >> 8));
}
void put32(QByteArray &d, uint32_t v) {
    put16(d, uint16_t(v & 0xFFFF));
    put16(d, uint16_t(v >> 16));
}
QByteArray record(uint16_t type, const QByteArray &data) {
    QByteArray r;
    put16(r, type);
    put16(r, uint16_t(data.size()));
    return r + data;
}

// A BIFF8 stream: one sheet whose A1 is the first shared string ("beach.jpg"), a shared-string
// table of that string and `emptyStrings` empty ones that says it holds `claimed` strings, and
// `padding` bytes after the sheet that nothing reads.
QByteArray workbookStream(uint32_t emptyStrings, uint32_t claimed, qsizetype padding) {
    QByteArray sst;
    put32(sst, claimed);
    put32(sst, claimed);
    put16(sst, 9);
    sst.append('\0').append("beach.jpg");
    QByteArray table = record(0x00FC, sst);
    QByteArray continued;
    for (uint32_t i = 0; i < emptyStrings; ++i) {
        continued.append("\0\0\0", 3); // no characters, 8-bit
        if (continued.size() >= 8220 || i + 1 == emptyStrings) {
            table += record(0x003C, continued);
            continued.clear();
        }
    }
    const QByteArray bof = QByteArray::fromHex("00060500BB0DCC07C180000006020000");
    QByteArray sheetEntry;
    put32(sheetEntry, 0);
    sheetEntry.append(QByteArray::fromHex("0000010041")); // visible worksheet "A"
    const QByteArray eof = record(0x000A, {});
    const QByteArray globals = record(0x0809, bof) + record(0x0085, sheetEntry) + table + eof;
    QByteArray cell;
    put16(cell, 0), put16(cell, 0), put16(cell, 15), put32(cell, 0);
    QByteArray sheetBof = bof;
    sheetBof[2] = 0x10;
    QByteArray stream = globals + record(0x0809, sheetBof) + record(0x00FD, cell) + eof;
    const uint32_t offset = qToLittleEndian(uint32_t(globals.size()));
    stream.replace(4 + bof.size() + 4, 4, QByteArray(reinterpret_cast<const char *>(&offset), 4));
    return stream + QByteArray(padding, '\0');
}

// The stream in a compound file of 4096-byte sectors: the stream's sectors, the directory, the FAT.
QByteArray compoundFile(const QByteArray &stream) {
    constexpr qsizetype kSector = 4096;
    constexpr uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD;
    const uint32_t streamSectors = uint32_t((stream.size() + kSector - 1) / kSector);
    uint32_t fatSectors = 1;
    while (streamSectors + 1 + fatSectors > fatSectors * (kSector / 4))
        ++fatSectors;
    QByteArray header = QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(16, '\0');
    put16(header, 0x3E), put16(header, 4), put16(header, 0xFFFE), put16(header, 12), put16(header, 6);
    header += QByteArray(6, '\0');
    put32(header, 1), put32(header, fatSectors), put32(header, streamSectors), put32(header, 0);
    put32(header, 4096), put32(header, kEnd), put32(header, 0), put32(header, kEnd), put32(header, 0);
    for (uint32_t i = 0; i < 109; ++i)
        put32(header, i < fatSectors ? streamSectors + 1 + i : kFree);
    header.resize(kSector, '\0');
    QByteArray body = stream;
    body.resize(qsizetype(streamSectors) * kSector, '\0');
    const auto entry = [](const QString &name, char type, uint32_t child, uint32_t start, uint32_t size) {
        QByteArray e(reinterpret_cast<const char *>(name.utf16()), name.size() * 2);
        e.resize(64, '\0');
        put16(e, uint16_t(name.size() * 2 + 2));
        e.append(type).append('\1');
        put32(e, kFree), put32(e, kFree), put32(e, child);
        e += QByteArray(36, '\0');
        put32(e, start), put32(e, size), put32(e, 0);
        return e;
    };
    QByteArray directory = entry("Root Entry", 5, 1, kEnd, 0) + entry("Workbook", 2, kFree, 0, stream.size());
    directory.resize(kSector, '\0');
    QByteArray fat;
    for (uint32_t i = 0; i < fatSectors * (kSector / 4); ++i)
        put32(fat, i + 1 < streamSectors                ? i + 1
                   : i < streamSectors + 1              ? kEnd
                   : i < streamSectors + 1 + fatSectors ? kFatSector
                                                        : kFree);
    return header + body + directory + fat;
}

// LoadXls in a child capped at 128 MB above its use: 0 when the result is as expected.
int loadCapped(const QString &path, const QString &expectedError) {
    const pid_t pid = fork();
    if (pid != 0)
        return pid < 0 ? -1 : int(pid);
    alarm(60);
    if (!testsupport::CapAddressSpaceAbove(128))
        _exit(10);
    try {
        QString error;
        const std::optional<import::SpreadsheetGrid> grid = import::LoadXls(path, &error);
        if (expectedError.isEmpty())
            _exit(grid && grid->Cell(0, 0) == "beach.jpg" ? 0 : 11);
        _exit(!grid && error == expectedError ? 0 : 12);
    } catch (...) {
        _exit(13);
    }
}

TEST(WorkbookMemory, RunningOutIsARefusalAndALyingCountCostsNothing) {
    const struct {
        const char *what;
        uint32_t emptyStrings;
        uint32_t claimed;
        qsizetype padding;
        const char *error; // "" when the workbook reads
    } cases[] = {
        // 8 million real strings need more memory than the cap leaves.
        {"many strings", 8'000'000, 8'000'001, 0, "Skoroszyt jest zbyt duży."},
        // A count of 4 billion strings in a 24 MB stream whose table holds one.
        {"lying count", 0, 0xFFFFFFF0u, 24 << 20, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = testsupport::TestDir() + "memory.xls";
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(compoundFile(workbookStream(c.emptyStrings, c.claimed, c.padding)));
        out.close();
        const int pid = loadCapped(path, QString::fromUtf8(c.error));
        ASSERT_GT(pid, 0);
        const std::optional<int> status = testsupport::WaitForChild(pid, std::chrono::seconds(60));
        ASSERT_TRUE(status) << "the child did not end in time";
        ASSERT_TRUE(WIFEXITED(*status))
            << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
        EXPECT_EQ(WEXITSTATUS(*status), 0);
    }
}

} // namespace
#endif
