#include "app/HtmlWiring.h"

#include "app/StartFormUnit.h"
#include "output/export/AlbumExportHandOff.h"
#include "output/export/FormEksport.h"
#include "output/html/HtmlAlbumWriter.h"
#include "platform/ProgramObject.h"
#include "workspace/album/AlbumModel.h"
#include "workspace/tree/AlbumTree.h"

#include <QPushButton>
#include <QRadioButton>

void WireHtmlAlbum(TFormMainForm &form, const AlbumWorkspace &album) {
    using ExportForm = platform::ProgramObject<TFormEksport>;
    TFormEksport *eksport = ExportForm::IsInstalled() ? &ExportForm::Get() : form.findChild<TFormEksport *>();
    if (eksport)
        WireHtmlAlbum(form, album, *eksport);
}

void WireHtmlAlbum(TFormMainForm &form, const AlbumWorkspace &album, TFormEksport &eksport) {
    // The writer reads the "titles on the photos" choice from the dialog at the moment it runs.
    TFormEksport *dialog = &eksport;
    eksport.HtmlWriter = [dialog](const exporting::ExportRequest &request,
                                  composer::AlbumPageComposer &composer, exporting::ExportProgress &progress,
                                  exporting::ExportOutcome &outcome) {
        html::HtmlAlbumWriter writer;
        writer.TitlesOnPhotos = dialog->AdvOfficeRadioButtonHTMLTytulNaZdjeciu->isChecked();
        writer.Write(request, composer, progress, outcome);
    };

    // AdvGlowButtonAlbumHTMLClick: StartAlbumExport in the HTML album mode. The button stays
    // hidden in the main window; nothing shows it.
    album::AlbumModel *model = album.Model;
    tree::AlbumTree *albumTree = album.Tree;
    if (!model)
        return;
    QObject::connect(form.AdvGlowButtonAlbumHTML, &QPushButton::clicked, dialog, [dialog, model, albumTree] {
        const int branch =
            exporting::StartAlbumExport(*dialog, model->Data(), exporting::ModeHtmlAlbum, [] {});
        if (branch != 0 && albumTree)
            albumTree->RebuildAlbumTreeBranch(branch);
    });
}
