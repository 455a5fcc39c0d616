#include "workspace/import/SpreadsheetGrid.h"

#include "workspace/import/BiffWorkbook.h"
#include "workspace/import/CompoundFile.h"
#include "workspace/import/NumberFormat.h"

#include <QFile>
#include <algorithm>
#include <freexl.h>
#include <limits>

namespace import {

namespace {

// Excel's own limits for this file format; a header claiming more is broken.
constexpr unsigned kMaxRows = 65536;
constexpr unsigned kMaxColumns = 256;
// A grid larger than this is refused rather than filled with millions of empty cells.
constexpr qint64 kMaxCells = qint64(1) << 22;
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

QString cellText(const FreeXL_CellValue &cell) {
    switch (cell.type) {
    case FREEXL_CELL_INT:
        return QString::number(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return NumberCellText(cell.value.double_value, QStringLiteral("General"), false);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return cell.value.text_value ? QString::fromUtf8(cell.value.text_value) : QString();
    default:
        return {};
    }
}

// FreeXL gives only the count of rows and columns from A1; where the table starts is found from
// the cells that hold a value.
struct UsedRange {
    unsigned int firstRow = std::numeric_limits<unsigned int>::max();
    unsigned int firstColumn = std::numeric_limits<unsigned int>::max();
    unsigned int lastRow = 0;
    unsigned int lastColumn = 0;

    bool Empty() const { return firstRow > lastRow; }
    void Add(unsigned int row, unsigned int column) {
        firstRow = std::min(firstRow, row);
        lastRow = std::max(lastRow, row);
        firstColumn = std::min(firstColumn, column);
        lastColumn = std::max(lastColumn, column);
    }
};

std::optional<UsedRange> findUsedRange(const void *xls, unsigned int rowCount, unsigned short columnCount) {
    UsedRange used;
    for (unsigned int r = 0; r < rowCount; ++r) {
        for (unsigned short c = 0; c < columnCount; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(xls, r, c, &cell) != FREEXL_OK)
                return std::nullopt;
            if (cell.type != FREEXL_CELL_NULL)
                used.Add(r, c);
        }
    }
    return used;
}

struct Handle {
    const void *xls = nullptr;
    ~Handle() {
        if (xls)
            freexl_close(xls);
    }
};

// The older Excel formats (2 to 95), first sheet.
std::optional<SpreadsheetGrid> loadThroughFreeXl(const QString &path, QString *error) {
    Handle handle;
    const QByteArray name = QFile::encodeName(path);
    if (freexl_open(name.constData(), &handle.xls) != FREEXL_OK || !handle.xls)
        return failWith(error, QString::fromUtf8("To nie jest skoroszyt programu Excel (.xls)."));
    unsigned int sheets = 0;
    if (freexl_get_info(handle.xls, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        return failWith(error, QString::fromUtf8("Skoroszyt nie zawiera arkusza."));
    if (freexl_select_active_worksheet(handle.xls, 0) != FREEXL_OK)
        return failWith(error, damaged());
    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    if (freexl_worksheet_dimensions(handle.xls, &rowCount, &columnCount) != FREEXL_OK)
        return failWith(error, damaged());
    if (rowCount > kMaxRows || columnCount > kMaxColumns)
        return failWith(error, damaged());

    const std::optional<UsedRange> used = findUsedRange(handle.xls, rowCount, columnCount);
    if (!used)
        return failWith(error, damaged());
    SpreadsheetGrid grid;
    const char *sheetName = nullptr;
    if (freexl_get_worksheet_name(handle.xls, 0, &sheetName) == FREEXL_OK && sheetName)
        grid.sheetName = QString::fromUtf8(sheetName);
    if (used->Empty())
        return grid;
    grid.columnCount = static_cast<int>(used->lastColumn - used->firstColumn + 1);
    grid.rows.reserve(used->lastRow - used->firstRow + 1);
    for (unsigned int r = used->firstRow; r <= used->lastRow; ++r) {
        QStringList row;
        row.reserve(grid.columnCount);
        for (unsigned int c = used->firstColumn; c <= used->lastColumn; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(handle.xls, r, static_cast<unsigned short>(c), &cell) != FREEXL_OK)
                return failWith(error, damaged());
            row << cellText(cell);
        }
        grid.rows.push_back(std::move(row));
    }
    return grid;
}

// The used range of a sheet's cells (those with text).
UsedRange usedRangeOf(const WorkbookSheet &sheet) {
    UsedRange used;
    for (const auto &[cell, text] : sheet.Cells)
        if (!text.isEmpty())
            used.Add(static_cast<unsigned>(cell.first), static_cast<unsigned>(cell.second));
    return used;
}

std::optional<SpreadsheetGrid> gridOf(const WorkbookSheet &sheet, QString *error) {
    SpreadsheetGrid grid;
    grid.sheetName = sheet.Name;
    const UsedRange used = usedRangeOf(sheet);
    if (used.Empty())
        return grid;
    const qint64 rowCount = qint64(used.lastRow) - used.firstRow + 1;
    grid.columnCount = static_cast<int>(used.lastColumn - used.firstColumn + 1);
    if (rowCount * grid.columnCount > kMaxCells)
        return failWith(error, QString::fromUtf8("Arkusz jest zbyt duży."));
    grid.rows.assign(static_cast<size_t>(rowCount), QStringList(grid.columnCount, QString()));
    for (const auto &[cell, text] : sheet.Cells)
        if (!text.isEmpty())
            grid.rows[cell.first - used.firstRow][static_cast<int>(cell.second - used.firstColumn)] = text;
    return grid;
}

} // namespace

QString SpreadsheetGrid::Cell(int row, int column) const {
    if (row < 0 || row >= RowCount() || column < 0 || column >= columnCount)
        return {};
    return rows[static_cast<size_t>(row)].value(column);
}

std::optional<SpreadsheetGrid> LoadXls(const QString &path, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failWith(error, QString::fromUtf8("Nie można otworzyć pliku."));
    if (file.size() > kMaxFileSize)
        return failWith(error, QString::fromUtf8("Plik jest zbyt duży."));
    const QByteArray bytes = file.readAll();
    file.close();

    QByteArray stream;
    switch (ReadCompoundStream(bytes, QStringLiteral("Workbook"), stream)) {
    case CompoundResult::Ok:
        break;
    case CompoundResult::Broken:
        return failWith(error, damaged());
    case CompoundResult::NotCompound:
    case CompoundResult::NoSuchStream:
        return loadThroughFreeXl(path, error);
    }
    Workbook workbook;
    switch (ReadBiff8Workbook(stream, workbook)) {
    case BiffResult::Ok:
        break;
    case BiffResult::NotBiff8:
        return loadThroughFreeXl(path, error);
    case BiffResult::Encrypted:
        return failWith(error, QString::fromUtf8("Skoroszyt jest chroniony hasłem."));
    case BiffResult::Broken:
        return failWith(error, damaged());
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
    std::optional<SpreadsheetGrid> grid = gridOf(sheets[size_t(chosen)], error);
    if (!grid)
        return grid;
    for (int i = 0; i < int(sheets.size()); ++i)
        if (i != chosen && sheets[size_t(i)].Worksheet && !usedRangeOf(sheets[size_t(i)]).Empty())
            grid->otherSheetsWithData << sheets[size_t(i)].Name;
    return grid;
}

} // namespace import
