/*
 * Tests the .xls import end to end: loading workbooks of every Excel format into a grid of cell
 * texts, showing saved numbers as Excel shows them, matching rows to photos by file name, turning
 * cells into typed title and description text, and driving the import dialog. Most grid tests go
 * through LoadXls on fixture workbooks and compare whole grids, the sheet read and the other
 * sheets holding data. The BIFF tests build a byte stream in memory and hand it to
 * ReadBiffWorkbook. The dialog tests share one scripted UI that records every message and supplies
 * queued answers, so they check exact message texts.
 */
#include "workspace/import/FormImportCSV.h"

#include "TestSupport.h"
#include "platform/Ui.h"
#include "workspace/album/AlbumModel.h"
#include "workspace/import/BiffWorkbook.h"
#include "workspace/import/ImportRows.h"
#include "workspace/import/NumberFormat.h"
#include "workspace/import/SpreadsheetGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QtEndian>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Joins the fixture folder given by the VELLUMO_TEST_DATA macro with a file name; names are plain
// ASCII, so Latin-1 is enough.
QString fixture(const char *name) {
    return QStringLiteral(VELLUMO_TEST_DATA "/") + QString::fromLatin1(name);
}

// Polish, Cyrillic and other non-ASCII literals are UTF-8 in the source, so every such expectation
// goes through this to become the right QString.
QString u8(const char *text) {
    return QString::fromUtf8(text);
}

// Lists the grid row by row through Row(r), so a whole sheet can be compared with one EXPECT_EQ.
// An empty grid gives an empty vector.
std::vector<QStringList> rowsOf(const import::SpreadsheetGrid &grid) {
    std::vector<QStringList> rows;
    for (int r = 0; r < grid.RowCount(); ++r)
        rows.push_back(grid.Row(r));
    return rows;
}

} // namespace

// gtest calls a PrintTo overload it finds for a type to print values in failure messages; this
// shows a QString as its text in quotes.
inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Builds a photo whose path is folder plus name and whose texts all start with "old ", so a test
// can tell which photos an import changed and which it left alone.
album::PhotoEntry photo(const QString &folder, const QString &name) {
    album::PhotoEntry p;
    p.SubItems[album::SubFileName] = name;
    p.SubItems[album::SubFolder] = folder;
    p.SubItems[album::SubPath] = folder + name;
    // The visible title, its copy and the item's own title are set together, as an import is
    // expected to set all three.
    p.SubItems[album::SubTitle] = p.SubItems[album::SubTitleCopy] = p.Item.Title = "old " + name;
    p.SubItems[album::SubDescription] = p.Item.Description = "old description";
    return p;
}

// titles.xls has seven rows including the caption row and three columns; every cell comes back as
// text, numbers included.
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
    // Number cells come back as text in the General spelling: 12 and 3.5, with no trailing zeros.
    EXPECT_EQ(grid->Cell(6, 1), "12");
    EXPECT_EQ(grid->Cell(6, 2), "3.5");
    // Row 7 and column 3 are just past RowCount and columnCount; reading there gives an empty
    // string rather than failing.
    EXPECT_EQ(grid->Cell(7, 0), "");
    EXPECT_EQ(grid->Cell(0, 3), "");
}

// The grid is cut to the used range, so the caption row at B3 becomes row 0 and column B becomes
// column 0.
TEST(SpreadsheetGrid, HoldsTheUsedRangeWhereverTheTableStarts) {
    // The table starts at B3; row 2 of it is empty and the last row holds only a description.
    QString error;
    const std::optional<import::SpreadsheetGrid> grid = import::LoadXls(fixture("table_at_b3.xls"), &error);
    ASSERT_TRUE(grid) << error.toStdString();
    EXPECT_EQ(grid->RowCount(), 5);
    EXPECT_EQ(grid->columnCount, 3);
    EXPECT_EQ(import::ColumnCaptions(*grid), QStringList({"Plik", u8("Tytuł"), "Opis"}));
    EXPECT_EQ(grid->Row(1), QStringList({"beach.jpg", u8("Plaża"), u8("Słońce i piasek")}));
    // An empty row inside the range still has one empty string per column, three here.
    EXPECT_EQ(grid->Row(2), QStringList(3, QString()));
    EXPECT_EQ(grid->Row(3), QStringList({"GORY.JPG", u8("Góry"), ""}));
    EXPECT_EQ(grid->Row(4), QStringList({"", "", "tylko opis"}));
}

TEST(SpreadsheetGrid, BrokenOrMissingWorkbookIsAnError) {
    const QString broken = testsupport::TestDir() + "broken.xls";
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Semicolon-separated text, as a CSV file might hold, is not a workbook however it is named.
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
    // Only the first 3000 bytes of a good workbook are kept, so its structures point past the end
    // of the file.
    out.write(whole.read(3000));
    out.close();
    EXPECT_FALSE(import::LoadXls(cut));
    EXPECT_FALSE(import::LoadXls(testsupport::TestDir() + "missing.xls"));
}

// One expectation for expectSheets: the fixture file, the sheet name the grid must report, every
// row of the grid and the other sheets that hold data, in the order given.
struct SheetCase {
    const char *file;
    const char *sheet;
    std::vector<QStringList> rows;
    QStringList otherSheetsWithData;
};

// Each workbook loads the sheet named, with those rows and those other sheets holding data.
void expectSheets(const std::vector<SheetCase> &cases) {
    for (const SheetCase &c : cases) {
        // Tags every failure in this pass with the fixture's name, since one test checks many
        // files.
        SCOPED_TRACE(c.file);
        QString error;
        const std::optional<import::SpreadsheetGrid> grid = import::LoadXls(fixture(c.file), &error);
        // ASSERT returns from expectSheets, so a workbook that fails to load also skips the cases
        // after it.
        ASSERT_TRUE(grid) << error.toStdString();
        EXPECT_EQ(grid->sheetName, u8(c.sheet));
        EXPECT_EQ(rowsOf(*grid), c.rows);
        EXPECT_EQ(grid->otherSheetsWithData, c.otherSheetsWithData);
    }
}

