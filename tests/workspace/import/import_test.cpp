#include "workspace/import/FormImportCSV.h"

#include "TestSupport.h"
#include "platform/Ui.h"
#include "workspace/album/AlbumModel.h"
#include "workspace/import/ImportRows.h"
#include "workspace/import/SpreadsheetGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

QString fixture(const char *name) {
    return QStringLiteral(VELLUMO_TEST_DATA "/") + QString::fromLatin1(name);
}

QString u8(const char *text) {
    return QString::fromUtf8(text);
}

album::PhotoEntry photo(const QString &folder, const QString &name) {
    album::PhotoEntry p;
    p.SubItems[album::SubFileName] = name;
    p.SubItems[album::SubFolder] = folder;
    p.SubItems[album::SubPath] = folder + name;
    p.SubItems[album::SubTitle] = p.SubItems[album::SubTitleCopy] = p.Item.Title = "old " + name;
    p.SubItems[album::SubDescription] = p.Item.Description = "old description";
    return p;
}

TEST(SpreadsheetGrid, ReadsTheFirstSheetAsTexts) {
    QString error;
    const std::optional<import::SpreadsheetGrid> grid = import::LoadXls(fixture("titles.xls"), &error);
    ASSERT_TRUE(grid) << error.toStdString();
    EXPECT_EQ(grid->RowCount(), 7);
    EXPECT_EQ(grid->columnCount, 3);
    EXPECT_EQ(import::ColumnCaptions(*grid), QStringList({"Plik", u8("Tytuł"), "Opis"}));
    EXPECT_EQ(grid->Cell(1, 1), u8("Plaża"));
    EXPECT_EQ(grid->Cell(2, 2), u8("Tatry zimą"));
    EXPECT_EQ(grid->Cell(4, 0), ""); // an empty row inside the used range
    EXPECT_EQ(grid->Cell(6, 1), "12");
    EXPECT_EQ(grid->Cell(6, 2), "3.5");
    EXPECT_EQ(grid->Cell(7, 0), "");
    EXPECT_EQ(grid->Cell(0, 3), "");
}

TEST(SpreadsheetGrid, HoldsTheUsedRangeWhereverTheTableStarts) {
    // The table starts at B3; row 2 of it is empty and the last row holds only a description.
    QString error;
    const std::optional<import::SpreadsheetGrid> grid = import::LoadXls(fixture("table_at_b3.xls"), &error);
    ASSERT_TRUE(grid) << error.toStdString();
    EXPECT_EQ(grid->RowCount(), 5);
    EXPECT_EQ(grid->columnCount, 3);
    EXPECT_EQ(import::ColumnCaptions(*grid), QStringList({"Plik", u8("Tytuł"), "Opis"}));
    EXPECT_EQ(grid->rows[1], QStringList({"beach.jpg", u8("Plaża"), u8("Słońce i piasek")}));
    EXPECT_EQ(grid->rows[2], QStringList(3, QString()));
    EXPECT_EQ(grid->rows[3], QStringList({"GORY.JPG", u8("Góry"), ""}));
    EXPECT_EQ(grid->rows[4], QStringList({"", "", "tylko opis"}));
}

