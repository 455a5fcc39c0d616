#include "workspace/import/SpreadsheetGrid.h"

#include <QFile>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <freexl.h>
#include <limits>

namespace import {

namespace {

// Excel's own limits for this file format; a header claiming more is broken.
constexpr unsigned kMaxRows = 65536;
constexpr unsigned kMaxColumns = 256;

QString numberText(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

QString cellText(const FreeXL_CellValue &cell) {
    switch (cell.type) {
    case FREEXL_CELL_INT:
        return QString::number(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return numberText(cell.value.double_value);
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

} // namespace

QString SpreadsheetGrid::Cell(int row, int column) const {
    if (row < 0 || row >= RowCount() || column < 0 || column >= columnCount)
        return {};
    return rows[static_cast<size_t>(row)].value(column);
}

std::optional<SpreadsheetGrid> LoadXls(const QString &path, QString *error) {
    auto fail = [error](const QString &why) -> std::optional<SpreadsheetGrid> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    Handle handle;
    const QByteArray name = QFile::encodeName(path);
    if (freexl_open(name.constData(), &handle.xls) != FREEXL_OK)
        return fail(QStringLiteral("not a readable .xls workbook"));
    unsigned int sheets = 0;
    if (freexl_get_info(handle.xls, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        return fail(QStringLiteral("the workbook has no worksheet"));
    if (freexl_select_active_worksheet(handle.xls, 0) != FREEXL_OK)
        return fail(QStringLiteral("the worksheet cannot be read"));
    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    if (freexl_worksheet_dimensions(handle.xls, &rowCount, &columnCount) != FREEXL_OK)
        return fail(QStringLiteral("the worksheet cannot be read"));
    if (rowCount > kMaxRows || columnCount > kMaxColumns)
        return fail(QStringLiteral("the worksheet is larger than the format allows"));

    const std::optional<UsedRange> used = findUsedRange(handle.xls, rowCount, columnCount);
    if (!used)
        return fail(QStringLiteral("a cell cannot be read"));
    SpreadsheetGrid grid;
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
                return fail(QStringLiteral("a cell cannot be read"));
            row << cellText(cell);
        }
        grid.rows.push_back(std::move(row));
    }
    return grid;
}

} // namespace import
