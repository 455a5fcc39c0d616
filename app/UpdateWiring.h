#pragma once
// The update check in the main window: the automatic check of every activation and the help
// menu's "Sprawdź czy jest nowa wersja", which opens the update page at once.
class TFormMainForm;

void WireUpdateCheck(TFormMainForm &form);
