#include "app/ExportWiring.h"

#include "app/StartFormUnit.h"
#include "output/export/AlbumExportHandOff.h"
#include "output/export/FormEksport.h"
#include "workspace/album/AlbumModel.h"
#include "workspace/tree/AlbumTree.h"

#include <QPushButton>
#include <QToolButton>

void WireAlbumExport(TFormMainForm &form, const AlbumWorkspace &album, TFormEksport &eksport) {
    // The dialog shows and keeps the options that config.ini holds, and composes with the style
    // that the settings dialog edits.
    eksport.SetOptionsStore(&form.Settings.Export);
    eksport.StyleSource = [&form] { return form.Settings.Style; };
    album::AlbumModel *model = album.Model;
    tree::AlbumTree *albumTree = album.Tree;
    QObject::connect(
        form.AdvGlowButtonPDFWstaw, &QPushButton::clicked, &eksport, [&form, &eksport, model, albumTree] {
            // AdvGlowButtonPDFWstawClick: StartAlbumExport with the PDF album mode.
            const int branch = exporting::StartAlbumExport(eksport, model->Data(), exporting::ModePdfAlbum,
                                                           [&form] { form.SpeedButtonIMGAdd->click(); });
            if (branch != 0 && albumTree)
                albumTree->RebuildAlbumTreeBranch(branch);
        });
}
