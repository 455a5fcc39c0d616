// The export dialog over the runner: the hand-off from the main window, the name kept across
// activations, the close button stopping a run, and the options the configuration file keeps.
#include "output/composer/PageComposer.h"
#include "output/export/AlbumExportHandOff.h"
#include "output/export/FormEksport.h"
#include "platform/Ui.h"
#include "workspace/tree/AlbumTree.h"

#include "ExportTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

// Fixture for the export dialog: each test drives a real TFormEksport wired to a page composer,
// while the scripted UI answers its modal dialogs, questions and messages.
class FormTest : public outputtest::OutputFixture {
protected:
    // A run needs a composer and a style source before it starts, so both are set here; the style
    // source returns a default PhotoStyle.
    void SetUp() override {
        OutputFixture::SetUp();
        form.Composer = &composer;
        form.StyleSource = [] { return PhotoStyle{}; };
    }

    // Builds an album of the given size by cycling through the three test photos, so 0 gives an
    // empty album and 3 gives each photo once. The name holds ':' and '/', which the hand-off test
    // expects to become '_' in the PDF file name.
    album::AlbumData album(int photos) {
        album::AlbumData a;
        a.Name = QStringLiteral("Góry: lato/zima");
        a.Description = QStringLiteral("Opis albumu");
        const auto r = exporttest::ThreePhotoAlbum(dir);
        for (int i = 0; i < photos; ++i) {
            album::PhotoEntry e;
            e.SubItems[album::SubPath] = r.PhotoFiles[i % 3];
            // Only the second photo is marked for the title page. With three photos,
            // TitlePagePhotos is therefore {PhotoFiles[1]}.
            e.SubItems[album::SubTitlePage] = i == 1 ? "1" : "0";
            e.Item.Title = r.PhotoTitles[i % 3];
            e.Item.Description = r.PhotoDescriptions[i % 3];
            a.Photos.push_back(e);
        }
        return a;
    }

    // The three-photo album handed over for a PDF album "album" in the PDF albums folder.
    void handOverThreePhotos() {
        const auto r = exporttest::ThreePhotoAlbum(dir);
        form.PhotoFiles = r.PhotoFiles;
        form.PhotoTitles = r.PhotoTitles;
        form.PhotoDescriptions = r.PhotoDescriptions;
        form.AdvEditNazwaAlbumu->setText("Album");
        form.AdvEditPDFFileName->setText("album");
        form.AdvDirectoryEditPDFFolder->setText(G().PathAlbumyPDF);
        form.Mode = exporting::ModePdfAlbum;
    }

    composer::AlbumPageComposer composer;
    TFormEksport form;
    platform::ScopedScriptedUi ui;
};

} // namespace

// An empty album returns 0 and shows no modal dialog. In PDF mode it also shows the "no file
// chosen" message and calls the callback once; in HTML mode it does not call the callback.
TEST_F(FormTest, AnEmptyAlbumIsNotExported) {
    int added = 0;
    EXPECT_EQ(exporting::StartAlbumExport(form, album(0), exporting::ModePdfAlbum, [&] { ++added; }), 0);
    EXPECT_EQ(ui->Messages(), QStringList{"Nie wybrano żadnego pliku"});
    EXPECT_EQ(added, 1);
    EXPECT_EQ(exporting::StartAlbumExport(form, album(0), exporting::ModeHtmlAlbum, [&] { ++added; }), 0);
    EXPECT_EQ(added, 1); // the HTML album does not open the add-photos dialog
    for (const auto &shown : ui->History())
        EXPECT_NE(shown.kind, "modal");
}

