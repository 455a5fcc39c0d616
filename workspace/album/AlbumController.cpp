/*
 * Turns the window's album commands into operations on an AlbumModel and its project file. Loads
 * and saves go through ReadProjectFile and WriteProjectFile. Each success records the path and the
 * returned content stamp in m_stamp, which MayOverwrite later compares with the file on disk to
 * catch saves made elsewhere. G().CurrentProjectFile holds the open project; when it is empty the
 * album is new, and Save behaves as Save as. The model's signals and each command end in
 * RefreshCaptions, which rebuilds all three captions and emits CaptionsChanged. The tree and the
 * properties editor are optional and are used only when set.
 */
#include "workspace/album/AlbumController.h"

#include "platform/ProgramGlobals.h"
#include "platform/Ui.h"
#include "workspace/album/LangText.h"
#include "workspace/album/ProjectFile.h"
#include "workspace/tree/AlbumTree.h"

#include <QFileInfo>

namespace album {
namespace {
using platform::Answer;
using platform::QuestionButtons;
using workspace::Tr;

QString questionCaption() {
    return Tr("KOM", "Pytanie");
}

void message(const QString &text) {
    platform::Ui::Get().Message(text, QString());
}
} // namespace

// The closing call fills the captions at once, before the model changes for the first time.
AlbumController::AlbumController(AlbumModel &model, QObject *parent) : QObject(parent), m_model(model) {
    // Every change of the three texts, of Modified or of the photo count shows in the captions.
    connect(&m_model, &AlbumModel::AlbumTextsChanged, this, &AlbumController::RefreshCaptions);
    connect(&m_model, &AlbumModel::ModifiedChanged, this, &AlbumController::RefreshCaptions);
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, &AlbumController::RefreshCaptions);
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, &AlbumController::RefreshCaptions);
    connect(&m_model, &QAbstractItemModel::modelReset, this, &AlbumController::RefreshCaptions);
    RefreshCaptions();
}

// With asCopy the suffixed name is set before the write so the file carries it, and after success
// it stays in the model; for example, "Lato" becomes "Lato_kopia projektu". keepName restores both
// the name and Modified.
bool AlbumController::SaveProjectFile(const QString &path, bool asCopy) {
    const QString nameBefore = m_model.AlbumName();
    const bool modifiedBefore = m_model.Modified();
    // A copy that is not written leaves the album's name as it was.
    const auto keepName = [&] {
        if (!asCopy)
            return;
        m_model.SetAlbumName(nameBefore);
        m_model.SetModified(modifiedBefore);
    };
    if (asCopy)
        m_model.SetAlbumName(nameBefore + Tr("KOM", "_kopia projektu"));

    if (!MayOverwrite(path)) {
        keepName();
        return false;
    }

    // Characters that XML cannot hold would make a file that never reads back: they are left
    // out, in the file and in the window alike, and the user is told.
    AlbumData data = m_model.Data();
    // `data` is a copy of the model's data, so only the copy is cleaned here, and the count of
    // removed characters is returned.
    const int dropped = DropXmlIllegalChars(data);

    QString error;
    QByteArray stamp;
    if (!WriteProjectFile(path, data, &error, &stamp)) {
        platform::Ui::Get().Error(error);
        keepName();
        return false;
    }
    // The stamp is recorded only after a successful write, so a failed save keeps the stamp of the
    // last good read or write.
    m_stamp = {path, stamp};
    if (dropped > 0) {
        m_model.SetAlbumName(data.Name);
        m_model.SetDescription(data.Description);
        m_model.SetCommonTitle(data.CommonTitle);
        // Only the rows that the cleaning changed are written back; `data` came from Data(), so
        // its photos match the model row for row.
        for (int row = 0; row < m_model.PhotoCount(); ++row)
            if (!(m_model.Photo(row) == data.Photos[static_cast<size_t>(row)]))
                m_model.SetPhoto(row, data.Photos[static_cast<size_t>(row)]);
        message(Tr("KOM", "Znaki, których nie można zapisać w pliku projektu, zostały pominięte.") +
                QString::fromUtf8("\n\nLiczba pominiętych znaków: ") + QString::number(dropped));
    }
    G().CurrentProjectFile = path;
    // Cleared after the setters above, so the album counts as saved whatever they marked.
    m_model.SetModified(false);
    RefreshCaptions();
    return true;
}

