/*
 * Connects the Skaner button to the scan dialog. Each click runs the scan command, and a kept
 * picture's path goes to the photo list editor's add command.
 */
#include "app/ScanWiring.h"

#include "app/PhotoListWiring.h"
#include "app/StartFormUnit.h"
#include "photos/scan/FormSkanuj.h"
#include "photos/scan/ScanHandOff.h"
#include "platform/ProgramObject.h"
#include "workspace/photolist/PhotoListEditor.h"

#include <QStringList>
#include <QToolButton>

void WireScanning(TFormMainForm &form, TFormSkanuj *dialog) {
    using ScanForm = platform::ProgramObject<TFormSkanuj>;
    // A given dialog is used as is; otherwise the installed program object is used, or a new child
    // of the window.
    if (!dialog)
        dialog = ScanForm::IsInstalled() ? &ScanForm::Get() : new TFormSkanuj(&form);
    TFormSkanuj &skanuj = *dialog;
    // SpeedButton1Click: the photo entry, Modified and the captions come from the photo list's own
    // add command.
    QObject::connect(form.SpeedButton1, &QToolButton::clicked, &skanuj, [&form, &skanuj] {
        // The editor is looked up at each scan, so if the photo list was never wired, the scanned
        // picture is not added.
        scan::RunScanCommand(skanuj, [&form](const QString &path) {
            if (photolist::PhotoListEditor *editor = FindPhotoList(form).Editor)
                editor->AddPhotoFiles(QStringList{path});
        });
    });
}