// The modal answer checks what the hand-off put into the dialog, then clicks the action button
// inside the modal. The run therefore finishes before the dialog is rejected.
TEST_F(FormTest, HandOffFillsTheDialogAndTheTreeIsRebuiltAfterARun) {
    ui->AnswerModal([this](QDialog *) {
        EXPECT_EQ(form.AdvEditPDFFileName->text(), QStringLiteral("Góry_ lato_zima"));
        EXPECT_EQ(form.AdvDirectoryEditPDFFolder->text(), G().PathAlbumyPDF);
        EXPECT_EQ(form.PhotoFiles.size(), 3);
        EXPECT_EQ(form.TitlePagePhotos, QStringList{form.PhotoFiles[1]});
        EXPECT_FALSE(form.AdvProgress1->isVisible());
        form.AdvGlowButtonAction->click();
        return int(QDialog::Rejected);
    });
    // Answers No to the question shown after the run, so the album is not opened.
    ui->AnswerQuestion(platform::Answer::No);
    const int branch = exporting::StartAlbumExport(form, album(3), exporting::ModePdfAlbum, {});
    // A finished run returns the PDF-albums tree kind, so the caller knows which branch to
    // rebuild.
    EXPECT_EQ(branch, tree::KindPdfAlbums);
    EXPECT_EQ(form.CreatedFiles(), QStringList{G().PathAlbumyPDF + QStringLiteral("Góry_ lato_zima.pdf")});
    EXPECT_TRUE(testsupport::QpdfClean(form.CreatedFiles().value(0)));
    EXPECT_TRUE(form.AdvPanelPDF->isEnabled());
    EXPECT_FALSE(form.Busy());

    // Closed without a run: nothing to rebuild.
    ui->AnswerModal([](QDialog *) { return int(QDialog::Rejected); });
    // The form keeps its state from the first call, but no run happens this time, so the result is
    // 0.
    EXPECT_EQ(exporting::StartAlbumExport(form, album(3), exporting::ModePdfAlbum, {}), 0);
}

// The file name is built from the album name with '*' and '?' replaced by '_'. A name the user
// typed survives later activations, an empty field is refilled from the album name, and a new
// hand-off replaces whatever was typed.
TEST_F(FormTest, TheTypedFileNameSurvivesAnotherActivation) {
    form.AdvEditNazwaAlbumu->setText(QStringLiteral("Album*?"));
    form.AlbumHandedOver();
    form.FormActivate();
    EXPECT_EQ(form.AdvEditPDFFileName->text(), QStringLiteral("Album__"));
    form.AdvEditPDFFileName->setText(QStringLiteral("mój album"));
    form.FormActivate(); // back from the settings dialog
    EXPECT_EQ(form.AdvEditPDFFileName->text(), QStringLiteral("mój album"));
    form.AdvEditPDFFileName->clear();
    form.FormActivate();
    EXPECT_EQ(form.AdvEditPDFFileName->text(), QStringLiteral("Album__"));
    form.AdvEditPDFFileName->setText(QStringLiteral("inny"));
    form.AlbumHandedOver(); // a new album named the output again
    form.FormActivate();
    EXPECT_EQ(form.AdvEditPDFFileName->text(), QStringLiteral("Album__"));
}

// A zero-delay timer fires only when the run processes events, which happens after the first
// photo. So the stop request and the refused second click both arrive mid-run.
TEST_F(FormTest, CloseDuringARunStopsItBeforeTheNextPhoto) {
    handOverThreePhotos();
    // Cleared first so that the later check proves the stopped run set it.
    form.Created = false;
    // The click arrives while the run lets window messages through after its first photo.
    QTimer::singleShot(0, form.AdvGlowButtonZamknij, [this] {
        EXPECT_EQ(form.AdvGlowButtonZamknij->text(), "Przerwij");
        EXPECT_FALSE(form.AdvPanelPDF->isEnabled());
        form.AdvGlowButtonZamknij->click();
        form.AdvGlowButtonAction->click(); // a second run is refused while busy
    });
    ui->AnswerQuestion(platform::Answer::No);
    form.AdvGlowButtonActionClick();
    EXPECT_EQ(outputtest::PageSizes(G().PathAlbumyPDF + "album.pdf").size(), 2u); // title page, first photo
    // Only the "run stopped" question appears; the refused second run asks nothing.
    EXPECT_EQ(ui->Questions().size(), 1);
    EXPECT_TRUE(ui->Questions().value(0).startsWith("Tworzenie albumu zostało przerwane."));
    EXPECT_TRUE(form.Created); // the stopped run wrote the album, so the tree must show it
    EXPECT_EQ(form.AdvGlowButtonZamknij->text(), "Zamknij");
    EXPECT_FALSE(form.AbortRequested());
}

