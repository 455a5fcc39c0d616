#pragma once
// The album the export tests write: three photos with Polish titles and descriptions.
#include "output/composer/PageComposer.h"
#include "output/export/ExportProgress.h"
#include "output/export/ExportRequest.h"
#include "output/export/ExportRunner.h"
#include "platform/Ui.h"

#include "../OutputTestSupport.h"

#include <QRegularExpression>

#include <vector>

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

// Writes the album, answering "No" to opening it: the path of the one PDF written, which qpdf finds
// clean; empty, with the failure recorded, otherwise.
inline QString WriteAlbum(composer::AlbumPageComposer &composer, RecordingProgress &progress,
                          platform::ScriptedUi &ui, const exporting::ExportRequest &r) {
    ui.AnswerQuestion(platform::Answer::No);
    exporting::ExportRunner runner(composer, progress);
    const auto outcome = runner.Run(r);
    const QString pdf = G().PathAlbumyPDF + r.FileName + ".pdf";
    if (outcome.createdFiles != QStringList{pdf}) {
        ADD_FAILURE() << "written: " << outcome.createdFiles.join(", ").toStdString();
        return {};
    }
    const auto clean = testsupport::QpdfClean(pdf);
    if (!clean) {
        ADD_FAILURE() << clean.message();
        return {};
    }
    return pdf;
}

struct Word {
    double xMin, yMin, xMax, yMax;
    QString text;
};
struct BboxPage {
    double width, height;
    std::vector<Word> words;
};

// The pages and words of `pdftotext -bbox`.
inline std::vector<BboxPage> Bboxes(const QString &pdf) {
    const QString html =
        QString::fromUtf8(testsupport::RunTool("pdftotext", {"-bbox", "-enc", "UTF-8", pdf, "-"}).out);
    const QRegularExpression pageRe(R"re(<page width="([\d.]+)" height="([\d.]+)">)re");
    const QRegularExpression wordRe(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<BboxPage> pages;
    for (const QString &chunk : html.split("</page>")) {
        const auto p = pageRe.match(chunk);
        if (!p.hasMatch())
            continue;
        BboxPage page{p.captured(1).toDouble(), p.captured(2).toDouble(), {}};
        for (auto it = wordRe.globalMatch(chunk, p.capturedEnd()); it.hasNext();) {
            const auto w = it.next();
            page.words.push_back({w.captured(1).toDouble(), w.captured(2).toDouble(), w.captured(3).toDouble(),
                                  w.captured(4).toDouble(), w.captured(5)});
        }
        pages.push_back(page);
    }
    return pages;
}

// Records a failure for every word that does not lie `margin` points or more inside both side edges
// of its page (give or take `slack`); the number of words.
inline int ExpectWordsWithin(const std::vector<BboxPage> &pages, double margin, double slack) {
    int words = 0;
    for (size_t p = 0; p < pages.size(); ++p)
        for (const Word &w : pages[p].words) {
            ++words;
            EXPECT_GE(w.xMin, margin - slack) << "page " << p + 1 << ": " << w.text.toStdString();
            EXPECT_LE(w.xMax, pages[p].width - margin + slack)
                << "page " << p + 1 << " (" << pages[p].width << " wide): " << w.text.toStdString();
        }
    return words;
}

} // namespace exporttest
