#include "app/FeatureWiring.h"

#include "app/AlbumWiring.h"
#include "app/Captions.h"
#include "app/ExportWiring.h"
#include "app/HtmlWiring.h"
#include "app/ImportWiring.h"
#include "app/MailWiring.h"
#include "app/PhotoListWiring.h"
#include "app/ScanWiring.h"
#include "app/StartFormUnit.h"
#include "app/UpdateWiring.h"
#include "output/export/FormEksport.h"
#include "output/mail/FormSendMail.h"
#include "platform/ProgramObject.h"
#include "workspace/settings/FormUstawieniaProgramu.h"

void WireFeatures(TFormMainForm &form) {
    // Each feature adds its wiring here: connect the window's actions and buttons to its commands
    // and fill form.Hooks (ConfirmSaveChanges, LoadProject, ResetToNewAlbum, RefreshCaptions,
    // RefreshAlbumTree, ApplyLanguage, FitTitleColumn, AutomaticUpdateCheck).
    // Commands not wired yet do nothing.
    using SettingsForm = platform::ProgramObject<TFormUstawieniaProgramu>;
    const AlbumWorkspace album =
        WireAlbumWorkspace(form, SettingsForm::IsInstalled() ? &SettingsForm::Get() : nullptr);
    WirePhotoList(form, *album.Model, album.Controller);
    WireScanning(form);
    captions::WireCaptions(form);
    WireUpdateCheck(form);
    WireImportDescriptions(form, album);
    using ExportForm = platform::ProgramObject<TFormEksport>;
    WireAlbumExport(form, album, ExportForm::IsInstalled() ? ExportForm::Get() : *new TFormEksport(&form));
    WireHtmlAlbum(form, album);
    using MailForm = platform::ProgramObject<TFormSendMail>;
    WireMailSending(form, album, MailForm::IsInstalled() ? MailForm::Get() : *new TFormSendMail(&form));
}