// The store's values fill the controls when the form is shown, and edited controls are written
// back to the store when it is hidden.
TEST_F(FormTest, OptionsGoToAndFromTheStore) {
    ExportOptions store;
    store.pdf.scaleMaxW = "1280";
    store.pdf.showStartPage = false;
    store.pdf.authorPosition = 3;
    store.html.frame = false;
    form.SetOptionsStore(&store);
    form.show();
    EXPECT_EQ(form.AdvComboBoxMaxWidth->currentText(), "1280");
    EXPECT_FALSE(form.AdvOfficeCheckBoxStronaStartowa->isChecked());
    EXPECT_EQ(form.AdvComboBoxPDFPolozenieAutora->currentIndex(), 3);
    form.AdvOfficeCheckBoxSkaluj->setChecked(false);
    // Unchecking scaling disables the max-width box.
    EXPECT_FALSE(form.AdvComboBoxMaxWidth->isEnabled());
    form.AdvComboBoxWysokosc->setEditText("777");
    form.hide();
    EXPECT_FALSE(store.pdf.scale);
    EXPECT_EQ(store.pdf.scaleMaxH, "777");
    EXPECT_FALSE(store.html.frame);
}

// A user password with non-ASCII letters stops the run before anything is written. The focus moves
// to that field and the text stays as typed.
TEST_F(FormTest, APolishPasswordIsRefusedWithTheRuleAndNothingIsWritten) {
    handOverThreePhotos();
    form.show();
    form.AdvOfficeCheckBoxProtection->setChecked(true);
    form.AdvEditHaslo->setText(QStringLiteral("Wlasciciel"));
    form.AdvEditUserPass->setText(QStringLiteral("ąęść"));
    form.AdvGlowButtonAction->click();

    ASSERT_EQ(ui->Messages().size(), 1);
    EXPECT_TRUE(ui->Messages()[0].startsWith(QStringLiteral("Pole [Hasło użytkownika] może zawierać tylko "
                                                            "drukowalne znaki ASCII")))
        << ui->Messages()[0].toStdString();
    EXPECT_TRUE(ui->Questions().isEmpty());
    // The PDF folder stays empty, which shows that no partial file was left behind.
    EXPECT_TRUE(QDir(G().PathAlbumyPDF).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(form.CreatedFiles().isEmpty());
    EXPECT_EQ(form.focusWidget(), form.AdvEditUserPass);
    EXPECT_TRUE(form.AdvPanelPDF->isEnabled());
    EXPECT_EQ(form.AdvEditUserPass->text(), QStringLiteral("ąęść")) << "what was typed stays";
}

// The progress bar makes the dialog grow while the album is written; after the run the dialog must
// return to its size from before the run.
TEST_F(FormTest, ARunLeavesTheDialogAsLargeAsBefore) {
    QSize before, during, after;
    ui->AnswerModal([&](QDialog *d) {
        // Pending layout requests are flushed first, so the "before" size is the settled one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        before = d->size();
        // The progress bar is shown (and the dialog grows) while the album is written.
        QObject::connect(form.AdvProgress1, &QProgressBar::valueChanged, d, [&] {
            // The size is recorded only while the progress bar is visible, so "during" really
            // reflects the grown dialog.
            if (form.AdvProgress1->isVisible())
                during = d->size();
        });
        form.AdvGlowButtonAction->click();
        after = d->size();
        return int(QDialog::Rejected);
    });
    ui->AnswerQuestion(platform::Answer::No); // do not open the album
    exporting::StartAlbumExport(form, album(3), exporting::ModePdfAlbum, {});
    ASSERT_EQ(form.CreatedFiles().size(), 1);
    EXPECT_TRUE(testsupport::QpdfClean(form.CreatedFiles().front()));
    // Each size must have been captured, or the final comparison would prove nothing.
    ASSERT_TRUE(before.isValid());
    EXPECT_TRUE(during.isValid());
    EXPECT_EQ(after, before);
}
