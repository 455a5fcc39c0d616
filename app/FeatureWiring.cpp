#include "app/FeatureWiring.h"

#include "app/StartFormUnit.h"

void WireFeatures(TFormMainForm &form) {
    // Each feature adds its wiring here: connect the window's actions and buttons to its commands
    // and fill form.Hooks (ConfirmSaveChanges, LoadProject, ResetToNewAlbum, RefreshCaptions,
    // RefreshAlbumTree, ApplyLanguage, FitTitleColumn, AutomaticUpdateCheck).
    // Commands not wired yet do nothing.
    (void)form;
}
