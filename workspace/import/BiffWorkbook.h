#pragma once
// The cells of an Excel 97-2003 workbook (BIFF8 records of its "Workbook" stream) as the texts
// Excel shows: a formula cell gives the value Excel last computed and saved with it, a number
// formatted as a date or a time gives that date or time. The stream is untrusted: every record
// and string is bounds-checked.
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
    std::map<std::pair<int, int>, QString> Cells; // (row, column) -> text; only cells with a value
};

struct Workbook {
    std::vector<WorkbookSheet> Sheets; // in tab order
    int ActiveSheet = 0;               // the tab that was shown when the workbook was saved
};

enum class BiffResult {
    Ok,
    NotBiff8,  // an older Excel format (or no workbook at all)
    Encrypted, // protected with a password to open
    Broken,
};

BiffResult ReadBiff8Workbook(const QByteArray &stream, Workbook &workbook);

} // namespace import
