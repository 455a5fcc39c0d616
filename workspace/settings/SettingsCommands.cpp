/*
 * Connects the settings dialog to the album tree and to the album. One function shows the dialog
 * on its general page and afterwards rebuilds each tree branch whose folder value changed. The
 * other returns an editor callback that fills the album-information page, shows the dialog, and
 * copies the edited fields back only when the dialog was accepted.
 */
#include "workspace/settings/SettingsCommands.h"

#include "platform/ProgramGlobals.h"
#include "platform/Ui.h"
#include "workspace/settings/FormUstawieniaProgramu.h"
#include "workspace/tree/AlbumTree.h"

namespace settings {

void RunProgramSettings(TFormUstawieniaProgramu &form, tree::AlbumTree *tree) {
    // Linux file names are case-sensitive: folders that differ only in case are different folders.
    const QString oldProjects = G().PathPlikiProjektow;
    // The old values are taken before the modal dialog runs, because saving in the dialog writes
    // the new folders straight into G().
    const QString oldPdf = G().PathAlbumyPDF;
    form.SetSettingsPage(PageGeneral);
    platform::Ui::Get().ShowModal(&form);
    // Without a tree the dialog still runs; there is just nothing to rebuild.
    if (!tree)
        return;
    if (G().PathPlikiProjektow != oldProjects)
        tree->RebuildAlbumTreeBranch(tree::KindProjects);
    if (G().PathAlbumyPDF != oldPdf)
        tree->RebuildAlbumTreeBranch(tree::KindPdfAlbums);
}

album::AlbumInfoEditor MakeAlbumInfoEditor(TFormUstawieniaProgramu &form) {
    // The form is captured by reference, so it must outlive the returned editor.
    return [&form](album::AlbumInfoFields &fields, const QString &projectFile) {
        form.SetAlbumInfo(fields.Name, fields.Description, fields.CommonTitle);
        form.SetProjectFile(projectFile);
        // On any result but Accepted, the fields are left untouched and the editor returns false.
        if (platform::Ui::Get().ShowModal(&form) != QDialog::Accepted)
            return false;
        const AlbumInfoControls &info = form.Logic().AlbumInfo;
        // The three fields are replaced from the logic's AlbumInfo; the project file path is not
        // copied back.
        fields = {info.NazwaAlbumu, info.Opis, info.WspolnyTytul};
        return true;
    };
}

} // namespace settings
