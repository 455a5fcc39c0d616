/*
 * Loads an .xls file into a SpreadsheetGrid. LoadXls reads the whole file under a size cap.
 * readGrid takes the workbook stream out of the compound file, or takes the bytes as they stand
 * for an Excel 2.1-4.0 file, hands it to the BIFF readers and turns each outcome into a Polish
 * message. The chosen sheet goes through gridOf, which shifts the cells so that the first used row
 * and column become (0, 0). The other worksheets that hold text are listed for EmptySheetMessage.
 * Every failure returns nullopt, with the reason stored through failWith when the caller passes an
 * error pointer.
 */
#include "workspace/import/SpreadsheetGrid.h"

#include "workspace/import/BiffWorkbook.h"
#include "workspace/import/CompoundFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <new>

namespace import {

namespace {

// 256 shifted left by 20 is 256 MiB. It is checked against file.size() before anything is read.
constexpr qint64 kMaxFileSize = qint64(256) << 20;

QString damaged() {
    return QString::fromUtf8("Plik jest uszkodzony.");
}
QString tooLarge() {
    return QString::fromUtf8("Skoroszyt jest zbyt duży.");
}

// No grid, and why (when the caller asks).
std::optional<SpreadsheetGrid> failWith(QString *error, const QString &why) {
    if (error)
        *error = why;
    return std::nullopt;
}

struct UsedRange {
    // The bounds start inverted (first at INT_MAX, last at -1). The first Add therefore sets all
    // four, and Empty holds until then.
    int firstRow = std::numeric_limits<int>::max();
    int firstColumn = std::numeric_limits<int>::max();
    int lastRow = -1;
    int lastColumn = -1;