// Returns true without asking when there is no stamp, when the absolute path differs, when the
// file is gone, or when its stamp still matches; otherwise only Yes allows the write.
bool AlbumController::MayOverwrite(const QString &path) const {
    // Only the file this window loaded or last saved is watched; another window (or program)
    // may have saved it since.
    if (m_stamp.Path.isEmpty() || QFileInfo(path).absoluteFilePath() != QFileInfo(m_stamp.Path).absoluteFilePath() ||
        !QFileInfo::exists(path) || ProjectFileStamp(path) == m_stamp.Content)
        return true;
    QString q = Tr("KOM", QString::fromUtf8("Plik projektu został zmieniony poza tym oknem (na przykład w drugim "
                                            "oknie programu):\n\n#FILE#\n\nCzy zastąpić go albumem z tego okna? "
                                            "Zmiany zapisane w pliku zostaną utracone."));
    q.replace("#FILE#", path);
    return platform::Ui::Get().Question(q, questionCaption(), QuestionButtons::YesNo) == Answer::Yes;
}

int AlbumController::LoadProjectFile(const QString &path, bool infoOnly, P_ProjektInfo *info) {
    if (infoOnly) {
        P_ProjektInfo scratch;
        // A null `info` reads into a scratch record, so the result then only tells whether the
        // file reads.
        return ReadProjectInfo(path, info ? *info : scratch) == LoadResult::Ok ? 1 : -1;
    }
    AlbumData loaded;
    QByteArray stamp;
    switch (ReadProjectFile(path, loaded, &stamp)) {
    case LoadResult::Missing:
        message(Tr("KOM", "Brak pliku") + ":\n\n" + path);
        return -1;
    case LoadResult::Unreadable:
        message(Tr("KOM", QString::fromUtf8("Nie można wczytać danych z pliku")) + ":\n\n" + path);
        return -1;
    case LoadResult::WrongFormat:
        message(Tr("KOM", QString::fromUtf8("Błędny format pliku")) + ":\n\n" + path);
        return -1;
    case LoadResult::Ok:
        break;
    }
    // Taken before the move, because `loaded` is moved from on the next line.
    const bool hasPhotos = !loaded.Photos.empty();
    m_model.ReplaceAlbum(std::move(loaded));
    G().CurrentProjectFile = path;
    m_stamp = {path, stamp};
    m_model.SetModified(false);
    RefreshCaptions();
    if (hasPhotos)
        emit SelectPhotoRequested(0);
    return 1;
}

// Yes returns true only when the save really cleared Modified; a cancelled Save-as dialog or a
// failed write leaves it set and stops the caller. Cancel also stops the caller.
bool AlbumController::ConfirmSaveChanges() {
    if (!m_model.Modified())
        return true;
    const Answer a = platform::Ui::Get().Question(
        Tr("KOM", QString::fromUtf8("Wprowadzono zmiany do albumu. Czy zapisać zmiany?")), questionCaption(),
        QuestionButtons::YesNoCancel);
    switch (a) {
    case Answer::Yes:
        Zapisz1Click();
        return !m_model.Modified();
    case Answer::No:
        return true;
    default:
        return false;
    }
}

// Without a project file this is Save as, with fromMenu false so no copy suffix. `existed` is read
// before the write: an existing file only updates its node, while a new one rebuilds branch 1.
void AlbumController::Zapisz1Click() {
    const QString current = G().CurrentProjectFile;
    if (current.isEmpty()) {
        Zapiszjako1Click(false);
    } else {
        const bool existed = QFileInfo::exists(current);
        if (SaveProjectFile(current, false) && m_tree) {
            if (existed)
                m_tree->UpdateProjectNode();
            else
                m_tree->RebuildAlbumTreeBranch(1);
        }
    }
    RefreshCaptions();
}

