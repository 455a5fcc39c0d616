#pragma once
// A workbook's sheet as a grid of texts, read from an Excel (.xls) file by the program's own reader
// of Excel 2.1-4.0 worksheets (BIFF2-BIFF4), Excel 5-95 (BIFF5/BIFF7) and 97-2003 (BIFF8) workbooks. The grid
// keeps only the cells that hold a value, so that a lone cell far out (IV65536) costs no more than any other.
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>

namespace import {

struct SpreadsheetGrid {
    std::map<std::pair<int, int>, QString> cells; // (row, column) in the grid -> its non-empty text
    int rowCount = 0;
    int columnCount = 0;
    QString sheetName;               // the sheet read
    QStringList otherSheetsWithData; // the workbook's other worksheets that hold cells

    int RowCount() const { return rowCount; }
    // The cell's text; empty outside the grid and where the sheet holds nothing.
    QString Cell(int row, int column) const;
    // The row's texts, columnCount of them.
    QStringList Row(int row) const;
};

// The used range of the sheet that was active when the workbook was saved (where that is hidden,
// no worksheet or not saved, the first visible worksheet): from its first row and column that hold
// a value through the last, wherever on the sheet the table starts. A formula gives the value saved
// with it; numbers become the text Excel's General format shows ("12", "3.5"), dates and times
// "YYYY-MM-DD" and "HH:MM:SS", elapsed times the hours past 24 ("36:00:00"). Nothing on any error
// (running out of memory included); error then says why, in Polish.
std::optional<SpreadsheetGrid> LoadXls(const QString &path, QString *error = nullptr);

} // namespace import
