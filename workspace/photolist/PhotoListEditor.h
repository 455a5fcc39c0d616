#pragma once
// The photo list editor without widgets: adding, deleting and moving photos, the details of the
// selected photo and their edits, rotating a photo file, and the enabled states of the list's
// buttons. The view reports its selection here and shows what the signals ask for.
#include "workspace/album/AlbumModel.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace photolist {

// A selection that the editor asks the view to show: rows (sorted) and the row that gets the
// focus (-1: none).
struct PhotoSelection {
    QList<int> Rows;
    int Focus = -1;
    bool operator==(const PhotoSelection &) const = default;
};

struct ButtonStates {
    bool Delete = false;
    bool Up = false;
    bool Down = false;
    bool Rotate = true; // enabled until the first selection change
    bool operator==(const ButtonStates &) const = default;
};

// What the details panel shows.
struct PhotoDetails {
    QString Path;        // the selected photo's full path; empty without a selection
    QString Title;       // the record's title
    QString Description; // the record's description, line breaks as '\n' for the memo
    bool TitlePage = false;
    bool Enabled = false; // the panel's edits take input
    bool operator==(const PhotoDetails &) const = default;
};

enum class RotationOutcome {
    NothingSelected,
    Done,
    Missing,
    Empty,
    NotAPicture,
    NoBackup,
    NotModified,
    FormatNotWritable,
    Damaged,
    SeveralPages,
    NotCopiedBack
};

class PhotoListEditor : public QObject {
    Q_OBJECT
public:
    explicit PhotoListEditor(album::AlbumModel &model, QObject *parent = nullptr);

    album::AlbumModel &Model() { return m_model; }
    // Refreshes the window's captions after a command (album count and state).
    void SetRefreshCaptions(std::function<void()> refresh) { m_refreshCaptions = std::move(refresh); }

    // ---- Selection (ListViewImagesSelectItem) ----
    const QList<int> &SelectedRows() const { return m_selection; }
    // The view's selection changed (by the user or by a load): the buttons follow the whole
    // selection, the preview delay restarts and the details panel shows the first selected photo.
    void SelectionChangedByView(QList<int> rows);

    // ---- Commands ----
    // Asks for photo files through the platform's dialog and appends them.
    void SpeedButtonAddFilesClick();
    // Appends one entry per file, in order; Modified when any was added. Returns how many.
    int AddPhotoFiles(const QStringList &paths);
    void SpeedButtonFileDeleteClick();
    void MovePhoto(bool up);
    // A user edit of the title, the description (as the memo holds it) or the title-page box.
    void EditDetails(const QString &title, const QString &memoText, bool titlePage);
    // Rotates or flips the first selected photo's file (1 right, 2 left, 3 180 degrees,
    // 4 mirror left-right, 5 mirror top-bottom) with its first-rotation backup; reports failures.
    RotationOutcome RotateSelected(int operation);
    // Fills the details panel from the first selected photo. Never counts as a user edit.
    void ShowPhotoDetails();

    // ---- State ----
    bool UpdatingDetails() const { return m_updatingDetails; }
    bool MovingPhoto() const { return m_movingPhoto; }
    const ButtonStates &Buttons() const { return m_buttons; }
    const PhotoDetails &Details() const { return m_details; }
    const QString &SelectedPhotoPath() const { return m_details.Path; }

signals:
    // A command changed the selection: the view shows it (without reporting it back).
    void SelectionRequested(const photolist::PhotoSelection &selection);
    void ButtonsChanged(const photolist::ButtonStates &buttons);
    // Fill the details panel; UpdatingDetails() is true while this is delivered.
    void DetailsChanged(const photolist::PhotoDetails &details);
    // The selection changed: the preview paints once the delay has passed.
    void PreviewRestartRequested();
    // Paint the preview now.
    void PreviewPaintRequested();
    // A photo's file was rewritten (its thumbnail and cell change).
    void PhotoFileChanged(int row);

private:
    void selectItem();
    void selectByCommand(QList<int> rows, int focus);
    void updateButtons();
    void refreshCaptions();
    void onRowsInserted(int first, int last);
    void onRowsRemoved(int first, int last);
    void onModelReset();

    album::AlbumModel &m_model;
    std::function<void()> m_refreshCaptions;
    QList<int> m_selection;
    ButtonStates m_buttons;
    PhotoDetails m_details;
    bool m_updatingDetails = false;
    bool m_movingPhoto = false;
    bool m_inCommand = false; // rows change under a command, which sets the selection itself
};

// The description as the memo shows it, and back: an unchanged memo keeps the stored text as it
// was; an edited one is stored with CR LF line breaks.
QString DescriptionForMemo(const QString &description);
QString DescriptionFromMemo(const QString &memoText, const QString &stored);

// The message for a failed rotation (empty for Done and NothingSelected); `errorNumber` is the
// errno value of the write that failed (NoBackup, NotCopiedBack), 0 when none is known.
QString RotationMessage(RotationOutcome outcome, const QString &photoPath, int errorNumber = 0);

// The name filter of the add dialog: every picture format the program reads.
QString PictureFileFilter();

} // namespace photolist
