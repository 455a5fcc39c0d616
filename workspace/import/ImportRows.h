#pragma once
// The rows of a loaded sheet read as (file name, title, description), and their transfer onto
// the album's photos.
#include "workspace/album/AlbumData.h"
#include "workspace/import/SpreadsheetGrid.h"

#include <QString>
#include <optional>
#include <vector>

namespace album {
class AlbumModel;
}

namespace import {

// The column of each value (-1: none chosen) and whether the first row holds captions.
struct ColumnMapping {
    int fileName = -1;
    int title = -1;
    int description = -1;
    bool firstRowHasCaptions = true;
};

// A title or description whose column was not chosen is none: the photo keeps its own.
struct ImportRow {
    QString fileName;
    std::optional<QString> title;
    std::optional<QString> description;
};

// A cell's text as the program's edits let text be typed (platform::TypedText): line breaks
// become CR LF in a description (as the memo stores them) and a space in a title (a one-line edit).
QString TypedTitle(const QString &cell);
QString TypedDescription(const QString &cell);

// What the user is told when the loaded sheet of `file` holds no data: its name and the other
// sheets that do.
QString EmptySheetMessage(const SpreadsheetGrid &grid, const QString &file);

// The first row's texts, one per column.
QStringList ColumnCaptions(const SpreadsheetGrid &grid);
int FirstDataRow(const ColumnMapping &mapping);
// The row's file name as it stands, its title and description as typed text (none for a value
// without a column).
ImportRow ReadRow(const SpreadsheetGrid &grid, int row, const ColumnMapping &mapping);

// File names compare with the letters a to z taken as capitals; everything else (Polish letters,
// blanks, dots) must be equal as it is.
bool SameFileName(const QString &a, const QString &b);

// Gives every photo whose file name matches a row that row's title and description, those of
// them the row has (rows in order, so a later row wins). Returns the number of changes made: one
// per row and photo whose texts it changed.
int ApplyRows(const std::vector<ImportRow> &rows, std::vector<album::PhotoEntry> &photos);
// The same on the open album, which is marked modified when a photo's title or description changed.
int ApplyRows(const std::vector<ImportRow> &rows, album::AlbumModel &model);

} // namespace import