void AlbumController::Zapiszjako1Click(bool fromMenu) {
    platform::Ui &ui = platform::Ui::Get();
    QString path = ui.SaveFile(QStringLiteral("Zapisz projekt albumu do pliku"), G().PathPlikiProjektow,
                               QStringLiteral("Albumy (*.album)"));
    if (path.isEmpty())
        return;
    // Only a name typed without an extension gets ".album" and its own overwrite question; any
    // answer but Yes cancels.
    if (QFileInfo(path).suffix().isEmpty()) {
        // The default extension; the dialog asked about overwriting only the name as typed.
        path += QStringLiteral(".album");
        if (QFileInfo::exists(path)) {
            QString q = Tr("KOM", QString::fromUtf8("Plik #FILE# już istnieje.\nCzy chcesz go zamienić?"));
            q.replace("#FILE#", path);
            if (ui.Question(q, questionCaption(), QuestionButtons::YesNoCancel) != Answer::Yes)
                return;
        }
    }
    // fromMenu is passed on as asCopy.
    if (!SaveProjectFile(path, fromMenu))
        return;
    if (m_tree) {
        m_tree->UpdateProjectNode();
        m_tree->RebuildAlbumTreeBranch(1);
    }
    RefreshCaptions();
}

void AlbumController::Otwrz1Click() {
    if (!ConfirmSaveChanges())
        return;
    const QString file =
        platform::Ui::Get().OpenFile(QStringLiteral("Wczytaj projekt albumu z pliku"), G().PathPlikiProjektow,
                                     QStringLiteral("Albumy (*.album)"));
    if (!file.isEmpty()) {
        // LoadProjectFile reports its own failures; the tree is marked whether or not the load
        // succeeded.
        LoadProjectFile(file, false);
        if (m_tree)
            m_tree->MarkOpenProject();
    }
    RefreshCaptions();
}

void AlbumController::Nowy1Click() {
    if (!ConfirmSaveChanges())
        return;
    if (platform::Ui::Get().Question(Tr("KOM", "Czy chcesz utworzyć nowy album?"), questionCaption(),
                                     QuestionButtons::YesNoCancel) != Answer::Yes)
        return;
    ResetToNewAlbum();
    if (m_tree)
        m_tree->MarkOpenProject();
}

void AlbumController::ResetToNewAlbum() {
    m_model.ReplaceAlbum(AlbumData{});
    G().CurrentProjectFile.clear();
    // An empty stamp means MayOverwrite asks nothing until the next load or save.
    m_stamp = {};
    m_model.SetModified(false);
    RefreshCaptions();
    if (m_tree)
        m_tree->SelectProjectsRoot();
    // Opens the properties page at once; its "Zapisz" runs Zapisz1Click, which goes to Save as
    // because the project path was just cleared.
    WaciwocialbumuPDF1Click();
}

void AlbumController::WaciwocialbumuPDF1Click() {
    AlbumInfoFields fields{m_model.AlbumName(), m_model.Description(), m_model.CommonTitle()};
    // Without an editor, or when the page is left without saving, the model stays untouched.
    if (!m_infoEditor || !m_infoEditor(fields, G().CurrentProjectFile))
        return;
    m_model.SetAlbumName(fields.Name);
    m_model.SetCommonTitle(fields.CommonTitle);
    m_model.SetDescription(fields.Description);
    Zapisz1Click();
    RefreshCaptions();
}

void AlbumController::HTMLabelLogoAnchorClick(const QString &link) {
    // Every anchor opens the properties, whatever its target.
    Q_UNUSED(link);
    WaciwocialbumuPDF1Click();
}

void AlbumController::RefreshCaptions() {
    AlbumCaptions c;
    // A new album reads "nowy album" even when it already has a name; for example, a saved "Lato"
    // with unsaved edits shows "[Lato*]".
    QString shown = G().CurrentProjectFile.isEmpty() ? Tr("MF", "nowy album") : m_model.AlbumName();
    if (m_model.Modified())
        shown += '*';
    c.WindowTitle = Tr("FormMainForm", "Vellumo") + "  [" + shown + "]";

    // The name is the user's text: escaped, so that "<" or "&" show as typed.
    const QString linkText = m_model.AlbumName().isEmpty()
                                 ? QString::fromUtf8("kliknij, aby wstawić nazwę albumu")
                                 : m_model.AlbumName().toHtmlEscaped();
    c.NameLineHtml = Tr("MF", "Nazwa albumu: ") + "<a href=\"zmien\">" + linkText + "</a>";

    // For four photos this ends in " [4]".
    c.PhotoPageCaption = Tr("KOM", QString::fromUtf8("Lista zdjęć w albumie")) + " [" +
                         QString::number(m_model.PhotoCount()) + "]";

    // Shown again even when unchanged: the language pass may have overwritten the widgets.
    m_captions = c;
    emit CaptionsChanged(m_captions);
}

} // namespace album
