#pragma once
// The open album: its three texts, its photo entries (one row each, the ten sub-texts as
// columns) and whether it has unsaved changes. The photo list views show it directly.
#include "workspace/album/AlbumData.h"

#include <QAbstractTableModel>

namespace album {

class AlbumModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit AlbumModel(QObject *parent = nullptr);

    const AlbumData &Data() const { return m_album; }

    // The three texts. A setter that changes its text sets Modified, as an edit by the user does.
    const QString &AlbumName() const { return m_album.Name; }
    const QString &Description() const { return m_album.Description; }
    const QString &CommonTitle() const { return m_album.CommonTitle; }
    void SetAlbumName(const QString &text);
    void SetDescription(const QString &text);
    void SetCommonTitle(const QString &text);

    // Photos. These leave Modified alone: the editor's commands set it where the album changed
    // (a rotated photo file, for one, leaves the album as it was).
    int PhotoCount() const { return static_cast<int>(m_album.Photos.size()); }
    const PhotoEntry &Photo(int row) const { return m_album.Photos.at(static_cast<size_t>(row)); }
    void AppendPhoto(PhotoEntry entry);
    void SetPhoto(int row, PhotoEntry entry);
    void RemovePhotos(QList<int> rows);
    // The two entries exchange all their sub-texts and records.
    void SwapPhotoItems(int a, int b);
    // Sub-text 0 of every photo becomes its position counted from 1.
    void RenumberPhotos();

    bool Modified() const { return m_modified; }
    void SetModified(bool modified);

    // Replaces the whole album (texts and photos) without touching Modified.
    void ReplaceAlbum(AlbumData album);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;

signals:
    // One of the three texts changed.
    void AlbumTextsChanged();
    void ModifiedChanged(bool modified);

private:
    void setText(QString &field, const QString &text);
    AlbumData m_album;
    std::array<QString, SubTextCount> m_headers;
    bool m_modified = false;
};

} // namespace album
