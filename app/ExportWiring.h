#pragma once
// The album export connected to the main window: the create button hands the album to the export
// dialog (StartAlbumExport) and the album tree shows what it wrote.
#include "app/AlbumWiring.h"

class TFormEksport;

// `eksport` is the program's export dialog. Once.
void WireAlbumExport(TFormMainForm &form, const AlbumWorkspace &album, TFormEksport &eksport);
