/*
 * Holds the open album as one AlbumData and presents its photos to Qt views as a flat table: one
 * row per photo entry, one column per sub-text, answering only the display role. The three text
 * setters share setText, which skips unchanged values, emits AlbumTextsChanged and then raises the
 * modified flag. Photo edits send the matching row-insert, row-remove or dataChanged notices but
 * leave that flag to the caller. ReplaceAlbum resets the whole model, and column captions live in
 * m_headers.
 */
#include "workspace/album/AlbumModel.h"

#include <algorithm>

namespace album {

// Captions are set by index; every other column keeps an empty caption until setHeaderData
// replaces it.
AlbumModel::AlbumModel(QObject *parent) : QAbstractTableModel(parent) {
    // Column captions of the photo list; only the first five columns are shown.
    m_headers[SubOrdinal] = QStringLiteral("LP");
    m_headers[SubTitle] = QString::fromUtf8("Tytuł");
    m_headers[SubFileName] = QStringLiteral("Nazwa pliku");
    m_headers[SubFolder] = QStringLiteral("Folder");
    m_headers[SubSize] = QStringLiteral("Rozmiar [MB]");
}

void AlbumModel::setText(QString &field, const QString &text) {
    // An unchanged text returns here, so retyping the same value neither signals nor marks the
    // album modified.
    if (field == text)
        return;
    field = text;
    // The text signal goes out before SetModified, so listeners already see the new text when
    // ModifiedChanged fires.
    emit AlbumTextsChanged();
    SetModified(true);
}

void AlbumModel::SetAlbumName(const QString &text) {
    setText(m_album.Name, text);
}
void AlbumModel::SetDescription(const QString &text) {
    setText(m_album.Description, text);
}
void AlbumModel::SetCommonTitle(const QString &text) {
    setText(m_album.CommonTitle, text);
}

void AlbumModel::AppendPhoto(PhotoEntry entry) {
    // The row is the count before insertion, so with 3 photos the new entry becomes row 3; views
    // must get beginInsertRows before the vector grows.
    const int row = PhotoCount();
    beginInsertRows({}, row, row);
    m_album.Photos.push_back(std::move(entry));
    endInsertRows();
}

void AlbumModel::SetPhoto(int row, PhotoEntry entry) {
    // at() throws for a row outside the list before any signal is sent; the notice then covers
    // every sub-text column of that row.
    m_album.Photos.at(static_cast<size_t>(row)) = std::move(entry);
    emit dataChanged(index(row, 0), index(row, SubTextCount - 1));
}

void AlbumModel::RemovePhotos(QList<int> rows) {
    // Sorting and dropping repeats lets callers pass rows in any order, e.g. {4, 1, 4} becomes {1,
    // 4} and row 4 is removed first.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // From the end, so the earlier rows keep their numbers.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const int row = *it;
        // Rows outside the list are skipped silently, and each removal gets its own begin/end
        // pair, so views get one notice per row.
        if (row < 0 || row >= PhotoCount())
            continue;
        beginRemoveRows({}, row, row);
        m_album.Photos.erase(m_album.Photos.begin() + row);
        endRemoveRows();
    }
}

void AlbumModel::SwapPhotoItems(int a, int b) {
    // Equal rows are a no-op; an out-of-range row throws from at() before anything is swapped.
    if (a == b)
        return;
    std::swap(m_album.Photos.at(static_cast<size_t>(a)), m_album.Photos.at(static_cast<size_t>(b)));
    // Two separate notices, since the rows need not be adjacent.
    emit dataChanged(index(a, 0), index(a, SubTextCount - 1));
    emit dataChanged(index(b, 0), index(b, SubTextCount - 1));
}

void AlbumModel::RenumberPhotos() {
    Renumber(m_album);
    // Only the ordinal column is reported. An empty album emits nothing, because row PhotoCount()
    // - 1 would be -1.
    if (PhotoCount() > 0)
        emit dataChanged(index(0, SubOrdinal), index(PhotoCount() - 1, SubOrdinal));
}

void AlbumModel::SetModified(bool modified) {
    // ModifiedChanged fires only on a real transition.
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit ModifiedChanged(modified);
}

void AlbumModel::ReplaceAlbum(AlbumData album) {
    // The texts are compared before the move, because album is moved from below.
    const bool textsChanged = album.Name != m_album.Name || album.Description != m_album.Description ||
                              album.CommonTitle != m_album.CommonTitle;
    beginResetModel();
    m_album = std::move(album);
    endResetModel();
    // Sent after the reset has finished, so handlers read the new texts.
    if (textsChanged)
        emit AlbumTextsChanged();
}

int AlbumModel::rowCount(const QModelIndex &parent) const {
    // Photos have no children, so any valid parent has zero rows and columns.
    return parent.isValid() ? 0 : PhotoCount();
}

int AlbumModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : SubTextCount;
}

QVariant AlbumModel::data(const QModelIndex &index, int role) const {
    // The range checks turn stale indexes into an empty value, and any role other than display
    // gives no data.
    if (!index.isValid() || index.row() >= PhotoCount() || index.column() >= SubTextCount)
        return {};
    if (role == Qt::DisplayRole)
        return Photo(index.row()).SubItems[static_cast<size_t>(index.column())];
    return {};
}

QVariant AlbumModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= SubTextCount)
        return {};
    return m_headers[static_cast<size_t>(section)];
}

bool AlbumModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role) {
    // Display and edit roles write the same caption, and only the one changed section is
    // announced.
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) || section < 0 ||
        section >= SubTextCount)
        return false;
    m_headers[static_cast<size_t>(section)] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

} // namespace album
