/*
 * Connects the photo description import menu item to the CSV import dialog. Each trigger resets
 * the dialog, shows it modally and, once the import is done, applies the imported rows to the
 * album model. It then refreshes the photo details panel and reports how many descriptions
 * changed. The dialog is the installed program object if there is one, else a child of the main
 * window with that object name, else a new child of the window.
 */
#include "app/ImportWiring.h"

#include "app/AlbumWiring.h"
#include "app/PhotoListWiring.h"
#include "app/StartFormUnit.h"
#include "platform/ProgramObject.h"
#include "platform/Ui.h"
#include "workspace/album/AlbumModel.h"
#include "workspace/import/FormImportCSV.h"
#include "workspace/photolist/PhotoListEditor.h"

#include <QAction>

namespace {

TFormImportCSV &importForm(TFormMainForm &form) {
    using Form = platform::ProgramObject<TFormImportCSV>;
    if (Form::IsInstalled())
        return Form::Get();
    if (auto *own = form.findChild<TFormImportCSV *>(QStringLiteral("FormImportCSV")))
        return *own;
    return *new TFormImportCSV(&form);
}

} // namespace

void WireImportDescriptions(TFormMainForm &form, const AlbumWorkspace &album) {
    album::AlbumModel *model = album.Model;
    // The model is captured by pointer at wiring time. A null model still lets the dialog open,
    // but nothing is applied.
    QObject::connect(form.ImportujopisyzdjzplikuCSV1, &QAction::triggered, &form, [&form, model] {
        TFormImportCSV &dialog = importForm(form);
        dialog.ResetImport();
        platform::Ui::Get().ShowModal(&dialog);
        // A cancelled import or a missing model ends here: no rows are applied and no message is
        // shown.
        if (!dialog.ImportDone || !model)
            return;
        const int changes = import::ApplyRows(dialog.ImportedRows(), *model);
        // The details panel shows the selected photo's new texts, so that an edit there goes on
        // from them rather than writing the old ones back.
        if (photolist::PhotoListEditor *editor = FindPhotoList(form).Editor)
            editor->ShowPhotoDetails();
        // The count shown is whatever ApplyRows returned, so zero is reported too when no
        // description changed.
        platform::Ui::Get().Message(
            QString::fromUtf8("Dane zostały zaktualizowane.\n\nLiczba zmodyfikowanych opisów: ") +
                QString::number(changes),
            QString());
    });
}
