// The export dialog keeps its size over a run: the progress bar's room goes with the bar.
#include "output/composer/PageComposer.h"
#include "output/export/AlbumExportHandOff.h"
#include "output/export/FormEksport.h"
#include "platform/Ui.h"

#include "ExportTestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

class DialogSizeTest : public outputtest::OutputFixture {
protected:
    void SetUp() override {
        OutputFixture::SetUp();
        form.Composer = &composer;
        form.StyleSource = [] { return PhotoStyle{}; };
    }
    composer::AlbumPageComposer composer;
    TFormEksport form;
    platform::ScopedScriptedUi ui;
};

} // namespace

TEST_F(DialogSizeTest, ARunLeavesTheDialogAsLargeAsBefore) {
    album::AlbumData a;
    a.Name = QStringLiteral("Lato");
    const auto r = exporttest::ThreePhotoAlbum(dir);
    for (int i = 0; i < 3; ++i) {
        album::PhotoEntry e;
        e.SubItems[album::SubPath] = r.PhotoFiles[i];
        e.Item.Title = r.PhotoTitles[i];
        a.Photos.push_back(e);
    }
    QSize before, during, after;
    ui->AnswerModal([&](QDialog *d) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        before = d->size();
        // The bar is shown (and the dialog grows) while the album is written.
        QObject::connect(form.AdvProgress1, &QProgressBar::valueChanged, d, [&] {
            if (form.AdvProgress1->isVisible())
                during = d->size();
        });
        form.AdvGlowButtonAction->click();
        after = d->size();
        return int(QDialog::Rejected);
    });
    ui->AnswerQuestion(platform::Answer::No); // do not open the album
    exporting::StartAlbumExport(form, a, exporting::ModePdfAlbum, {});
    ASSERT_FALSE(form.CreatedFiles().isEmpty());
    EXPECT_TRUE(testsupport::QpdfClean(form.CreatedFiles().front()));
    ASSERT_TRUE(before.isValid());
    EXPECT_TRUE(during.isValid());
    EXPECT_EQ(after, before);
}
