/*
 * Holds the photo list's selection and runs its commands on the album model, reaching the view
 * only through signals. A view reports its selection through SelectionChangedByView; commands set
 * it through selectByCommand, which also emits SelectionRequested. Either way selectItem
 * recomputes button states, restarts the preview delay and refills the details. Three flags guard
 * re-entry: m_inCommand stops the model's row signals from shifting the selection while a command
 * changes rows, m_updatingDetails drops detail edits raised while the panel is filled, and
 * m_movingPhoto skips refilling the details during a move.
 */
#include "workspace/photolist/PhotoListEditor.h"

#include "lang/WriteFailure.h"
#include "photos/PhotoRotation.h"
#include "platform/ProgramGlobals.h"
#include "platform/Ui.h"
#include "workspace/album/LangText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cerrno>

namespace photolist {
namespace {

using album::PhotoEntry;
using workspace::Tr;

// Sets a flag for a scope and puts its previous value back.
class FlagScope {
public:
    // The previous value, not false, is restored on exit, so nested scopes on one flag leave it
    // set until the outermost one ends.
    explicit FlagScope(bool &flag) : m_flag(flag), m_previous(flag) { m_flag = true; }
    ~FlagScope() { m_flag = m_previous; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &m_flag;
    bool m_previous;
};

// Drops rows outside 0 to count-1, then sorts and removes duplicates; {5, 2, -1, 2} with count 4
// becomes {2}.
QList<int> normalized(QList<int> rows, int count) {
    rows.erase(std::remove_if(rows.begin(), rows.end(), [count](int r) { return r < 0 || r >= count; }),
               rows.end());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void message(const QString &text) {
    platform::Ui::Get().Message(text, QString());
}

} // namespace

QString DescriptionForMemo(const QString &description) {
    // CR LF pairs become LF for the text editor; "a\r\nb" becomes "a\nb".
    QString text = description;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

QString DescriptionFromMemo(const QString &memoText, const QString &stored) {
    // An unchanged memo returns the stored text itself, so a description with mixed line ends is
    // not rewritten just by being shown. Changed text is first brought to LF, then every LF
    // becomes CR LF, so existing pairs are not doubled: "a\r\nb\nc" gives "a\r\nb\r\nc".
    if (memoText == DescriptionForMemo(stored))
        return stored;
    QString text = memoText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

QString RotationMessage(RotationOutcome outcome, const QString &photoPath, int errorNumber) {
    const QString notModified =
        Tr("KOM", QString::fromUtf8("Wystąpił błąd podczas próby modyfikacji zdjęcia!"));
    switch (outcome) {
    case RotationOutcome::NoBackup: {
        const QString text = Tr("KOM", QString::fromUtf8("Nie można zrobić kopii pliku!"));
        // An error number of 0 gives only the base text, with no reason appended.
        return errorNumber == 0 ? text : text + QStringLiteral("\n\n") + WriteFailureReason(errorNumber);
    }
    case RotationOutcome::NotModified:
        return notModified;
    case RotationOutcome::Missing:
        return notModified + QStringLiteral("\n\n") +
               Tr("KOM",
                  QString::fromUtf8("Nie ma pliku zdjęcia: %1\n\nMógł zostać przeniesiony, usunięty lub "
                                    "przemianowany."))
                   .arg(QDir::toNativeSeparators(photoPath));
    case RotationOutcome::Empty:
        return notModified + QStringLiteral("\n\n") +
               Tr("KOM",
                  QString::fromUtf8("Plik zdjęcia jest pusty (0 bajtów). Zdjęcie nie zostało zmienione."));
    case RotationOutcome::NotAPicture:
        return notModified + QStringLiteral("\n\n") +
               Tr("KOM",
                  QString::fromUtf8("Plik nie jest zdjęciem: nie zawiera obrazu w żadnym formacie, który "
                                    "program odczytuje. Zdjęcie nie zostało zmienione."));
    case RotationOutcome::FormatNotWritable: {
        // The reader's name of the format ("gif"), else the extension.
        QString name = QString::fromLatin1(QImageReader(photoPath).format());
        if (name.isEmpty())
            name = QFileInfo(photoPath).suffix();
        return notModified + QStringLiteral("\n\n") +
               Tr("KOM",
                  QString::fromUtf8("Obróconego zdjęcia nie można zapisać z powrotem w jego formacie (%1): "
                                    "program odczytuje ten format, ale go nie zapisuje. Zdjęcie nie zostało "
                                    "zmienione."))
                   .arg(name.toUpper());
    }
    case RotationOutcome::Damaged:
        return notModified + QStringLiteral("\n\n") +
               Tr("KOM",
                  QString::fromUtf8("Plik zdjęcia jest uszkodzony lub niekompletny. Zdjęcie nie zostało "
                                    "zmienione."));
    case RotationOutcome::SeveralPages:
        return notModified + QStringLiteral("\n\n") +
               Tr("KOM",
                  QString::fromUtf8("Plik zawiera więcej niż jedną stronę lub klatkę, a obrót zachowałby "
                                    "tylko pierwszą. Zdjęcie nie zostało zmienione."));
    case RotationOutcome::NotCopiedBack:
        // An error number of 0 is replaced by EIO before the message is built.
        return WriteFailureMessage(photoPath, errorNumber == 0 ? EIO : errorNumber);
    case RotationOutcome::Done:
    case RotationOutcome::NothingSelected:
        break;
    }
    // Done and NothingSelected have no message and give an empty string.
    return {};
}

QString PictureFileFilter() {
    // Each readable format gives a lower- and an upper-case pattern, so jpg gives *.jpg and *.JPG;
    // repeated patterns are then removed.
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats()) {
        const QString suffix = QString::fromLatin1(format).toLower();
        patterns << QStringLiteral("*.") + suffix << QStringLiteral("*.") + suffix.toUpper();
    }
    patterns.removeDuplicates();
    return QStringLiteral("Wszystkie obrazy (") + patterns.join(QLatin1Char(' ')) +
           QStringLiteral(");;Wszystkie pliki (*)");
}

PhotoListEditor::PhotoListEditor(album::AlbumModel &model, QObject *parent)
    : QObject(parent), m_model(model) {
    // These handlers keep m_selection on the same photos when rows change outside the editor's own
    // commands.
    connect(&m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { onRowsInserted(first, last); });
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) { onRowsRemoved(first, last); });
    connect(&m_model, &QAbstractItemModel::modelReset, this, &PhotoListEditor::onModelReset);
}

void PhotoListEditor::refreshCaptions() {
    if (m_refreshCaptions)
        m_refreshCaptions();
}

// ---- Selection ----

void PhotoListEditor::SelectionChangedByView(QList<int> rows) {
    // While a command changes rows it sets the selection itself, so view reports raised meanwhile
    // are ignored.
    if (m_inCommand)
        return;
    m_selection = normalized(std::move(rows), m_model.PhotoCount());
    selectItem();
}

void PhotoListEditor::selectItem() {
    // Held over the whole step, so detail edits raised while the panel is refilled are ignored by
    // EditDetails.
    FlagScope updating(m_updatingDetails);
    updateButtons();
    emit PreviewRestartRequested();
    ShowPhotoDetails();
}

void PhotoListEditor::selectByCommand(QList<int> rows, int focus) {
    m_selection = normalized(std::move(rows), m_model.PhotoCount());
    // The view is told the new selection before buttons, preview and details are refreshed from
    // it.
    emit SelectionRequested(PhotoSelection{m_selection, focus});
    selectItem();
}

void PhotoListEditor::updateButtons() {
    // The states follow the whole selection, not the one item that changed.
    ButtonStates b;
    const int count = m_model.PhotoCount();
    // Selection {0} of 3 photos gives Delete, Rotate and Down on and Up off; two selected photos
    // give only Delete.
    const bool one = m_selection.size() == 1;
    b.Delete = !m_selection.isEmpty();
    b.Rotate = one;
    b.Up = one && m_selection.front() > 0;
    b.Down = one && m_selection.front() < count - 1;
    // Unchanged states emit nothing.
    if (b == m_buttons)
        return;
    m_buttons = b;
    emit ButtonsChanged(m_buttons);
}

void PhotoListEditor::ShowPhotoDetails() {
    // Nothing is shown during shutdown or while a photo is being moved.
    if (QCoreApplication::closingDown() || m_movingPhoto)
        return;
    PhotoDetails d;
    // Only the first, lowest selected photo fills the panel; an empty selection leaves every field
    // empty and disables the panel through the empty Path.
    if (!m_selection.isEmpty() && m_selection.front() < m_model.PhotoCount()) {
        const PhotoEntry &e = m_model.Photo(m_selection.front());
        d.Path = e.Path();
        d.Title = e.Item.Title;
        d.Description = DescriptionForMemo(e.Item.Description);
        // The title-page mark is read from the sub-item after GuidColumn and counts only when it
        // equals "1".
        d.TitlePage = e.SubItems[album::GuidColumn + 1] == QLatin1String("1");
    }
    d.Enabled = !d.Path.isEmpty();
    m_details = d;
    // Whoever fills the panel, its change events are not user edits.
    FlagScope updating(m_updatingDetails);
    emit DetailsChanged(m_details);
}

// ---- Rows changed by others (a loaded album, another feature) ----

void PhotoListEditor::onRowsInserted(int first, int last) {
    if (m_inCommand)
        return;
    // Selected rows at or after the insertion shift by the number inserted; 2 rows inserted at 3
    // move a selected row 5 to 7. The selection still names the same photos, so nothing is
    // refreshed.
    const int n = last - first + 1;
    for (int &row : m_selection)
        if (row >= first)
            row += n;
}

void PhotoListEditor::onRowsRemoved(int first, int last) {
    if (m_inCommand)
        return;
    // Rows in the removed range leave the selection and later rows move up; removing 2 to 3 turns
    // {1, 3, 5} into {1, 3}.
    const int n = last - first + 1;
    QList<int> kept;
    for (int row : std::as_const(m_selection)) {
        if (row < first)
            kept << row;
        else if (row > last)
            kept << row - n;
    }
    // Only a real change refreshes buttons, preview and details.
    if (kept != m_selection) {
        m_selection = kept;
        selectItem();
    }
}

void PhotoListEditor::onModelReset() {
    // A reset empties any selection; an already empty one needs no refresh.
    if (m_inCommand || m_selection.isEmpty())
        return;
    m_selection.clear();
    selectItem();
}

// ---- Commands ----

void PhotoListEditor::SpeedButtonAddFilesClick() {
    const QStringList files = platform::Ui::Get().OpenFiles(
        Tr("KOM", QString::fromUtf8("Dodaj zdjęcia do albumu")), QString(), PictureFileFilter());
    AddPhotoFiles(files);
}

int PhotoListEditor::AddPhotoFiles(const QStringList &paths) {
    int added = 0;
    {
        // The command flag holds only while rows are appended, so the model's insert signals don't
        // shift the selection; it is released before SetModified and updateButtons.
        FlagScope command(m_inCommand);
        for (const QString &path : paths) {
            if (path.isEmpty())
                continue;
            // Each entry gets the number one past the current count, so appended photos are
            // numbered in order after the existing ones; empty paths are skipped and not counted.
            m_model.AppendPhoto(album::MakePhotoEntry(path, m_model.PhotoCount() + 1));
            ++added;
        }
    }
    if (added > 0) {
        m_model.SetModified(true);
        updateButtons(); // the last photo may have moved away from the end
    }
    // Captions are refreshed even when nothing was added, as after a cancelled file dialog.
    refreshCaptions();
    return added;
}

void PhotoListEditor::SpeedButtonFileDeleteClick() {
    if (m_selection.isEmpty())
        return;
    // The lowest selected row, since the selection is kept sorted.
    const int first = m_selection.front();
    {
        FlagScope command(m_inCommand);
        // Removal and renumbering run under the command flag; the selection is then set explicitly
        // below.
        m_model.RemovePhotos(m_selection);
        m_model.RenumberPhotos();
    }
    const int count = m_model.PhotoCount();
    // The photo now at the first deleted position is selected, or the last one if the deletion
    // reached the end: deleting row 4 of 5 leaves 4 photos and selects row 3. An emptied album
    // gets no selection and focus -1.
    const int index = std::min(first, count - 1);
    if (count > 0)
        selectByCommand({index}, index);
    else
        selectByCommand({}, -1);
    m_model.SetModified(true);
    refreshCaptions();
}

void PhotoListEditor::MovePhoto(bool up) {
    {
        // m_movingPhoto makes the ShowPhotoDetails inside selectByCommand return early, so the
        // panel keeps its contents through the swap; m_inCommand keeps row signals from shifting
        // the selection.
        FlagScope moving(m_movingPhoto);
        FlagScope command(m_inCommand);
        // The buttons are enabled for exactly one selected photo; the command holds to that.
        if (m_selection.size() == 1) {
            const int i = m_selection.front();
            const int j = up ? i - 1 : i + 1;
            // At the top or the bottom the move does nothing and the album is not marked modified.
            if (j >= 0 && j < m_model.PhotoCount()) {
                m_model.SwapPhotoItems(i, j);
                selectByCommand({j}, j);
                m_model.SetModified(true);
            }
        }
        // Renumbering runs on every call, even when nothing moved.
        m_model.RenumberPhotos();
    }
    refreshCaptions();
}

void PhotoListEditor::EditDetails(const QString &title, const QString &memoText, bool titlePage) {
    // Edits raised while the editor fills the panel, or made with nothing selected, are ignored.
    if (m_updatingDetails || m_selection.isEmpty())
        return;
    const int row = m_selection.front();
    if (row >= m_model.PhotoCount())
        return;
    // A copy is changed and written back whole through SetPhoto.
    PhotoEntry e = m_model.Photo(row);
    // Keeps the stored text when the memo shows it unchanged.
    const QString description = DescriptionFromMemo(memoText, e.Item.Description);
    // Title and description go into both the sub-items and the item fields; the title also goes
    // into its copy column.
    e.SubItems[album::SubTitle] = title;
    e.SubItems[album::SubTitleCopy] = title;
    e.SubItems[album::SubDescription] = description;
    e.SubItems[album::SubTitlePage] = titlePage ? QStringLiteral("1") : QStringLiteral("0");
    e.Item.Title = title;
    e.Item.Description = description;
    m_model.SetPhoto(row, std::move(e));
    // The panel already shows these texts.
    m_details.Title = title;
    m_details.Description = memoText;
    m_details.TitlePage = titlePage;
    m_model.SetModified(true);
    refreshCaptions();
}

RotationOutcome PhotoListEditor::RotateSelected(int operation) {
    // Without a selection no file is touched and no message is shown.
    if (m_selection.isEmpty() || m_selection.front() >= m_model.PhotoCount())
        return RotationOutcome::NothingSelected;
    const int row = m_selection.front();
    const QString path = m_model.Photo(row).Path();
    RotationOutcome outcome = RotationOutcome::Done;
    int errorNumber = 0;
    // Each rotation result maps to the outcome of the same name.
    switch (RotateFlipPhotoWithBackup(path, operation, &errorNumber)) {
    case PhotoRotationResult::Done:
        outcome = RotationOutcome::Done;
        break;
    case PhotoRotationResult::Missing:
        outcome = RotationOutcome::Missing;
        break;
    case PhotoRotationResult::Empty:
        outcome = RotationOutcome::Empty;
        break;
    case PhotoRotationResult::NotAPicture:
        outcome = RotationOutcome::NotAPicture;
        break;
    case PhotoRotationResult::NoBackup:
        outcome = RotationOutcome::NoBackup;
        break;
    case PhotoRotationResult::NotModified:
        outcome = RotationOutcome::NotModified;
        break;
    case PhotoRotationResult::FormatNotWritable:
        outcome = RotationOutcome::FormatNotWritable;
        break;
    case PhotoRotationResult::Damaged:
        outcome = RotationOutcome::Damaged;
        break;
    case PhotoRotationResult::SeveralPages:
        outcome = RotationOutcome::SeveralPages;
        break;
    case PhotoRotationResult::NotCopiedBack:
        outcome = RotationOutcome::NotCopiedBack;
        break;
    }
    // A failure is reported to the user and returned; the album and the panel stay as they were.
    if (outcome != RotationOutcome::Done) {
        message(RotationMessage(outcome, path, errorNumber));
        return outcome;
    }
    // The album is the same; only the photo file changed.
    emit PhotoFileChanged(row);
    ShowPhotoDetails();
    emit PreviewPaintRequested();
    return outcome;
}

} // namespace photolist
