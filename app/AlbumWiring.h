#pragma once
// The album project, the album tree and the settings dialog, connected to the main window.
class TFormMainForm;
class TFormUstawieniaProgramu;
namespace album {
class AlbumModel;
class AlbumController;
} // namespace album
namespace tree {
class AlbumTree;
}

struct AlbumWorkspace {
    album::AlbumModel *Model = nullptr;           // the open album: texts, photos, Modified
    album::AlbumController *Controller = nullptr; // New, Open, Save, properties, captions
    tree::AlbumTree *Tree = nullptr;              // the album tree's branches and commands
};

// Creates the album objects as children of the main window and connects them to its widgets,
// menus and hooks. `settings` is the program's settings dialog (one is made when null). Once.
AlbumWorkspace WireAlbumWorkspace(TFormMainForm &form, TFormUstawieniaProgramu *settings);
// The objects that WireAlbumWorkspace made (all null before).
AlbumWorkspace FindAlbumWorkspace(const TFormMainForm &form);
