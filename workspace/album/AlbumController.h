#pragma once
// The album commands of the main window: New, Open, Save, Save as, album properties, the
// question that protects unsaved changes, and the captions that show the album's name and state.
#include "workspace/album/AlbumModel.h"

#include <QObject>
#include <QString>

#include <functional>

namespace tree {
class AlbumTree;
}

namespace album {

struct AlbumCaptions {
    QString WindowTitle;
    QString NameLineHtml;     // rich text of the album-name line; its link target is "zmien"
    QString PhotoPageCaption; // caption of the photo list page
    bool operator==(const AlbumCaptions &) const = default;
};

// The texts that the album-properties page edits.
struct AlbumInfoFields {
    QString Name;
    QString Description;
    QString CommonTitle;
};
// Shows the album-information page with `fields` and the project path; true after "Zapisz",
// with `fields` holding what the user left in the page.
using AlbumInfoEditor = std::function<bool(AlbumInfoFields &fields, const QString &projectFile)>;

class AlbumController : public QObject {
    Q_OBJECT
public:
    explicit AlbumController(AlbumModel &model, QObject *parent = nullptr);

    AlbumModel &Model() { return m_model; }
    // The tree that shows the project files; may stay unset.
    void SetTree(tree::AlbumTree *tree) { m_tree = tree; }
    void SetAlbumInfoEditor(AlbumInfoEditor editor) { m_infoEditor = std::move(editor); }

    // Writes the album to `path`; with asCopy the album name first gets the "_kopia projektu"
    // suffix. On success the path becomes the open project and Modified is cleared. A failure
    // is shown in the error box (the file and the reason) and changes nothing: a copy's name goes
    // back to what it was. When the file is the one this window loaded or last saved and it has
    // changed on disk since (a second window saved it), the user is asked first; No writes nothing.
    bool SaveProjectFile(const QString &path, bool asCopy);
    // Full mode: reads the file into a new album and swaps it in only when the whole load
    // succeeded; a failure is reported and leaves the open album as it was. Info mode fills
    // `info` (name and picture count) and shows nothing. Returns 1 on success, -1 on failure.
    int LoadProjectFile(const QString &path, bool infoOnly, P_ProjektInfo *info = nullptr);
    // True when the caller may go on and discard or replace the album.
    bool ConfirmSaveChanges();
    void ResetToNewAlbum();
    void RefreshCaptions();
    const AlbumCaptions &Captions() const { return m_captions; }

    // Commands.
    void Nowy1Click();
    void Otwrz1Click();
    void Zapisz1Click();
    // fromMenu: the command came from the menu item, which saves a copy.
    void Zapiszjako1Click(bool fromMenu);
    // Album properties (menu, tree pop-up and the link of the album-name line).
    void WaciwocialbumuPDF1Click();
    void HTMLabelLogoAnchorClick(const QString &link);

signals:
    void CaptionsChanged(const album::AlbumCaptions &captions);
    // A project was loaded: the photo list selects this row, focuses and shows it.
    void SelectPhotoRequested(int row);

private:
    // What this window last read from or wrote to its project file.
    struct FileStamp {
        QString Path;
        QByteArray Content; // ProjectFileStamp
    };
    bool MayOverwrite(const QString &path) const;

    AlbumModel &m_model;
    FileStamp m_stamp;
    tree::AlbumTree *m_tree = nullptr;
    AlbumInfoEditor m_infoEditor;
    AlbumCaptions m_captions;
};

} // namespace album