// Workbooks as Excel saves them: what each sheet shows is what the grid holds.
TEST(SpreadsheetGrid, ExcelWorkbooksGiveTheTextsExcelShows) {
    // The 19-character phrase repeated 260 times, less the final space, gives one cell of 4939
    // characters.
    const QString longText = QString(u8("Zażółć gęślą jaźń. ")).repeated(260).trimmed();
    // The expected formula sheet: a caption row of the first cell and kol1 to kol9, then ten rows
    // of ten numbers where row r, column c holds r*10+c, e.g. r=3, c=4 gives "34".
    std::vector<QStringList> formulaGrid = {{u8("Zażółć")}};
    for (int c = 1; c < 10; ++c)
        formulaGrid[0] << QString("kol%1").arg(c);
    for (int r = 0; r < 10; ++r) {
        formulaGrid.emplace_back();
        for (int c = 0; c < 10; ++c)
            formulaGrid.back() << QString::number(r * 10 + c);
    }
    // Excel 2.1, 3.0 and 4.0 single-sheet files all hold this same table, so one expectation
    // serves three fixtures.
    const std::vector<QStringList> oldSheet = {{"Plik", u8("Tytuł"), "Opis"},
                                               {"beach.jpg", u8("Plaża"), u8("Słońce")},
                                               {"gory.jpg", "42", "2007-01-14"},
                                               {"liczby.jpg", "3.5", "PRAWDA"}};
    expectSheets({
        // Excel 95 in code page 1251, saved with its second sheet shown: formula results, CR LF,
        // a date and a number in formats of their own.
        {"excel95_cyrillic.xls",
         "Описания",
         {{"Plik", "Tytul", "Opis"},
          {"beach.jpg", u8("Пляж"), u8("Солнце\r\nи песок")},
          {"gory.jpg", u8("Горы"), "42.5"},
          {"General", "Format", "PRAWDA"},
          {"daty.jpg", "2007-01-14", "3.14159"}},
         {u8("Старый")}},
        // Excel 5 in code page 1250: every formula gives its result.
        {"excel95_formula_grid.xls", "Formuły", formulaGrid, {}},
        // Excel 2.1, 3.0 and 4.0 worksheets (code page 1250), named after their files.
        {"excel2_sheet.xls", "excel2_sheet", oldSheet, {}},
        {"excel3_sheet.xls", "excel3_sheet", oldSheet, {}},
        {"excel4_sheet.xls", "excel4_sheet", oldSheet, {}},
        // Excel 97-2003 records in a stream named "Book".
        {"biff8_in_book_stream.xls",
         "Opisy",
         {{"Plik", u8("Tytuł"), "Opis"}, {"beach.jpg", u8("Plaża"), "Opis"}},
         {}},
        // Damaged records that no cell needs are passed over.
        {"bad_number_format.xls",
         "Opisy",
         {{"Plik", u8("Tytuł"), "Opis"}, {"beach.jpg", u8("Plaża"), "12"}},
         {}},
        {"empty_label_record.xls",
         "Opisy",
         {{"Plik", u8("Tytuł"), "Opis"}, {"beach.jpg", u8("Plaża"), ""}, {"gory.jpg", u8("Góry"), "Tatry"}},
         {}},
        {"sst_flags_only_continue.xls",
         "Opisy",
         {{"Plik", u8("Tytuł"), "Opis"},
          {"beach.jpg", u8("Plaża"), QString("Opis ").repeated(2000)},
          {"gory.jpg", u8("Góry"), u8("po długim")}},
         {}},
        // Formulas under the older record id 0x0406.
        {"formula_record_0406.xls",
         "Opisy",
         {{"Plik", u8("Tytuł"), "Opis"}, {"beach.jpg", u8("Plaża"), "7"}, {"gory.jpg", u8("Góry"), "Tatry"}},
         {}},
        // The East-Asian built-in date formats: a date, a date and time, a time of day.
        {"east_asian_dates.xls",
         "Daty",
         {{"Format", "Data"},
          {"27", "1900-11-21"},
          {"31", "2024-02-29"},
          {"36", "2024-02-29 12:00:00"},
          {"50", "1999-12-31"},
          {"57", "2007-01-14"},
          {"58", "2010-06-01"},
          {"32", "08:30:00"}},
         {}},
        // Numbers as Excel's General format shows them: 15 significant digits at most.
        {"number_spellings.xls",
         "Liczby",
         {{"Liczba"},
          {"0.00005"},
          {"0.0001"},
          {"3.10101195608231E+17"},
          {"1E-10"},
          {"0.3"},
          {"123456789012345"},
          {"1.23456789012346E+15"},
          {"-1234.5678"},
          {"1E+20"},
          {"0.666666666666667"},
          {"0.000000001"}},
         {}},
        // Formulas give the result saved with them: a number, text, Cyrillic text, "", a truth value.
        {"formula_results.xls",
         "Opisy",
         {{"Plik", u8("Tytuł"), "Opis", "Nazwa"},
          {"beach.jpg", u8("PLAŻA"), u8("Opis: plaża"), u8("plaża")},
          {"gory.jpg", "42", u8("Горы зимой"), u8("góry")},
          {u8("pusty.jpg"), "", "PRAWDA", ""}},
         {"Inne"}},
        // Four sheets, the Workbook stream exactly 4096 bytes beside the mini stream.
        {"four_sheets_dates_times.xls",
         "Arkusz1",
         {{"Nazwisko", "Data", "Godzina", "Kwota", "Data i godzina"},
          {"Huber", "2007-01-14", "08:30:00", "3.14", "2024-02-29 23:59:59"},
          {u8("Äcker"), "1999-12-31", "23:59:59", "1234.5", "0.25"},
          {u8("Żółć"), "1900-01-01", "00:00:01", "-0.5", "2023-03-15"}},
         {}},
        {"active_third_sheet.xls",
         "Nowe",
         {{"Plik", u8("Tytuł"), "Opis"}, {"beach.jpg", "nowy", "nowy opis"}},
         {"Stare", "Ukryty"}},
        {"data_on_second_sheet.xls", "Arkusz1", {}, {"Opisy"}},
        // A small Workbook stream kept in the mini stream.
        {"stream_in_mini_stream.xls",
         "Opisy",
         {{"Plik", u8("Tytuł"), "Opis"}, {"beach.jpg", u8("Plaża"), "Opis"}},
         {}},
        {"long_description.xls",
         "Opisy",
         {{"Plik", u8("Tytuł"), "Opis"},
          {"beach.jpg", u8("Plaża"), longText},
          {"gory.jpg", u8("Góry"), u8("po długim")}},
         {}},
        // The grid keeps the cells as they are; the import makes them typed text.
        {"control_characters.xls",
         "Opisy",
         {{"Plik", u8("Tytuł"), "Opis"},
          {"beach.jpg", u8("Plaża\tnocą"), u8("Słońce\ti piasek\nDruga linia")},
          {"gory.jpg", u8("Góry\r\nzimą\x01"), u8("Tatry\r\nzimą\x07\x1b\x7f\u0085")}},
         {}},
    });
}

