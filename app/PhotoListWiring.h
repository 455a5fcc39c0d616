#pragma once
// The photo list editor connected to the main window's photo list page.
class TFormMainForm;
namespace album {
class AlbumModel;
class AlbumController;
} // namespace album
namespace photolist {
class PhotoListEditor;
class PhotoListController;
} // namespace photolist

struct PhotoListWorkspace {
    photolist::PhotoListEditor *Editor = nullptr;         // the commands and the details' state
    photolist::PhotoListController *Controller = nullptr; // the page's widgets, views and preview
};

// Creates the editor for the open album as children of the main window and connects it to the
// photo list page and the FitTitleColumn hook. Once.
PhotoListWorkspace WirePhotoList(TFormMainForm &form, album::AlbumModel &model, album::AlbumController *captions);
// The objects that WirePhotoList made (null before).
PhotoListWorkspace FindPhotoList(const TFormMainForm &form);
