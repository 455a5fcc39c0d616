/*
 * Reads the rows of a loaded grid into (file name, title, description) records through a column
 * mapping, and writes those records onto the album's photos. ReadRow leaves a title or description
 * unset when its column is -1, and applyRow then skips that field, so the photo keeps its own
 * text. Photos are matched through SameFileName, which ignores case only for the ASCII letters a
 * to z. ApplyRows pairs every row with every photo, so a later row overwrites an earlier one that
 * names the same photo.
 */
#include "workspace/import/ImportRows.h"

#include "platform/TypedText.h"
#include "workspace/album/AlbumModel.h"

namespace import {

namespace {

// Only a to z move to capitals, by the fixed offset of 32 ('q' 0x71 becomes 'Q' 0x51). 'ę' stays
// as it is, so "IMG.jpg" matches "img.JPG" but "zdjęcie.jpg" does not match "ZDJĘCIE.jpg".
QChar upperAsciiLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') ? QChar(char16_t(u - (u'a' - u'A'))) : c;
}

// Sets `field` to `value`; whether that changed it.
bool assign(QString &field, const QString &value) {
    // Comparing first means a change is counted only where the text really differs. Importing the
    // same sheet a second time reports zero changes.
    if (field == value)
        return false;
    field = value;
    return true;
}

// When the row names the photo, the photo takes the row's texts of the chosen columns; whether
// that changed the photo.
bool applyRow(const ImportRow &row, album::PhotoEntry &photo) {
    if (!SameFileName(row.fileName, photo.SubItems[album::SubFileName]))
        return false;
    bool changed = false;
    if (row.title) {
        // The title goes into three places: both title columns and the item's Title. Any one of
        // them that differed makes the row count as a change.
        changed |= assign(photo.SubItems[album::SubTitle], *row.title);
        changed |= assign(photo.SubItems[album::SubTitleCopy], *row.title);
        changed |= assign(photo.Item.Title, *row.title);
    }
    if (row.description) {
        changed |= assign(photo.SubItems[album::SubDescription], *row.description);
        changed |= assign(photo.Item.Description, *row.description);
    }
    return changed;
}

} // namespace

QString TypedTitle(const QString &cell) {
    return platform::TypedText(cell, u" ");
}

QString TypedDescription(const QString &cell) {
    return platform::TypedText(cell, u"\r\n");
}

// With two other sheets ["A", "B"], the join gives „A”, „B”, so each name keeps its own quotes.
QString EmptySheetMessage(const SpreadsheetGrid &grid, const QString &file) {
    QString text = QString::fromUtf8("Arkusz „") + grid.sheetName + QString::fromUtf8("” w pliku: ") + file +
                   QString::fromUtf8(" nie zawiera danych.");
    const QStringList &others = grid.otherSheetsWithData;
    if (others.size() == 1)
        text += QString::fromUtf8("\n\nDane zawiera arkusz „") + others.front() +
                QString::fromUtf8("”. Zapisz skoroszyt z tym arkuszem jako aktywnym i wczytaj go ponownie.");
    else if (others.size() > 1)
        text += QString::fromUtf8("\n\nDane zawierają arkusze: „") + others.join(QString::fromUtf8("”, „")) +
                QString::fromUtf8("”. Zapisz skoroszyt z jednym z nich jako aktywnym i wczytaj go ponownie.");
    return text;
}

QStringList ColumnCaptions(const SpreadsheetGrid &grid) {
    return grid.Row(0);
}

// With captions, row 0 feeds only ColumnCaptions and is never imported.
int FirstDataRow(const ColumnMapping &mapping) {
    return mapping.firstRowHasCaptions ? 1 : 0;
}

ImportRow ReadRow(const SpreadsheetGrid &grid, int row, const ColumnMapping &mapping) {
    ImportRow r;
    // A chosen column always yields a value, even for a cell that is empty or outside the grid.
    // applyRow then assigns it, unlike a column that was not chosen.
    if (mapping.fileName >= 0)
        r.fileName = grid.Cell(row, mapping.fileName);
    if (mapping.title >= 0)
        r.title = TypedTitle(grid.Cell(row, mapping.title));
    if (mapping.description >= 0)
        r.description = TypedDescription(grid.Cell(row, mapping.description));
    return r;
}

bool SameFileName(const QString &a, const QString &b) {
    // The comparison runs per UTF-16 unit with no folding that changes length, so texts of
    // different lengths can never match.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (upperAsciiLetter(a[i]) != upperAsciiLetter(b[i]))
            return false;
    return true;
}

int ApplyRows(const std::vector<ImportRow> &rows, std::vector<album::PhotoEntry> &photos) {
    int changes = 0;
    // Counts row and photo pairs: a photo named by two rows with different texts counts twice.
    for (const ImportRow &row : rows)
        for (album::PhotoEntry &photo : photos)
            if (applyRow(row, photo))
                ++changes;
    return changes;
}

int ApplyRows(const std::vector<ImportRow> &rows, album::AlbumModel &model) {
    int changes = 0;
    for (const ImportRow &row : rows)
        for (int i = 0; i < model.PhotoCount(); ++i) {
            // A photo is copied out and stored back only when applyRow changed the copy, so
            // unchanged photos are not rewritten. PhotoCount is read on every pass.
            album::PhotoEntry photo = model.Photo(i);
            if (applyRow(row, photo)) {
                model.SetPhoto(i, std::move(photo));
                ++changes;
            }
        }
    // Imported titles and descriptions are the user's data: closing asks to save them.
    if (changes > 0)
        model.SetModified(true);
    return changes;
}

} // namespace import