// The fixture's first column names the format used on the row and the second shows the cell as the
// grid reads it.
TEST(SpreadsheetGrid, SavedNumberFormatsShowAsExcelShowsThem) {
    expectSheets({
        // Elapsed times count the hours past a day, whether the format is the built-in 46 or spelled.
        {"elapsed_times.xls",
         "Czasy",
         {{"Format", "Czas"},
          {"46", "36:00:00"},
          {"46", "2418:00:00"},
          {"[h]:mm", "36:00:00"},
          {"[h]:mm:ss", "06:00:00"},
          {"[mm]:ss", "54:00:00"},
          {"[m]", "25:02:03"},
          {"[s]", "25:02:03"},
          {"[ss]", "25:02:03"},
          {"h:mm:ss", "12:00:00"}},
         {}},
    });
}

// Formats of Excel in other languages, each showing 2020-01-01 12:00 (43831.5): General in their words
// shows the number; their own letters beside the date and time codes leave a date or a time.
TEST(SpreadsheetGrid, FormatsInOtherLanguagesShowDatesTimesOrTheNumber) {
    // Each format is paired with the text 43831.5 must give under it; the same list is checked
    // twice below, directly and through a saved workbook.
    const struct {
        const char *format;
        const char *text;
    } cases[] = {
        {"General", "43831.5"},
        {"Standard", "43831.5"},
        {"Ogólny", "43831.5"},
        {"Standaard", "43831.5"},
        {"Allmänt", "43831.5"},
        {"Общий", "43831.5"},
        {"Γενικός", "43831.5"},
        {"G/標準", "43831.5"},
        {"G/通用格式", "43831.5"},
        {"G/표준", "43831.5"},
        {"標準", "43831.5"},
        {"dd.mm.yyyy", "2020-01-01"},
        {"yyyy年m月d日", "2020-01-01"},
        {"yyyy年mm月", "2020-01-01"},
        {"m月d日", "2020-01-01"},
        {"yyyy년mm월dd일", "2020-01-01"},
        {"h時mm分", "12:00:00"},
        {"h時mm分ss秒", "12:00:00"},
        {"yyyy年m月d日 h時mm分", "2020-01-01 12:00:00"},
        {"[$-411]ggge年m月d日", "2020-01-01"},
        {"[$-411]yyyy年m月d日;@", "2020-01-01"},
        {"[DBNum1]yyyy年m月d日", "2020-01-01"},
        {"[DBNum1][$-804]h时mm分", "12:00:00"},
        {"yyyy\\年m\\月d\\日", "2020-01-01"},
        {"yyyy\"年\"m\"月\"d\"日\"", "2020-01-01"},
        {"[h]時mm分", "1051956:00:00"},
        {"上午/下午h時mm分", "12:00:00"},
    };
    // The fixture's expected grid is the caption row followed by one row per case, built in the
    // same loop that checks the formatter, so the two can never drift apart.
    std::vector<QStringList> rows = {{"Format", "Liczba"}};
    for (const auto &c : cases) {
        rows.push_back({u8(c.format), u8(c.text)});
        // date1904 is false, so 43831.5 is counted from the 1900 date system. Under [h]時mm分 the
        // elapsed hours are 43831.5 × 24 = 1051956.
        EXPECT_EQ(import::NumberCellText(43831.5, u8(c.format), false), u8(c.text)) << c.format;
    }
    expectSheets({{"formats_in_other_languages.xls", "Formaty", rows, {}}});
}

// The root storage's own workbook stream, and the code page of an Excel 2.1-95 workbook that names
// none: from its fonts' character set (Excel 5-95), else windows-1250.
TEST(SpreadsheetGrid, TheRootStreamIsReadInItsCodePage) {
    // Every fixture here holds the same two-row table and differs only in the title text, whose
    // script shows which code page was used to decode it.
    const auto titled = [](const char *title) {
        return std::vector<QStringList>{{"Plik", "Tytul"}, {"beach.jpg", u8(title)}};
    };
    expectSheets({
        {"form_with_embedded_workbook.xls", "Форма", titled("Универсальный"), {}},
        {"no_codepage_greek.xls", "Opisy", titled("Παραλία"), {}},
        {"no_codepage_central_european.xls", "Opisy", titled("Plaża"), {}},
        {"no_codepage_ansi_fonts.xls", "Opisy", titled("Zażółć gęślą jaźń"), {}},
        {"no_codepage_turkish.xls", "Opisy", titled("Plajı"), {}},
        {"excel3_no_codepage.xls", "excel3_no_codepage", titled("Plaża"), {}},
    });
}

