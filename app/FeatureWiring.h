#pragma once
// Connects the album features (album project, photo list, album tree, settings, export, mail,
// update check, captions) to the main window: its menu commands, buttons and hooks.
class TFormMainForm;

void WireFeatures(TFormMainForm &form);
