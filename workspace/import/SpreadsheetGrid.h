#pragma once
// A workbook's sheet as a grid of texts, read through FreeXL from an Excel 97-2003 (.xls) file.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace import {

struct SpreadsheetGrid {
    std::vector<QStringList> rows; // every row has columnCount cells
    int columnCount = 0;

    int RowCount() const { return static_cast<int>(rows.size()); }
    // The cell's text; empty outside the grid.
    QString Cell(int row, int column) const;
};

// The first worksheet's used range: from its first row and column that hold a value through the
// last, wherever on the sheet the table starts. Numbers become their shortest
// exact text ("12", "3.5"), dates the text FreeXL gives. Nothing on any error (error says why).
std::optional<SpreadsheetGrid> LoadXls(const QString &path, QString *error = nullptr);

} // namespace import