TEST(SpreadsheetGrid, BrokenOrMissingWorkbookIsAnError) {
    const QString broken = testsupport::TestDir() + "broken.xls";
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Plik;Tytul\nbeach.jpg;Plaza\n");
    f.close();
    QString error;
    EXPECT_FALSE(import::LoadXls(broken, &error));
    EXPECT_FALSE(error.isEmpty());
    // A workbook cut short.
    QFile whole(fixture("titles.xls"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QString cut = testsupport::TestDir() + "cut.xls";
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(whole.read(3000));
    out.close();
    EXPECT_FALSE(import::LoadXls(cut));
    EXPECT_FALSE(import::LoadXls(testsupport::TestDir() + "missing.xls"));
}

TEST(ImportMatching, OnlyLettersAToZIgnoreCase) {
    struct Case {
        const char *a, *b;
        bool same;
    } cases[] = {
        {"beach.jpg", "BEACH.JPG", true},
        {"Beach.Jpg", "beach.jpg", true},
        {"łąka.jpg", "ŁĄKA.jpg", false},
        {"łąka.jpg", "łąKA.JPG", true},
        {"beach.jpg", "beach.jpg ", false},
        {"beach.jpg", "beach.jpeg", false},
        {"", "", true},
        {"a_b.jpg", "A_B.JPG", true},
        {"é.jpg", "É.jpg", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(import::SameFileName(u8(c.a), u8(c.b)), c.same) << c.a << " / " << c.b;
}

TEST(ImportMatching, RowsGoOntoEveryMatchingPhotoAndTheLastRowWins) {
    std::vector<album::PhotoEntry> photos = {photo("/a/", "beach.jpg"), photo("/b/", "BEACH.JPG"),
                                             photo("/a/", "gory.jpg"), photo("/a/", u8("ŁĄKA.jpg")),
                                             photo("/a/", "other.jpg")};
    const std::vector<import::ImportRow> rows = {{"beach.jpg", u8("Plaża"), "first"},
                                                 {"GORY.JPG", u8("Góry"), ""},
                                                 {u8("łąka.jpg"), u8("Łąka"), "meadow"},
                                                 {"beach.jpg", "second", "second description"}};
    EXPECT_EQ(import::ApplyRows(rows, photos), 5);
    for (int i : {0, 1}) {
        EXPECT_EQ(photos[i].SubItems[album::SubTitle], "second");
        EXPECT_EQ(photos[i].SubItems[album::SubTitleCopy], "second");
        EXPECT_EQ(photos[i].SubItems[album::SubDescription], "second description");
        EXPECT_EQ(photos[i].Item.Title, "second");
        EXPECT_EQ(photos[i].Item.Description, "second description");
    }
    EXPECT_EQ(photos[2].Item.Title, u8("Góry"));
    EXPECT_EQ(photos[2].Item.Description, "");
    EXPECT_EQ(photos[3].Item.Title, "old " + u8("ŁĄKA.jpg"));
    EXPECT_EQ(photos[4].Item.Title, "old other.jpg");
}

TEST(ImportMatching, TheAlbumIsNotMarkedModified) {
    album::AlbumModel model;
    model.AppendPhoto(photo("/a/", "beach.jpg"));
    model.AppendPhoto(photo("/a/", "other.jpg"));
    model.SetModified(false);
    EXPECT_EQ(import::ApplyRows({{"BEACH.jpg", "T", "D"}}, model), 1);
    EXPECT_FALSE(model.Modified());
    EXPECT_EQ(model.Photo(0).Item.Title, "T");
    EXPECT_EQ(model.Photo(0).SubItems[album::SubDescription], "D");
    EXPECT_EQ(model.Photo(1).Item.Title, "old other.jpg");
}

class ImportDialogTest : public ::testing::Test {
protected:
    void load(const QString &path) {
        form.ResetImport();
        form.CSVFileName->setText(path);
        form.Button2Click();
    }
    platform::ScopedScriptedUi ui;
    TFormImportCSV form;
};

TEST_F(ImportDialogTest, LoadListsTheColumnsAndImportReadsEveryRow) {
    load(fixture("titles.xls"));
    for (QComboBox *c : {form.AdvComboBoxPolePlik, form.AdvComboBoxPoleTytul, form.AdvComboBoxPoleOpis})
        ASSERT_EQ(c->count(), 3);
    EXPECT_EQ(form.AdvComboBoxPoleTytul->itemText(1), u8("Tytuł"));
    EXPECT_EQ(form.AdvComboBoxPolePlik->currentIndex(), 0);
    EXPECT_EQ(form.AdvComboBoxPoleTytul->currentIndex(), 1);
    EXPECT_EQ(form.AdvComboBoxPoleOpis->currentIndex(), 2);

    form.ImportujDane(true);
    EXPECT_TRUE(form.ImportDone);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(ui->Messages(), QStringList{u8("Dane zostały wczytane:\n\nLiczba pozycji w pliku: 6")});
    EXPECT_EQ(form.ImportFileNames,
              QStringList({"beach.jpg", "GORY.JPG", u8("łąka.jpg"), "", "beach.jpg", "liczby.jpg"}));
    EXPECT_EQ(form.ImportTitles[4], u8("Plaża o zmierzchu"));
    EXPECT_EQ(form.ImportDescriptions[5], "3.5");

    // Any change of the file name withdraws the import.
    form.CSVFileName->setText(fixture("header_only.xls"));
    EXPECT_FALSE(form.ImportDone);
}

TEST_F(ImportDialogTest, TableAwayFromA1MapsItsOwnCaptionRow) {
    load(fixture("table_at_b3.xls"));
    for (QComboBox *c : {form.AdvComboBoxPolePlik, form.AdvComboBoxPoleTytul, form.AdvComboBoxPoleOpis}) {
        ASSERT_EQ(c->count(), 3);
        EXPECT_EQ(c->itemText(0), "Plik");
    }
    EXPECT_EQ(form.AdvComboBoxPolePlik->currentText(), "Plik");
    EXPECT_EQ(form.AdvComboBoxPoleTytul->currentText(), u8("Tytuł"));
    EXPECT_EQ(form.AdvComboBoxPoleOpis->currentText(), "Opis");

    form.ImportujDane(true);
    EXPECT_EQ(ui->Messages(), QStringList{u8("Dane zostały wczytane:\n\nLiczba pozycji w pliku: 4")});
    EXPECT_EQ(form.ImportFileNames, QStringList({"beach.jpg", "", "GORY.JPG", ""}));
    EXPECT_EQ(form.ImportTitles, QStringList({u8("Plaża"), "", u8("Góry"), ""}));
    EXPECT_EQ(form.ImportDescriptions, QStringList({u8("Słońce i piasek"), "", "", "tylko opis"}));
}

TEST_F(ImportDialogTest, ColumnsCanBeRemappedOrLeftOut) {
    load(fixture("titles.xls"));
    form.AdvComboBoxPoleTytul->setCurrentIndex(-1); // no title column
    form.AdvComboBoxPoleOpis->setCurrentIndex(1);   // the titles as descriptions
    form.AdvOfficeCheckBoxNaglowki->setChecked(false);
    form.ImportujDane(true);
    ASSERT_EQ(form.ImportFileNames.size(), 7);
    EXPECT_EQ(form.ImportFileNames[0], "Plik"); // the caption row is a row now
    EXPECT_EQ(form.ImportTitles, QStringList(7, QString()));
    EXPECT_EQ(form.ImportDescriptions[1], u8("Plaża"));
}

TEST_F(ImportDialogTest, PreviewShowsRowsUntilCancelAndImportsNothing) {
    load(fixture("titles.xls"));
    ui->AnswerQuestion(platform::Answer::Ok);
    ui->AnswerQuestion(platform::Answer::Cancel);
    form.Button1Click();
    ASSERT_EQ(ui->History().size(), 2u);
    EXPECT_EQ(ui->History()[0].caption, u8("Podgląd danych"));
    EXPECT_EQ(ui->History()[0].text, u8("Nazwa pliku: beach.jpg\nTytuł: Plaża\nOpis: Słońce i piasek\n\n"
                                        "Kliknij OK, aby zobaczyć nastęny rekord."));
    EXPECT_TRUE(ui->History()[1].text.startsWith("Nazwa pliku: GORY.JPG\n"));
    EXPECT_TRUE(form.ImportFileNames.isEmpty());
    EXPECT_FALSE(form.ImportDone);
    EXPECT_TRUE(ui->AllAnswersUsed());
}

TEST_F(ImportDialogTest, HeaderOnlySheetImportsNoRow) {
    load(fixture("header_only.xls"));
    form.ImportujDane(true);
    EXPECT_FALSE(form.ImportDone);
    EXPECT_EQ(ui->Messages(), QStringList{u8("Dane zostały wczytane:\n\nLiczba pozycji w pliku: 0")});
}

TEST_F(ImportDialogTest, MessagesForMissingAndBrokenFiles) {
    form.ResetImport();
    form.ImportujDane(true);
    const QString missing = testsupport::TestDir() + "missing.xls";
    form.CSVFileName->setText(missing);
    form.ImportujDane(false);
    form.Button2Click(); // no such file: nothing said
    EXPECT_EQ(ui->Messages(),
              QStringList({u8("Wskaż plik z danymi!"), u8("Nie można otworzyć pliku: ") + missing}));

    // A good workbook first, then a broken one: nothing of the first stays to be imported.
    load(fixture("titles.xls"));
    const QString broken = testsupport::TestDir() + "broken.xls";
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a workbook");
    f.close();
    ui->ClearHistory();
    form.CSVFileName->setText(broken);
    form.Button2Click();
    EXPECT_EQ(ui->Messages(), QStringList{u8("Nie można wczytać danych z pliku:") + broken});
    EXPECT_EQ(form.AdvComboBoxPolePlik->count(), 0);
    form.ImportujDane(true);
    EXPECT_TRUE(form.ImportFileNames.isEmpty());
    EXPECT_FALSE(form.ImportDone);
}

TEST_F(ImportDialogTest, BrowseTakesTheChosenWorkbook) {
    ui->AnswerPath(fixture("titles.xls"));
    form.BrowseClick();
    EXPECT_EQ(form.CSVFileName->text(), fixture("titles.xls"));
    ASSERT_FALSE(ui->History().empty());
    EXPECT_EQ(ui->History().back().caption, "Import danych z pliku w formacie XLS");
}

} // namespace
