#pragma once
// The album the export tests write: three photos with Polish titles and descriptions.
#include "output/export/ExportProgress.h"
#include "output/export/ExportRequest.h"

#include "../OutputTestSupport.h"

namespace exporttest {

// Records what the runner showed and asks to stop after `abortAfter` photos.
class RecordingProgress : public exporting::ExportProgress {
public:
    int abortAfter = -1;
    int shown = 0;
    int maximum = -1;
    int position = 0;
    bool visible = false;
    void Show(int max) override {
        ++shown;
        maximum = max;
        position = 0;
        visible = true;
    }
    void SetPosition(int p) override { position = p; }
    void Hide() override { visible = false; }
    bool AbortRequested() const override { return abortAfter >= 0 && position >= abortAfter; }
};

inline const QString kTitles[3] = {QStringLiteral("Łódź nocą"), QStringLiteral("Góry Świętokrzyskie"),
                                   QStringLiteral("Żuraw w Gdańsku")};
inline const QString kDescriptions[3] = {QStringLiteral("Światła miasta odbijają się w kałużach."),
                                         QStringLiteral("Łysica o świcie."),
                                         QStringLiteral("Stary port nad Motławą.")};

// Photos of 900 x 600, 400 x 600 and 600 x 400 (they keep their size under the default limits),
// the first and the last marked for the title page.
inline exporting::ExportRequest ThreePhotoAlbum(const QString &dir) {
    exporting::ExportRequest r;
    r.PhotoFiles = {outputtest::FlatJpeg(dir + "lodz.jpg", 900, 600, QColor(200, 40, 40)),
                    outputtest::FlatJpeg(dir + "gory.jpg", 400, 600, QColor(40, 160, 60)),
                    outputtest::FlatJpeg(dir + "zuraw.jpg", 600, 400, QColor(40, 60, 200))};
    r.PhotoTitles = {kTitles[0], kTitles[1], kTitles[2]};
    r.PhotoDescriptions = {kDescriptions[0], kDescriptions[1], kDescriptions[2]};
    r.TitlePagePhotos = {r.PhotoFiles[0], r.PhotoFiles[2]};
    r.AlbumName = QStringLiteral("Wakacje w Polsce – żółty szlak");
    r.AlbumDescription = QStringLiteral("Podróż przez Łódź, Góry Świętokrzyskie i Gdańsk.");
    r.Folder = G().PathAlbumyPDF;
    r.FileName = QStringLiteral("wakacje");
    r.Style.title.background = 0x90EE90;       // band: light green (red in the low byte: 0x90, 0xEE, 0x90)
    r.Style.description.background = 0xF0D0B0; // photo and description areas: (0xB0, 0xD0, 0xF0)
    r.Style.separatorColor = 0x0000C0;         // (0xC0, 0, 0)
    r.Style.separatorSize = 6;                 // a line 3 points wide
    r.Style.author = QString::fromUtf8("Autor zdjęć: Anna Nowak"); // a user's own, so it is published
    return r;
}

} // namespace exporttest
