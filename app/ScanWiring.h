#pragma once
// The scan command connected to the main window: the "Skaner" button shows the scan dialog and
// appends the kept picture to the photo list.
class TFormMainForm;
class TFormSkanuj;

// skanuj: the scan dialog to use; null takes the program's FormSkanuj (or makes one as a child of
// the window when none is installed). Once, after the photo list is wired.
void WireScanning(TFormMainForm &form, TFormSkanuj *skanuj = nullptr);