// Sheet offsets of the record after the BOF, and Excel 2.1 sheets with later versions' records.
TEST(SpreadsheetGrid, SheetsAsOtherWritersSaveThem) {
    // nowe is what the active third sheet holds; later holds the cells written with later Excel
    // versions' records inside Excel 2.1 sheets, including 1E+20 and a date.
    const std::vector<QStringList> nowe = {{"Plik", u8("Tytuł"), "Opis"}, {"beach.jpg", "nowy", "nowy opis"}};
    const std::vector<QStringList> later = {{"Plik", u8("Tytuł"), "Opis"},
                                            {"beach.jpg", u8("Plaża"), "3.5"},
                                            {"gory.jpg", "42", "2007-01-14"},
                                            {"liczby.jpg", "1E+20", "PRAWDA"}};
    expectSheets({
        {"offsets_after_bof_biff8.xls", "Nowe", nowe, {"Stare"}},
        {"offsets_after_bof_biff5.xls", "Nowe", nowe, {"Stare"}},
        {"excel2_later_cells.xls", "excel2_later_cells", later, {}},
        {"excel2_bof_0809.xls", "excel2_bof_0809", later, {}},
    });
}

// Damage in a sheet that is not read is passed over (a sheet holds data as far as it reads).
TEST(SpreadsheetGrid, DamageInASheetNotReadIsPassedOver) {
    expectSheets({
        {"damage_in_other_sheets.xls",
         "Opisy",
         {{"Plik", u8("Tytuł"), "Opis"}, {"beach.jpg", u8("Plaża"), "Opis"}},
         {"Zepsuty"}},
    });
}

// The active tab out of range, naming a hidden sheet or a chart, or not saved at all: the first
// visible worksheet is read.
TEST(SpreadsheetGrid, FallbackSheetIsTheFirstVisibleWorksheet) {
    // Four files that reach the fallback by different routes must all read the sheet "Dane" and
    // list the same two other sheets.
    std::vector<SheetCase> cases;
    for (const char *file :
         {"active_tab_out_of_range.xls", "active_tab_hidden.xls", "active_tab_chart.xls", "no_window1.xls"})
        cases.push_back({file, "Dane", {{"dane.jpg"}}, {"Ukryty", "Dalsze"}});
    expectSheets(cases);
}

// Compound-file headers that disagree with the file: 512-byte sectors, 64-byte mini sectors and
// the FAT sectors listed.
TEST(SpreadsheetGrid, CompoundHeadersOfOtherWritersAreRead) {
    // Four files with headers that disagree with their contents must all read as the same good
    // table.
    std::vector<SheetCase> cases;
    for (const char *file : {"header_sector_shift.xls", "header_mini_shift.xls", "header_fat_count_high.xls",
                             "header_fat_count_zero.xls"})
        cases.push_back(
            {file, "Opisy", {{"Plik", u8("Tytuł"), "Opis"}, {"beach.jpg", u8("Plaża"), "Opis"}}, {}});
    expectSheets(cases);
}

TEST(SpreadsheetGrid, NumberFormatsGiveDatesTimesOrNumbers) {
    // One formatter case: the cell value, the format text, whether the workbook counts dates from
    // 1904, and the text expected.
    struct Case {
        double value;
        const char *format;
        bool date1904;
        const char *text;
    } cases[] = {
        {45000, "General", false, "45000"},
        {3.5, "0.00", false, "3.5"},
        {0.1, "0%", false, "0.1"},
        {1e20, "General", false, "1E+20"},
        {-0.00005, "General", false, "-0.00005"},
        {1.5e-10, "0.00", false, "1.5E-10"},
        {999999999999999.9, "General", false, "1E+15"},
        {0.1 + 0.7, "General", false, "0.8"},
        {45000, "yyyy-mm-dd", false, "2023-03-15"},
        {45000, "yyyy-mm-dd", true, "2027-03-16"},
        {45000.75, "d/m/yy h:mm", false, "2023-03-15 18:00:00"},
        {0.5, "h:mm AM/PM", false, "12:00:00"},
        {1.25, "[h]:mm", false, "30:00:00"},
        {0.999999, "hh:mm:ss", false, "00:00:00"},
        {60, "dd.mm.yyyy", false, "1900-02-29"},
        {59, "dd.mm.yyyy", false, "1900-02-28"},
        {61, "dd.mm.yyyy", false, "1900-03-01"},
        {44562, "\"dzień\" 0", false, "44562"},
        {44562, "[Red]0;[Blue]-0", false, "44562"},
        {44562, "mmm", false, "2022-01-01"},
        {-1, "yyyy-mm-dd", false, "-1"},
        {1.5, "[mm]:ss", false, "36:00:00"},
        {1.5, "[s]", false, "36:00:00"},
        {1.5, "[m]", false, "36:00:00"},
        {1.5, "[hh]", false, "36:00:00"},
        {1.5, "mmm", false, "1900-01-01"},
        {1.5, "mm:ss", false, "12:00:00"},
        {45000, "dddd", false, "2023-03-15"},
    };
    // A few worked cases from the table: 45000 is 2023-03-15 counting from 1900 and four years and
    // a day later when counting from 1904. 60 gives 1900-02-29, the day the 1900 system counts
    // between 59 and 61. 0.999999 days is 86399.91 seconds, shown as 00:00:00. A negative date
    // value such as -1 is shown as the number.
    for (const Case &c : cases)
        EXPECT_EQ(import::NumberCellText(c.value, u8(c.format), c.date1904), c.text)
            << c.value << " " << c.format;
}

