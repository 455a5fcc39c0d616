#include "workspace/import/SpreadsheetGrid.h"

#include "workspace/import/BiffWorkbook.h"
#include "workspace/import/CompoundFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace import {

namespace {

constexpr qint64 kMaxFileSize = qint64(256) << 20;

QString damaged() {
    return QString::fromUtf8("Plik jest uszkodzony.");
}

// No grid, and why (when the caller asks).
std::optional<SpreadsheetGrid> failWith(QString *error, const QString &why) {
    if (error)
        *error = why;
    return std::nullopt;
}

struct UsedRange {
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
    texts.reserve(columnCount);
    for (int c = 0; c < columnCount; ++c)
        texts << Cell(row, c);
    return texts;
}

std::optional<SpreadsheetGrid> LoadXls(const QString &path, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failWith(error, QString::fromUtf8("Nie można otworzyć pliku."));
    if (file.size() > kMaxFileSize)
        return failWith(error, QString::fromUtf8("Plik jest zbyt duży."));
    const QByteArray bytes = file.readAll();
    file.close();

    const QString notExcel = QString::fromUtf8("To nie jest skoroszyt programu Excel (.xls).");
    Workbook workbook;
    BiffResult read = BiffResult::NotBiff;
    if (IsOldExcelFile(bytes)) {
        // Excel 2.1-4.0: one sheet, named after its file as Excel names its tab.
        WorkbookSheet sheet;
        read = ReadOldExcelSheet(bytes, sheet);
        sheet.Name = QFileInfo(path).completeBaseName();
        workbook.Sheets.push_back(std::move(sheet));
        if (read == BiffResult::NotBiff)
            return failWith(error,
                            QString::fromUtf8("To jest skoroszyt programu Excel 4.0 z wieloma arkuszami, "
                                              "którego ten program nie wczytuje. Zapisz go w programie Excel "
                                              "jako „Skoroszyt programu Excel 97–2003” i wczytaj ponownie."));
    } else {
        QByteArray stream;
        switch (readWorkbookStream(bytes, stream)) {
        case CompoundResult::Ok:
            break;
        case CompoundResult::Broken:
            return failWith(error, damaged());
        case CompoundResult::NotCompound:
        case CompoundResult::NoSuchStream:
            return failWith(error, notExcel);
        }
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
        return failWith(error, QString::fromUtf8("Skoroszyt jest zbyt duży."));
    }
    // The sheet shown when the workbook was saved; a damaged tab index gives the first worksheet.
    const std::vector<WorkbookSheet> &sheets = workbook.Sheets;
    int chosen = -1;
    const int active = workbook.ActiveSheet;
    if (active >= 0 && active < int(sheets.size()) && sheets[size_t(active)].Worksheet &&
        !sheets[size_t(active)].Hidden)
        chosen = active;
    for (int i = 0; chosen < 0 && i < int(sheets.size()); ++i)
        if (sheets[size_t(i)].Worksheet)
            chosen = i;
    if (chosen < 0)
        return failWith(error, QString::fromUtf8("Skoroszyt nie zawiera arkusza."));
    SpreadsheetGrid grid = gridOf(sheets[size_t(chosen)]);
    for (int i = 0; i < int(sheets.size()); ++i)
        if (i != chosen && sheets[size_t(i)].Worksheet && !usedRangeOf(sheets[size_t(i)]).Empty())
            grid.otherSheetsWithData << sheets[size_t(i)].Name;
    return grid;
}

} // namespace import
