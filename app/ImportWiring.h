#pragma once
// "Importuj opisy zdjęć z pliku XLS...": titles and descriptions from a workbook onto the photos.
class TFormMainForm;
struct AlbumWorkspace;

void WireImportDescriptions(TFormMainForm &form, const AlbumWorkspace &album);
