#pragma once
// How the main window and the album use the settings dialog.
#include "workspace/album/AlbumController.h"

class TFormUstawieniaProgramu;
namespace tree {
class AlbumTree;
}

namespace settings {

// "Ustawienia programu..." and the tree's "change folders" item: the dialog on its general
// page; a branch of the tree is rebuilt when its folder changed (compared exactly).
void RunProgramSettings(TFormUstawieniaProgramu &form, tree::AlbumTree *tree);

// The album-properties editor: the dialog on its album-information page.
album::AlbumInfoEditor MakeAlbumInfoEditor(TFormUstawieniaProgramu &form);

} // namespace settings
