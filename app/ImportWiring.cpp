#include "app/ImportWiring.h"

#include "app/AlbumWiring.h"
#include "app/StartFormUnit.h"
#include "platform/ProgramObject.h"
#include "platform/Ui.h"
#include "workspace/album/AlbumModel.h"
#include "workspace/import/FormImportCSV.h"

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
    QObject::connect(form.ImportujopisyzdjzplikuCSV1, &QAction::triggered, &form, [&form, model] {
        TFormImportCSV &dialog = importForm(form);
        dialog.ResetImport();
        platform::Ui::Get().ShowModal(&dialog);
        if (!dialog.ImportDone || !model)
            return;
        // Not an edit of the album: Modified stays as it was.
        const int changes = import::ApplyRows(dialog.ImportedRows(), *model);
        platform::Ui::Get().Message(
            QString::fromUtf8("Dane zostały zaktualizowane.\n\nLiczba zmodyfikowanych opisów: ") +
                QString::number(changes),
            QString());
    });
}
