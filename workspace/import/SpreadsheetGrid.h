#pragma once
// A workbook's sheet as a grid of texts, read from an Excel (.xls) file. Excel 97-2003 workbooks go
// through the program's own BIFF8 reader: FreeXL gives formula cells empty, knows nothing of the
// active sheet and cannot open a small workbook as Excel saves it (a Workbook stream of exactly
// 4096 bytes beside the mini stream). The older Excel formats go through FreeXL.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace import {

struct SpreadsheetGrid {
    std::vector<QStringList> rows; // every row has columnCount cells
    int columnCount = 0;
    QString sheetName;               // the sheet read
    QStringList otherSheetsWithData; // the workbook's other worksheets that hold cells

    int RowCount() const { return static_cast<int>(rows.size()); }
    // The cell's text; empty outside the grid.
    QString Cell(int row, int column) const;
};

// The used range of the sheet that was active when the workbook was saved (of the first sheet in
// the older formats): from its first row and column that hold a value through the last, wherever
// on the sheet the table starts. A formula gives the value saved with it; numbers become their
// shortest exact text ("12", "3.5"), dates and times "YYYY-MM-DD" and "HH:MM:SS". Nothing on any
// error; error then says why, in Polish.
std::optional<SpreadsheetGrid> LoadXls(const QString &path, QString *error = nullptr);

} // namespace import
