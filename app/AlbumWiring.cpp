/*
 * Builds the album model, controller and tree as children of the main window, links them to each
 * other and to the window's widgets, menu actions and hook functions, and returns pointers to all
 * three. Each gets a fixed object name, so FindAlbumWorkspace can recover the same objects later
 * by a direct-child lookup on the window. The settings dialog is used when passed in, or created
 * as a window child, and it edits the style held in the window's settings. The window's Modified
 * flag mirrors the model through a signal. The hooks let window code reach the controller and the
 * tree without knowing their types.
 */
#include "app/AlbumWiring.h"

#include "app/StartFormUnit.h"
#include "workspace/album/AlbumController.h"
#include "workspace/album/AlbumWindowBinding.h"
#include "workspace/settings/FormUstawieniaProgramu.h"
#include "workspace/settings/SettingsCommands.h"
#include "workspace/tree/AlbumTree.h"
#include "workspace/tree/AlbumTreeView.h"

#include <QAction>

AlbumWorkspace WireAlbumWorkspace(TFormMainForm &form, TFormUstawieniaProgramu *settingsForm) {
    // With no dialog passed in, a new one is parented to the window, so the window's object tree
    // owns and deletes it.
    if (!settingsForm)
        settingsForm = new TFormUstawieniaProgramu(&form);
    // The dialog edits the photo style that config.ini fills and the album output reads.
    settingsForm->Logic().SetStyleStore(&form.Settings.Style);

    AlbumWorkspace w;
    w.Model = new album::AlbumModel(&form);
    // These object names must match the strings FindAlbumWorkspace searches for; renaming one here
    // leaves that field null there.
    w.Model->setObjectName(QStringLiteral("AlbumModel"));
    w.Controller = new album::AlbumController(*w.Model, &form);
    w.Controller->setObjectName(QStringLiteral("AlbumController"));
    w.Tree = new tree::AlbumTree(&form);
    w.Tree->setObjectName(QStringLiteral("AlbumTree"));
    // The controller and the tree point at each other, and both links are set before any view,
    // binding or menu connection below can call into them.
    w.Controller->SetTree(w.Tree);
    w.Tree->SetAlbum(w.Controller);
    w.Controller->SetAlbumInfoEditor(settings::MakeAlbumInfoEditor(*settingsForm));

    album::AlbumModel *model = w.Model;
    album::AlbumController *controller = w.Controller;
    tree::AlbumTree *tree = w.Tree;

    // The binding is parented to the form and its pointer is dropped; Qt parent ownership keeps it
    // alive as long as the window.
    new album::AlbumWindowBinding(*controller,
                                  {&form, form.HTMLabel1, form.AdvOfficePager1,
                                   form.AdvOfficePagerImagesToPDF, form.AdvEditNazwaAlbumu,
                                   form.MemoOpisAlbumu, form.EditWspolnyTytul, form.ListViewImages, 1},
                                  &form);
    auto *treeView = new tree::AlbumTreeView(*tree,
                                             {form.TreeViewAlbumy, form.PopupMenuAlbumy, form.NowyProjekt,
                                              form.Otwrzprojekt1, form.N12, form.Waciwoci1, form.PokazAlbum,
                                              form.Wylijalbummailem1, form.UsunAlbum},
                                             &form);
    // Roots 0 and 1 are stored on the form as the project and PDF album roots; no HTML root is
    // taken, so HtmlAlbumsRoot is explicitly null.
    form.ProjectsRoot = treeView->RootItem(0);
    form.PdfAlbumsRoot = treeView->RootItem(1);
    form.HtmlAlbumsRoot = nullptr;

    // The window's flag follows the album's.
    form.Modified = model->Modified();
    QObject::connect(model, &album::AlbumModel::ModifiedChanged, &form,
                     [&form](bool m) { form.Modified = m; });

    // One callable serves both the tree's folder-change callback and the settings menu action, so
    // both open the same dialog with the same tree.
    auto runSettings = [settingsForm, tree] { settings::RunProgramSettings(*settingsForm, tree); };
    tree->OnChangeFolders = runSettings;

    QObject::connect(form.Nowy1, &QAction::triggered, controller, &album::AlbumController::Nowy1Click);
    QObject::connect(form.Otwrz1, &QAction::triggered, controller, &album::AlbumController::Otwrz1Click);
    QObject::connect(form.Zapisz1, &QAction::triggered, controller, &album::AlbumController::Zapisz1Click);
    // The lambda always passes true, whatever checked state the action's signal carries.
    QObject::connect(form.Zapiszjako1, &QAction::triggered, controller,
                     [controller] { controller->Zapiszjako1Click(true); });
    QObject::connect(form.WaciwocialbumuPDF1, &QAction::triggered, controller,
                     &album::AlbumController::WaciwocialbumuPDF1Click);
    // The old config path is copied from the form at click time, not at wiring time, so a path set
    // later is still used.
    QObject::connect(form.ImportujprojektyialbumyzprogramuVellumo1, &QAction::triggered, tree, [&form, tree] {
        tree->OldConfigFile = form.OldConfigFile;
        tree->ImportujprojektyialbumyzprogramuVellumo1Click();
    });
    QObject::connect(form.Ustawieniaprogramu1, &QAction::triggered, tree, runSettings);

    form.Hooks.ConfirmSaveChanges = [controller] { return controller->ConfirmSaveChanges(); };
    form.Hooks.LoadProject = [controller](const QString &path) {
        // The hook reports success only when LoadProjectFile returns exactly 1; any other result
        // becomes false.
        return controller->LoadProjectFile(path, false) == 1;
    };
    form.Hooks.ResetToNewAlbum = [controller] { controller->ResetToNewAlbum(); };
    form.Hooks.RefreshCaptions = [controller] { controller->RefreshCaptions(); };
    form.Hooks.RefreshAlbumTree = [&form, tree] {
        tree->OldConfigFile = form.OldConfigFile;
        tree->RefreshAlbumTree(true, true, true, false);
    };
    return w;
}

AlbumWorkspace FindAlbumWorkspace(const TFormMainForm &form) {
    AlbumWorkspace w;
    // Only objects parented directly to the window are found, so each field is null until
    // WireAlbumWorkspace has run.
    w.Model = form.findChild<album::AlbumModel *>(QStringLiteral("AlbumModel"), Qt::FindDirectChildrenOnly);
    w.Controller = form.findChild<album::AlbumController *>(QStringLiteral("AlbumController"),
                                                            Qt::FindDirectChildrenOnly);
    w.Tree = form.findChild<tree::AlbumTree *>(QStringLiteral("AlbumTree"), Qt::FindDirectChildrenOnly);
    return w;
}