    bool Empty() const { return firstRow > lastRow; }
    void Add(int row, int column) {
        firstRow = std::min(firstRow, row);
        lastRow = std::max(lastRow, row);
        firstColumn = std::min(firstColumn, column);
        lastColumn = std::max(lastColumn, column);
    }
};

// The used range of a sheet's cells (those with text).
UsedRange usedRangeOf(const WorkbookSheet &sheet) {
    UsedRange used;
    for (const auto &[cell, text] : sheet.Cells)
        if (!text.isEmpty())
            used.Add(cell.first, cell.second);
    return used;
}

SpreadsheetGrid gridOf(const WorkbookSheet &sheet) {
    SpreadsheetGrid grid;
    grid.sheetName = sheet.Name;
    const UsedRange used = usedRangeOf(sheet);
    if (used.Empty())
        return grid;
    // Text in C3 and E7 (rows 2 to 6, columns 2 to 4, counted from zero) gives 5 rows and 3
    // columns, and C3 lands at (0, 0).
    grid.rowCount = used.lastRow - used.firstRow + 1;
    grid.columnCount = used.lastColumn - used.firstColumn + 1;
    for (const auto &[cell, text] : sheet.Cells)
        if (!text.isEmpty())
            grid.cells.emplace_hint(grid.cells.end(),
                                    std::pair{cell.first - used.firstRow, cell.second - used.firstColumn},
                                    text);
    return grid;
}

// The workbook stream: "Workbook" as Excel 97-2003 names it, "Book" as Excel 5-95 (and some other
// writers of either format) do.
CompoundResult readWorkbookStream(const QByteArray &file, QByteArray &stream) {
    const CompoundResult workbook = ReadCompoundStream(file, QStringLiteral("Workbook"), stream);
    // Only a missing stream falls back to "Book". Broken or NotCompound from the first attempt is
    // final.
    if (workbook != CompoundResult::NoSuchStream)
        return workbook;
    return ReadCompoundStream(file, QStringLiteral("Book"), stream);
}

} // namespace

QString SpreadsheetGrid::Cell(int row, int column) const {
    const auto it = cells.find({row, column});
    return it == cells.end() ? QString() : it->second;
}

QStringList SpreadsheetGrid::Row(int row) const {
    QStringList texts;
    // Gaps stay as empty strings, so index c in the list always means column c of the grid.
    texts.reserve(columnCount);
    for (int c = 0; c < columnCount; ++c)
        texts << Cell(row, c);
    return texts;
}

namespace {

// The grid of a workbook's file, or why there is none.
std::optional<SpreadsheetGrid> readGrid(const QString &path, const QByteArray &bytes, QString *error) {
    const QString notExcel = QString::fromUtf8("To nie jest skoroszyt programu Excel (.xls).");
    Workbook workbook;
    BiffResult read = BiffResult::NotBiff;
    // The stream starts as the whole file, so an old Excel file, which is no compound file, skips
    // the container step.
    QByteArray stream = bytes;
    if (!IsOldExcelFile(bytes)) {
        switch (readWorkbookStream(bytes, stream)) {
        case CompoundResult::Ok:
            break;
        case CompoundResult::Broken:
            return failWith(error, damaged());
        case CompoundResult::NotCompound:
        case CompoundResult::NoSuchStream:
            return failWith(error, notExcel);
        }
    }
    // Tested on the stream, which covers both a bare old file and a stream taken out of a compound
    // file.
    if (IsOldExcelFile(stream)) {
        // Excel 2.1-4.0: one sheet, named after its file as Excel names its tab.
        WorkbookSheet sheet;
        read = ReadOldExcelSheet(stream, sheet);
        sheet.Name = QFileInfo(path).completeBaseName();
        workbook.Sheets.push_back(std::move(sheet));
        workbook.ActiveSheet = 0;
        // Here NotBiff is reported as the multi-sheet Excel 4.0 case. Every other result falls
        // through to the shared switch below.
        if (read == BiffResult::NotBiff)
            return failWith(error,
                            QString::fromUtf8("To jest skoroszyt programu Excel 4.0 z wieloma arkuszami, "
                                              "którego ten program nie wczytuje. Zapisz go w programie Excel "
                                              "jako „Skoroszyt programu Excel 97–2003” i wczytaj ponownie."));
    } else {
        read = ReadBiffWorkbook(stream, workbook);
    }
    switch (read) {
    case BiffResult::Ok:
        break;
    case BiffResult::NotBiff:
        return failWith(error, notExcel);
    case BiffResult::Encrypted:
        return failWith(error, QString::fromUtf8("Skoroszyt jest chroniony hasłem."));
    case BiffResult::Broken:
        return failWith(error, damaged());
    case BiffResult::TooLarge:
        return failWith(error, tooLarge());
    }
    const std::vector<WorkbookSheet> &sheets = workbook.Sheets;
    const int chosen = workbook.ActiveSheet;
    // Catches an ActiveSheet that the reader left out of range, a workbook with no sheets
    // included.
    if (chosen < 0 || chosen >= int(sheets.size()))
        return failWith(error, QString::fromUtf8("Skoroszyt nie zawiera arkusza."));
    SpreadsheetGrid grid = gridOf(sheets[size_t(chosen)]);
    for (int i = 0; i < int(sheets.size()); ++i)
        if (i != chosen && sheets[size_t(i)].Worksheet && sheets[size_t(i)].HoldsText)
            grid.otherSheetsWithData << sheets[size_t(i)].Name;
    return grid;
}

} // namespace

std::optional<SpreadsheetGrid> LoadXls(const QString &path, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failWith(error, QString::fromUtf8("Nie można otworzyć pliku."));
    if (file.size() > kMaxFileSize)
        return failWith(error, QString::fromUtf8("Plik jest zbyt duży."));
    // readAll and the readers' allocations can throw bad_alloc. Catching it turns memory
    // exhaustion into the "too large" refusal instead of ending the program.
    try {
        const QByteArray bytes = file.readAll();
        file.close();
        return readGrid(path, bytes, error);
    } catch (const std::bad_alloc &) {
        // Memory ran out on the way: a refusal like any other.
        return failWith(error, tooLarge());
    }
}

} // namespace import
