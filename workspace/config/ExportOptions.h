#pragma once
// The PDF and HTML album options that the export dialog shows and the configuration file keeps.
#include <QString>

struct PdfAlbumOptions {
    bool scale = true;            // AdvOfficeCheckBoxSkaluj
    QString scaleMaxW = "900";    // AdvComboBoxMaxWidth text, kept as typed
    QString scaleMaxH = "600";    // AdvComboBoxWysokosc text, kept as typed
    int authorPosition = 1;       // AdvComboBoxPDFPolozenieAutora item index
    bool showStartPage = true;    // AdvOfficeCheckBoxStronaStartowa
    bool showTitles = true;       // AdvOfficeCheckBoxPokazTytulZdjec
    bool showDescriptions = true; // AdvOfficeCheckBoxPokazOpisyZdjec
    bool operator==(const PdfAlbumOptions &) const = default;
};

struct HtmlAlbumOptions {
    QString scaleMaxW = "900";  // AdvComboBoxskalujSzerokosc text
    QString scaleMaxH = "600";  // AdvComboBoxskalujWysokosc text
    bool insertTitle = true;    // AdvOfficeCheckBoxWstawTytul
    bool titleAbove = false;    // AdvOfficeCheckBoxTytulGoraZdjecia
    bool addAuthorInfo = true;  // AdvOfficeCheckBoxDolaczInfoOAutorze
    bool frame = true;          // AdvOfficeCheckBoxRamkaNaOkoloZdjec
    bool operator==(const HtmlAlbumOptions &) const = default;
};

struct ExportOptions {
    PdfAlbumOptions pdf;
    HtmlAlbumOptions html;
    bool operator==(const ExportOptions &) const = default;
};
