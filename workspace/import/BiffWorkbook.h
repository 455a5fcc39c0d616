#pragma once
// The cells of an Excel 5-95 or 97-2003 workbook (the BIFF5/BIFF7 or BIFF8 records of its
// "Workbook" or "Book" stream), or of an Excel 2.1-4.0 worksheet, as the texts Excel shows: a
// formula cell gives the value Excel last computed and saved with it, a number formatted as a date
// or a time gives that date or time. The stream is untrusted: every record and string is
// bounds-checked; a damaged record that no cell value depends on (a number format, a sheet name,
// the tail of the shared strings) is passed over, and so is damage in a sheet that is not read.
#include <QByteArray>
#include <QString>

#include <map>
#include <utility>
#include <vector>

namespace import {

struct WorkbookSheet {
    QString Name;
    bool Worksheet = true; // false for a chart or macro sheet, which holds no cells here
    bool Hidden = false;
    bool HoldsText = false; // a cell with text (in a sheet not read: as far as it can be read)
    std::map<std::pair<int, int>, QString> Cells; // (row, column) -> text; only cells with a value
};

struct Workbook {
    std::vector<WorkbookSheet> Sheets; // in tab order; only the sheet read holds its cells
    // The sheet read: the tab shown when the workbook was saved, or where that is out of range,
    // hidden or no worksheet (or none was saved), the first visible worksheet; -1 when there is no
    // worksheet.
    int ActiveSheet = -1;
};

enum class BiffResult {
    Ok,
    NotBiff,   // no Excel 5-95 or 97-2003 workbook
    Encrypted, // protected with a password to open
    Broken,
    TooLarge, // more cells than the import holds
};

// The most cells a workbook may hold (all its sheets together).
constexpr qsizetype kMaxWorkbookCells = qsizetype(1) << 20;

// Reads a workbook stream (its first record, BOF, tells BIFF8 from BIFF5/BIFF7): the globals and
// the cells of the sheet read (ActiveSheet); of the other worksheets only whether they hold text.
BiffResult ReadBiffWorkbook(const QByteArray &stream, Workbook &workbook);

// Whether the file (or a compound file's stream) is an Excel 2.1-4.0 sheet or workbook: a
// BIFF2-BIFF4 stream, or a worksheet stream whose BOF has the later id 0x0809 and version 0, as
// some exporters write Excel 2.1 sheets.
bool IsOldExcelFile(const QByteArray &file);
// The cells of an Excel 2.1-4.0 worksheet file (it has no sheet name); NotBiff for an Excel 4.0
// workbook, whose several sheets are not read.
BiffResult ReadOldExcelSheet(const QByteArray &file, WorkbookSheet &sheet);

} // namespace import