// Workbooks the import does not read, each with its reason.
TEST(SpreadsheetGrid, RefusedWorkbooksSayWhy) {
    // Each refused file is paired with the exact message LoadXls must give; make_fixtures.py
    // stands for a file that is no workbook at all.
    const struct {
        const char *file;
        const char *why;
    } cases[] = {
        {"excel95_encrypted.xls", "Skoroszyt jest chroniony hasłem."},
        {"damaged_active_sheet.xls", "Plik jest uszkodzony."},
        {"excel4_workbook.xls",
         "To jest skoroszyt programu Excel 4.0 z wieloma arkuszami, którego ten program nie "
         "wczytuje. Zapisz go w programie Excel jako „Skoroszyt programu Excel 97–2003” i "
         "wczytaj ponownie."},
        {"make_fixtures.py", "To nie jest skoroszyt programu Excel (.xls)."},
    };
    // The load must both fail and give exactly that text, so the message is part of what is
    // tested.
    for (const auto &c : cases) {
        QString error;
        EXPECT_FALSE(import::LoadXls(fixture(c.file), &error)) << c.file;
        EXPECT_EQ(error, u8(c.why)) << c.file;
    }
}

// One cell at IV65536: the grid spans the whole sheet but holds only the cells with a value.
TEST(SpreadsheetGrid, FarCellGivesASparseGrid) {
    QString error;
    const std::optional<import::SpreadsheetGrid> grid = import::LoadXls(fixture("far_cell.xls"), &error);
    ASSERT_TRUE(grid) << error.toStdString();
    // The grid's size reaches to the last row and column used, 65536 by 256, though nearly every
    // cell is empty.
    EXPECT_EQ(grid->RowCount(), 65536);
    EXPECT_EQ(grid->columnCount, 256);
    // Only the three caption cells, the three cells of the beach.jpg row and the far cell are
    // held: seven entries in all.
    EXPECT_EQ(grid->cells.size(), 7u);
    EXPECT_EQ(grid->Row(1).mid(0, 4), QStringList({"beach.jpg", u8("Plaża"), "Opis", ""}));
    // Row and column are zero-based, so IV65536 is (65535, 255).
    EXPECT_EQ(grid->Cell(65535, 255), "daleko");
    EXPECT_EQ(grid->Cell(40000, 1), "");
}

// A bare BIFF8 stream: globals naming one sheet, then the sheet with the given cell records.
QByteArray biffRecord(uint16_t type, const QByteArray &data) {
    // A record is a four-byte little-endian header of type and data length, followed by the data.
    QByteArray r;
    // The length is cut to 16 bits, so data passed here must stay under 65536 bytes; the rows
    // built below take 1542.
    const uint16_t head[2] = {qToLittleEndian(type), qToLittleEndian(uint16_t(data.size()))};
    r.append(reinterpret_cast<const char *>(head), 4);
    return r + data;
}
// Builds a stream of a globals part, one sheet entry and an end record, then the sheet part
// holding the given cell records and its own end record.
QByteArray biffStream(const QByteArray &cells) {
    const QByteArray bof = QByteArray::fromHex("0006050000000000");
    const QByteArray sheetBof = QByteArray::fromHex("0006100000000000");
    const QByteArray eof = biffRecord(0x000A, {});
    QByteArray sheetEntry = QByteArray::fromHex("000000000000010041"); // offset, flags, "A"
    const QByteArray globalsWithoutEntry = biffRecord(0x0809, bof) + eof;
    // The sheet entry must hold the stream offset where the sheet part begins: the globals' first
    // and last records (12 + 4 bytes), plus the entry record's header and data (4 + 9), make 29,
    // exactly where the sheet's first record sits.
    const uint32_t offset = qToLittleEndian(uint32_t(globalsWithoutEntry.size() + 4 + sheetEntry.size()));
    // The first four bytes of the entry are overwritten with that offset in little-endian order.
    sheetEntry.replace(0, 4, QByteArray(reinterpret_cast<const char *>(&offset), 4));
    return biffRecord(0x0809, bof) + biffRecord(0x0085, sheetEntry) + eof + biffRecord(0x0809, sheetBof) +
           cells + eof;
}

// The cells a workbook may hold are bounded: a workbook of a million and more is refused.
TEST(BiffWorkbook, HoldsABoundedNumberOfCells) {
    // Builds one record holding 256 number cells on the given row: row and first column, then for
    // each cell a two-byte field of zero and four bytes of value, then the last column, 255.
    const auto rowOfNumbers = [](int row) {
        QByteArray d;
        // Appends a 16-bit value low byte first, as every field in the stream is little-endian.
        const auto put16 = [&d](uint16_t v) { d.append(char(v & 0xFF)).append(char(v >> 8)); };
        put16(uint16_t(row));
        put16(0);
        for (int c = 0; c < 256; ++c) {
            put16(0);
            d.append(QByteArray::fromHex("06000000")); // RK 1
        }
        put16(255);
        return biffRecord(0x00BD, d);
    };
    import::Workbook workbook;
    // A single row loads cleanly into one sheet of 256 cells, which shows the stream builder
    // itself is sound before the large case.
    ASSERT_EQ(import::ReadBiffWorkbook(biffStream(rowOfNumbers(0)), workbook), import::BiffResult::Ok);
    ASSERT_EQ(workbook.Sheets.size(), 1u);
    EXPECT_EQ(workbook.Sheets[0].Cells.size(), 256u);
    EXPECT_EQ(workbook.Sheets[0].Cells.at({0, 255}), "1");
    QByteArray cells;
    // floor(kMaxWorkbookCells / 256) + 1 rows of 256 cells always come to more than
    // kMaxWorkbookCells, whatever the limit is.
    for (int row = 0; row <= import::kMaxWorkbookCells / 256; ++row)
        cells += rowOfNumbers(row);
    // The same Workbook object is passed again; only the result code is checked here, not what it
    // holds afterwards.
    EXPECT_EQ(import::ReadBiffWorkbook(biffStream(cells), workbook), import::BiffResult::TooLarge);
}

