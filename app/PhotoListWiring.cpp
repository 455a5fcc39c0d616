/*
 * Builds the photo list editor and its controller as children of the main window and ties them to
 * the photo page's widgets. The editor's detail changes are copied into the window's
 * SelectedPhotoPath, and the controller's FitTitleColumn becomes the window's hook. FindPhotoList
 * finds both objects again through the object names set here, among the window's direct children
 * only. Callers elsewhere reach the editor that way.
 */
#include "app/PhotoListWiring.h"

#include "app/StartFormUnit.h"
#include "workspace/album/AlbumController.h"
#include "workspace/photolist/PhotoListController.h"
#include "workspace/photolist/PhotoListEditor.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

PhotoListWorkspace WirePhotoList(TFormMainForm &form, album::AlbumModel &model, album::AlbumController *captions) {
    PhotoListWorkspace w;
    w.Editor = new photolist::PhotoListEditor(model, &form);
    w.Editor->setObjectName(QStringLiteral("PhotoListEditor"));
    // Without a captions controller the editor gets no refresh callback, and captions are not
    // refreshed from its commands.
    if (captions)
        w.Editor->SetRefreshCaptions([captions] { captions->RefreshCaptions(); });

    // The controller is given the window's widgets in one aggregate, so their order must match the
    // controller's parameter order. It is parented to the window and lives as long as the window
    // does.
    w.Controller = new photolist::PhotoListController(
        *w.Editor,
        {form.ListViewImages, 1, form.ListViewStack, form.SpeedButtonIMGAdd, form.SpeedButtonIMGDelete,
         form.SpeedButtonIMGup, form.SpeedButtonIMGDown, form.SpeedButton35, form.SpeedButton39,
         form.SpeedButtonObrot, form.PopupMenu1, form.Timer1, form.PaintBoxGlowneZdjecie, form.AdvGroupBox1,
         form.Label1, form.AdvEditIMGFileName, form.AdvEditTutul, form.MemoOpis,
         form.AdvOfficeCheckBoxPokazZdjecieNaStronieTytulowej},
        nullptr, &form);
    w.Controller->setObjectName(QStringLiteral("PhotoListController"));

    // The window's state follows the editor's.
    photolist::PhotoListEditor *editor = w.Editor;
    // With the form as the context object, Qt drops this connection when the window is destroyed.
    QObject::connect(editor, &photolist::PhotoListEditor::DetailsChanged, &form,
                     [&form](const photolist::PhotoDetails &d) { form.SelectedPhotoPath = d.Path; });
    photolist::PhotoListController *controller = w.Controller;
    // The window calls this hook from resizeEvent, and bindFlow copies it into the activation
    // steps at each activation. Setting it here therefore takes effect even after construction.
    form.Hooks.FitTitleColumn = [controller] { controller->FitTitleColumn(); };
    return w;
}

PhotoListWorkspace FindPhotoList(const TFormMainForm &form) {
    PhotoListWorkspace w;
    // Qt::FindDirectChildrenOnly matches only objects parented straight to the window. Before
    // WirePhotoList runs, both pointers stay null.
    w.Editor =
        form.findChild<photolist::PhotoListEditor *>(QStringLiteral("PhotoListEditor"), Qt::FindDirectChildrenOnly);
    w.Controller = form.findChild<photolist::PhotoListController *>(QStringLiteral("PhotoListController"),
                                                                    Qt::FindDirectChildrenOnly);
    return w;
}
