#pragma once
// The HTML album connected to the export dialog: its mode 5 writes through html::HtmlAlbumWriter,
// and the main window's (hidden) HTML album button hands the album over in that mode.
#include "app/AlbumWiring.h"

class TFormEksport;

// Finds the program's export dialog (the installed one, else the main window's child). Once,
// after WireAlbumExport.
void WireHtmlAlbum(TFormMainForm &form, const AlbumWorkspace &album);
// The same with the dialog given.
void WireHtmlAlbum(TFormMainForm &form, const AlbumWorkspace &album, TFormEksport &eksport);