// Damaged workbooks are refused or read, never read past their ends (run under the sanitizers).
TEST(SpreadsheetGrid, DamagedWorkbooksNeverReadPastTheirData) {
    // Each fixture is damaged 120 times over, each damaged copy written to the same file and
    // loaded anew.
    for (const char *name : {"formula_results.xls", "long_description.xls", "excel95_cyrillic.xls",
                             "sst_flags_only_continue.xls", "excel2_sheet.xls", "excel4_sheet.xls"}) {
        QFile f(fixture(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray whole = f.readAll();
        const QString damaged = testsupport::TestDir() + "damaged.xls";
        // A fixed seed makes every run damage the same bytes, so a failure can be reproduced.
        quint32 seed = 12345;
        for (int i = 0; i < 120; ++i) {
            QByteArray bytes = whole;
            for (int k = 0; k < 4; ++k) {
                // A linear congruential step; quint32 arithmetic wraps modulo 2^32.
                seed = seed * 1103515245u + 12345u;
                // Four bytes per copy are overwritten at places spread over the whole file, each
                // from different bits of the seed.
                const qsizetype at = (seed >> 8) % bytes.size();
                bytes[at] = char(seed >> 24);
            }
            // Every tenth copy is also cut to a length taken from the seed, which can be zero
            // bytes.
            if (i % 10 == 0)
                bytes.truncate((seed >> 4) % bytes.size());
            QFile out(damaged);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(bytes);
            out.close();
            QString error;
            const std::optional<import::SpreadsheetGrid> grid = import::LoadXls(damaged, &error);
            // A load may succeed or fail, but a failure must always come with a message.
            EXPECT_TRUE(grid || !error.isEmpty());
        }
    }
}

// Case is folded only for A to Z: Polish or accented letters must match exactly, and spaces and
// extensions count.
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
    // e.g. łąka.jpg matches łąKA.JPG because ł and ą are equal as they stand and only K and A
    // differ in case, while ŁĄKA.jpg does not.
    for (const Case &c : cases)
        EXPECT_EQ(import::SameFileName(u8(c.a), u8(c.b)), c.same) << c.a << " / " << c.b;
}

// Five photos with two spellings of beach.jpg in two folders, one that matches only with non-ASCII
// case folding and one that no row names.
TEST(ImportMatching, RowsGoOntoEveryMatchingPhotoAndTheLastRowWins) {
    std::vector<album::PhotoEntry> photos = {photo("/a/", "beach.jpg"), photo("/b/", "BEACH.JPG"),
                                             photo("/a/", "gory.jpg"), photo("/a/", u8("ŁĄKA.jpg")),
                                             photo("/a/", "other.jpg")};
    const std::vector<import::ImportRow> rows = {{"beach.jpg", u8("Plaża"), "first"},
                                                 {"GORY.JPG", u8("Góry"), ""},
                                                 {u8("łąka.jpg"), u8("Łąka"), "meadow"},
                                                 {"beach.jpg", "second", "second description"}};
    // beach.jpg sets two photos, GORY.JPG one and the second beach.jpg row the same two again: 2 +
    // 1 + 2 = 5; the łąka row sets none.
    EXPECT_EQ(import::ApplyRows(rows, photos), 5);
    for (int i : {0, 1}) {
        EXPECT_EQ(photos[i].SubItems[album::SubTitle], "second");
        EXPECT_EQ(photos[i].SubItems[album::SubTitleCopy], "second");
        EXPECT_EQ(photos[i].SubItems[album::SubDescription], "second description");
        EXPECT_EQ(photos[i].Item.Title, "second");
        EXPECT_EQ(photos[i].Item.Description, "second description");
    }
    EXPECT_EQ(photos[2].Item.Title, u8("Góry"));
    // An empty description in a row replaces the old one rather than keeping it.
    EXPECT_EQ(photos[2].Item.Description, "");
    // ŁĄKA.jpg keeps its old title, since łąka.jpg differs from it outside A to Z.
    EXPECT_EQ(photos[3].Item.Title, "old " + u8("ŁĄKA.jpg"));
    EXPECT_EQ(photos[4].Item.Title, "old other.jpg");
}

// ApplyRows on a model counts photos whose texts actually change, and only then marks the album
// modified.
TEST(ImportMatching, TheAlbumIsMarkedModifiedWhenATextChanged) {
    album::AlbumModel model;
    model.AppendPhoto(photo("/a/", "beach.jpg"));
    model.AppendPhoto(photo("/a/", "other.jpg"));
    // Clears the flag so that only ApplyRows can set it in what follows.
    model.SetModified(false);
    // Rows that match nothing, or give a photo the texts it has: nothing to save.
    EXPECT_EQ(import::ApplyRows({{"none.jpg", "T", "D"}}, model), 0);
    // The row matches other.jpg but gives it its present texts, so nothing changes and the count
    // stays 0.
    EXPECT_EQ(import::ApplyRows({{"other.jpg", "old other.jpg", "old description"}}, model), 0);
    EXPECT_FALSE(model.Modified());
    // BEACH.jpg matches beach.jpg by ASCII case folding and changes its texts.
    EXPECT_EQ(import::ApplyRows({{"BEACH.jpg", "T", "D"}}, model), 1);
    EXPECT_TRUE(model.Modified());
    EXPECT_EQ(model.Photo(0).Item.Title, "T");
    EXPECT_EQ(model.Photo(0).SubItems[album::SubDescription], "D");
    EXPECT_EQ(model.Photo(1).Item.Title, "old other.jpg");
}

// A title becomes one line: tabs and line breaks become single spaces. A description keeps its
// lines, each break written as CR LF. Both drop C0 and C1 control characters and DEL.
TEST(ImportText, CellsBecomeTextAsTyped) {
    struct Case {
        const char *cell, *title, *description;
    } cases[] = {
        {"Plaża\tnocą", "Plaża nocą", "Plaża nocą"},
        {"jeden\ndwa", "jeden dwa", "jeden\r\ndwa"},
        {"jeden\r\ndwa\rtrzy", "jeden dwa trzy", "jeden\r\ndwa\r\ntrzy"},
        {"a\x01"
         "b\x07"
         "c\x1b"
         "\x7f",
         "abc", "abc"},
        {"\u0085C1\u009f", "C1", "C1"},
        {"Горы\u2028зимой", "Горы зимой", "Горы\r\nзимой"},
        {"  spacje  ", "  spacje  ", "  spacje  "},
    };
    // Each cell text is checked both as a title and as a description.
    for (const Case &c : cases) {
        EXPECT_EQ(import::TypedTitle(u8(c.cell)), u8(c.title)) << c.cell;
        EXPECT_EQ(import::TypedDescription(u8(c.cell)), u8(c.description)) << c.cell;
    }
}

// ui is declared before form, so it is built first and destroyed last, outliving the dialog that
// uses it.
class ImportDialogTest : public ::testing::Test {
protected:
    // Loads a workbook as a user would: clears any earlier import, types the path, then clicks the
    // load button.
    void load(const QString &path) {
        form.ResetImport();
        form.CSVFileName->setText(path);
        form.Button2Click();
    }
    platform::ScopedScriptedUi ui;
    TFormImportCSV form;
};

// titles.xls has captions Plik, Tytuł and Opis, each preselected in its own box.
TEST_F(ImportDialogTest, LoadListsTheColumnsAndImportReadsEveryRow) {
    load(fixture("titles.xls"));
    for (QComboBox *c : {form.AdvComboBoxPolePlik, form.AdvComboBoxPoleTytul, form.AdvComboBoxPoleOpis}) {
        // Each box holds "(brak)" for no column, then the three captions.
        ASSERT_EQ(c->count(), 4);
        EXPECT_EQ(c->itemText(0), "(brak)");
    }
    EXPECT_EQ(form.AdvComboBoxPoleTytul->itemText(2), u8("Tytuł"));
    EXPECT_EQ(form.AdvComboBoxPolePlik->currentIndex(), 1);
    EXPECT_EQ(form.AdvComboBoxPoleTytul->currentIndex(), 2);
    EXPECT_EQ(form.AdvComboBoxPoleOpis->currentIndex(), 3);

    // Importing accepts the dialog and reports six rows: the seven grid rows less the caption row.
    form.ImportujDane(true);
    EXPECT_TRUE(form.ImportDone);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(ui->Messages(), QStringList{u8("Dane zostały wczytane:\n\nLiczba pozycji w pliku: 6")});
    // The empty grid row comes through as an empty entry rather than being dropped.
    EXPECT_EQ(form.ImportFileNames,
              QStringList({"beach.jpg", "GORY.JPG", u8("łąka.jpg"), "", "beach.jpg", "liczby.jpg"}));
    EXPECT_EQ(form.ImportTitles[4], u8("Plaża o zmierzchu"));
    EXPECT_EQ(form.ImportDescriptions[5], "3.5");

    // Any change of the file name withdraws the import.
    form.CSVFileName->setText(fixture("header_only.xls"));
    // Typing a new path alone clears ImportDone, before any load.
    EXPECT_FALSE(form.ImportDone);
}

// The captions at B3 are listed in the boxes just as captions in row 1 would be.
TEST_F(ImportDialogTest, TableAwayFromA1MapsItsOwnCaptionRow) {
    load(fixture("table_at_b3.xls"));
    for (QComboBox *c : {form.AdvComboBoxPolePlik, form.AdvComboBoxPoleTytul, form.AdvComboBoxPoleOpis}) {
        ASSERT_EQ(c->count(), 4);
        EXPECT_EQ(c->itemText(1), "Plik");
    }
    EXPECT_EQ(form.AdvComboBoxPolePlik->currentText(), "Plik");
    EXPECT_EQ(form.AdvComboBoxPoleTytul->currentText(), u8("Tytuł"));
    EXPECT_EQ(form.AdvComboBoxPoleOpis->currentText(), "Opis");

    form.ImportujDane(true);
    EXPECT_EQ(ui->Messages(), QStringList{u8("Dane zostały wczytane:\n\nLiczba pozycji w pliku: 4")});
    // Four rows: the five grid rows less the caption row, the empty row included.
    EXPECT_EQ(form.ImportFileNames, QStringList({"beach.jpg", "", "GORY.JPG", ""}));
    EXPECT_EQ(form.ImportTitles, QStringList({u8("Plaża"), "", u8("Góry"), ""}));
    EXPECT_EQ(form.ImportDescriptions, QStringList({u8("Słońce i piasek"), "", "", "tylko opis"}));
}

// Turning captions off makes the caption row a data row, giving seven rows instead of six.
TEST_F(ImportDialogTest, ColumnsCanBeRemappedOrLeftOut) {
    load(fixture("titles.xls"));
    form.AdvComboBoxPoleTytul->setCurrentIndex(0); // "(brak)": no title column
    form.AdvComboBoxPoleOpis->setCurrentIndex(2);  // the titles as descriptions
    form.AdvOfficeCheckBoxNaglowki->setChecked(false);
    form.ImportujDane(true);
    // Seven rows: all of titles.xls, the caption row included.
    ASSERT_EQ(form.ImportFileNames.size(), 7);
    EXPECT_EQ(form.ImportFileNames[0], "Plik"); // the caption row is a row now
    EXPECT_EQ(form.ImportTitles, QStringList(7, QString()));
    EXPECT_EQ(form.ImportDescriptions[1], u8("Plaża"));
    // Rows without a title: the photos keep theirs.
    const std::vector<import::ImportRow> rows = form.ImportedRows();
    ASSERT_EQ(rows.size(), 7u);
    // With no title column chosen a row has no title at all, which is not the same as an empty
    // title; such photos keep theirs.
    EXPECT_FALSE(rows[1].title);
    EXPECT_EQ(rows[1].description, u8("Plaża"));
}

// Two answers are queued: OK to see the next record, then Cancel to stop.
TEST_F(ImportDialogTest, PreviewShowsRowsUntilCancelAndImportsNothing) {
    load(fixture("titles.xls"));
    ui->AnswerQuestion(platform::Answer::Ok);
    ui->AnswerQuestion(platform::Answer::Cancel);
    // The preview shows one record per question, starting with the first data row.
    form.Button1Click();
    ASSERT_EQ(ui->History().size(), 2u);
    EXPECT_EQ(ui->History()[0].caption, u8("Podgląd danych"));
    EXPECT_EQ(ui->History()[0].text, u8("Nazwa pliku: beach.jpg\nTytuł: Plaża\nOpis: Słońce i piasek\n\n"
                                        "Kliknij OK, aby zobaczyć następny rekord."));
    EXPECT_TRUE(ui->History()[1].text.startsWith("Nazwa pliku: GORY.JPG\n"));
    // Previewing never fills the import lists nor marks the import done.
    EXPECT_TRUE(form.ImportFileNames.isEmpty());
    EXPECT_FALSE(form.ImportDone);
    // Both queued answers were taken, so the preview asked exactly twice.
    EXPECT_TRUE(ui->AllAnswersUsed());
}

// A sheet holding only its caption row reports zero rows and leaves the import not done.
TEST_F(ImportDialogTest, HeaderOnlySheetImportsNoRow) {
    load(fixture("header_only.xls"));
    form.ImportujDane(true);
    EXPECT_FALSE(form.ImportDone);
    EXPECT_EQ(ui->Messages(), QStringList{u8("Dane zostały wczytane:\n\nLiczba pozycji w pliku: 0")});
}

TEST_F(ImportDialogTest, MessagesForMissingAndBrokenFiles) {
    form.ResetImport();
    // With no path typed, importing asks for a file.
    form.ImportujDane(true);
    const QString missing = testsupport::TestDir() + "missing.xls";
    form.CSVFileName->setText(missing);
    // A path that does not exist gives the cannot-open message.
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
    // A broken file after a good one: the boxes are emptied, so no column of the first workbook
    // stays to be imported.
    form.Button2Click();
    ASSERT_EQ(ui->Messages().size(), 1);
    EXPECT_TRUE(
        ui->Messages().front().startsWith(u8("Nie można wczytać danych z pliku: ") + broken + "\n\n"));
    EXPECT_EQ(form.AdvComboBoxPolePlik->count(), 0);
    // Import after the failed load: it says so and the dialog stays open.
    ui->ClearHistory();
    // The result is set to Rejected first, so the check below shows ImportujDane(true) left it
    // unchanged.
    form.setResult(QDialog::Rejected);
    form.ImportujDane(true);
    EXPECT_EQ(ui->Messages(), QStringList{u8("Dane z pliku: ") + broken +
                                          u8(" nie zostały wczytane.\n\nKliknij „Wczytaj dane z pliku”.")});
    EXPECT_TRUE(form.ImportFileNames.isEmpty());
    EXPECT_FALSE(form.ImportDone);
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

// The active sheet is empty while another holds data: the message names both sheets and tells how
// to save the workbook, and no columns are listed.
TEST_F(ImportDialogTest, EmptySheetSaysWhereTheDataIs) {
    load(fixture("data_on_second_sheet.xls"));
    EXPECT_EQ(ui->Messages(),
              QStringList{u8("Arkusz „Arkusz1” w pliku: ") + fixture("data_on_second_sheet.xls") +
                          u8(" nie zawiera danych.\n\nDane zawiera arkusz „Opisy”. Zapisz skoroszyt z tym "
                             "arkuszem jako aktywnym i wczytaj go ponownie.")});
    EXPECT_EQ(form.AdvComboBoxPolePlik->count(), 0);
}

// A one-column sheet: that column goes to the file name box only; the title and description boxes
// start at "(brak)".
TEST_F(ImportDialogTest, FileNameColumnIsNeverPreselectedForTitleOrDescription) {
    load(fixture("one_column.xls"));
    EXPECT_EQ(form.AdvComboBoxPolePlik->currentIndex(), 1);
    EXPECT_EQ(form.AdvComboBoxPoleTytul->currentText(), "(brak)");
    EXPECT_EQ(form.AdvComboBoxPoleOpis->currentText(), "(brak)");
    EXPECT_EQ(form.AdvComboBoxPoleTytul->count(), 2); // still there to be chosen
    form.ImportujDane(true);
    EXPECT_EQ(form.ImportFileNames, QStringList({"beach.jpg", "gory.jpg"}));
    EXPECT_EQ(form.ImportTitles, QStringList(2, QString()));
}

// Formula cells import their saved results, and control characters are turned into typed text as
// in ImportText.
TEST_F(ImportDialogTest, FormulasAndControlCharactersImportAsShownAndTyped) {
    load(fixture("formula_results.xls"));
    form.ImportujDane(true);
    EXPECT_EQ(form.ImportTitles, QStringList({u8("PLAŻA"), "42", ""}));
    EXPECT_EQ(form.ImportDescriptions, QStringList({u8("Opis: plaża"), u8("Горы зимой"), "PRAWDA"}));

    ui->ClearHistory();
    load(fixture("control_characters.xls"));
    form.ImportujDane(true);
    // The C0 and DEL characters of the grid rows are gone and line breaks are spaces in titles, CR
    // LF in descriptions.
    EXPECT_EQ(form.ImportTitles, QStringList({u8("Plaża nocą"), u8("Góry zimą")}));
    EXPECT_EQ(form.ImportDescriptions,
              QStringList({u8("Słońce i piasek\r\nDruga linia"), u8("Tatry\r\nzimą")}));
}

// The scripted file dialog answers with the fixture path, and the browse button puts it in the
// path box.
TEST_F(ImportDialogTest, BrowseTakesTheChosenWorkbook) {
    ui->AnswerPath(fixture("titles.xls"));
    form.BrowseClick();
    EXPECT_EQ(form.CSVFileName->text(), fixture("titles.xls"));
    ASSERT_FALSE(ui->History().empty());
    EXPECT_EQ(ui->History().back().caption, "Import danych z pliku w formacie XLS");
}

} // namespace
