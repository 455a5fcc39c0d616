/*
 * A dialog that loads one sheet of an XLS file into m_grid, lets the user tie the sheet's columns
 * to a file name, a title and a description, and then previews the rows one by one or imports
 * them. Button2Click reads the file, remembers its name in m_loadedFile and fills the three column
 * lists. ImportujDane works only while the edit still holds that same name, and it fills the three
 * parallel lists ImportFileNames, ImportTitles and ImportDescriptions. ImportedRows turns those
 * lists into rows once the dialog has been accepted.
 */
#include "workspace/import/FormImportCSV.h"

#include "platform/EditLabel.h"
#include "platform/Ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

template <class W> W *named(W *widget, const char *name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QString u8(const char *text) {
    return QString::fromUtf8(text);
}

// The first item of each column list: no column for that value.
const QString kNoColumn = QStringLiteral("(brak)");

// The sheet's column chosen in a list (which starts with "(brak)"), -1 for none.
int chosenColumn(const QComboBox *list) {
    // Index 0 is "(brak)", so it maps to -1, and index 3 maps to sheet column 2. An empty list
    // reports -1, which would give -2, and the max clamps that to -1 as well.
    return std::max(list->currentIndex() - 1, -1);
}

void message(const QString &text) {
    platform::Ui::Get().Message(text, QString());
}

} // namespace

TFormImportCSV::TFormImportCSV(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormImportCSV"));
    setWindowTitle(u8("Import opisów z pliku XLS "));
    setFixedSize(495, 332);

    CSVFileName = named(new QLineEdit(this), "CSVFileName");
    CSVFileNameButton = named(new QToolButton(this), "CSVFileNameButton");
    CSVFileNameButton->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    CSVFileNameButton->setAccessibleName(QStringLiteral("Wybierz plik"));
    Button2 = named(new QPushButton(QStringLiteral("Wczytaj dane z pliku"), this), "Button2");

    auto *group = named(new QGroupBox(u8(" Powiązanie kolumn z pliku"), this), "AdvGroupBox1");
    AdvComboBoxPolePlik = named(new QComboBox(group), "AdvComboBoxPolePlik");
    AdvComboBoxPoleTytul = named(new QComboBox(group), "AdvComboBoxPoleTytul");
    AdvComboBoxPoleOpis = named(new QComboBox(group), "AdvComboBoxPoleOpis");
    auto *columns = new QGridLayout(group);
    int column = 0;
    for (auto [combo, caption] :
         {std::pair{AdvComboBoxPolePlik, u8("Nazwa pliku")}, std::pair{AdvComboBoxPoleTytul, u8("Tytuł")},
          std::pair{AdvComboBoxPoleOpis, u8("Opis")}}) {
        columns->addWidget(platform::MakeEditLabel(combo, caption, group), 0, column);
        columns->addWidget(combo, 1, column);
        ++column;
    }
    AdvOfficeCheckBoxNaglowki =
        named(new QCheckBox(u8("Pierwszy wiersz zawiera nagłówki kolumn [nie będzie importowany]"), this),
              "AdvOfficeCheckBoxNaglowki");
    // When checked, mapping() passes firstRowHasCaptions to FirstDataRow, which decides where the
    // import starts.
    AdvOfficeCheckBoxNaglowki->setChecked(true);

    ButtonZapisz = named(new QPushButton(QStringLiteral("Importuj dane"), this), "ButtonZapisz");
    Button1 = named(new QPushButton(u8("Podgląd"), this), "Button1");
    Button4 = named(new QPushButton(QStringLiteral("Zamknij"), this), "Button4");

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(CSVFileName, 1);
    fileRow->addWidget(CSVFileNameButton);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ButtonZapisz);
    buttons->addWidget(Button1);
    buttons->addStretch(1);
    buttons->addWidget(Button4);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(
        platform::MakeEditLabel(CSVFileName, QStringLiteral("Plik z danymi w formacie XLS"), this));
    layout->addLayout(fileRow);
    layout->addWidget(Button2, 0, Qt::AlignLeft);
    layout->addWidget(group);
    layout->addWidget(AdvOfficeCheckBoxNaglowki);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(CSVFileName, &QLineEdit::textChanged, this, &TFormImportCSV::CSVFileNameChange);
    connect(CSVFileNameButton, &QToolButton::clicked, this, &TFormImportCSV::BrowseClick);
    connect(Button2, &QPushButton::clicked, this, &TFormImportCSV::Button2Click);
    // Only this button calls ImportujDane with true, which stores rows and accepts the dialog. A
    // call with false only previews rows and stores nothing.
    connect(ButtonZapisz, &QPushButton::clicked, this, [this] { ImportujDane(true); });
    connect(Button1, &QPushButton::clicked, this, &TFormImportCSV::Button1Click);
    connect(Button4, &QPushButton::clicked, this, &TFormImportCSV::Button4Click);
    // Esc presses "Zamknij" (QDialog's reject), never a default button.
    for (QPushButton *b : {Button2, ButtonZapisz, Button1, Button4})
        b->setAutoDefault(false);
}

// The three lists are filled side by side. value(i) still gives an empty string if a list is
// shorter. Title and description stay nullopt when no column was chosen for them, so a caller can
// tell "no column" apart from an empty cell.
std::vector<import::ImportRow> TFormImportCSV::ImportedRows() const {
    std::vector<import::ImportRow> rows;
    for (qsizetype i = 0; i < ImportFileNames.size(); ++i) {
        import::ImportRow row{ImportFileNames[i], std::nullopt, std::nullopt};
        if (m_titleChosen)
            row.title = ImportTitles.value(i);
        if (m_descriptionChosen)
            row.description = ImportDescriptions.value(i);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Clearing m_loadedFile makes ImportujDane refuse to run until a file is loaded again. m_grid
// itself is kept here and is only replaced by the next load.
void TFormImportCSV::ResetImport() {
    CSVFileName->clear();
    for (QComboBox *c : {AdvComboBoxPolePlik, AdvComboBoxPoleTytul, AdvComboBoxPoleOpis})
        c->clear();
    ImportFileNames.clear();
    ImportTitles.clear();
    ImportDescriptions.clear();
    ImportDone = false;
    m_titleChosen = m_descriptionChosen = false;
    m_loadedFile.clear();
}

// The dialog opens in the folder of the path already typed. A choice is taken only if it names an
// existing file.
void TFormImportCSV::BrowseClick() {
    const QString chosen = platform::Ui::Get().OpenFile(
        QStringLiteral("Import danych z pliku w formacie XLS"), QFileInfo(CSVFileName->text()).absolutePath(),
        QStringLiteral("Pliki XLS (*.xls)"));
    if (!chosen.isEmpty() && QFileInfo(chosen).isFile())
        CSVFileName->setText(chosen);
}

// The lists are cleared before the file is checked. A missing file therefore leaves every list
// empty, and chosenColumn then gives -1 for all three.
void TFormImportCSV::Button2Click() {
    ImportDone = false;
    QList<QComboBox *> lists{AdvComboBoxPolePlik, AdvComboBoxPoleTytul, AdvComboBoxPoleOpis};
    for (QComboBox *c : lists)
        c->clear();
    const QString name = CSVFileName->text();
    if (!QFileInfo(name).isFile())
        return;
    // No cells of an earlier workbook stay behind to be imported under this file's name.
    m_grid = {};
    m_loadedFile.clear();
    QString why;
    std::optional<import::SpreadsheetGrid> grid = import::LoadXls(name, &why);
    if (!grid) {
        message(u8("Nie można wczytać danych z pliku: ") + name + (why.isEmpty() ? QString() : "\n\n" + why));
        return;
    }
    m_grid = std::move(*grid);
    m_loadedFile = name;
    if (m_grid.RowCount() == 0)
        message(import::EmptySheetMessage(m_grid, name));
    const QStringList captions = import::ColumnCaptions(m_grid);
    // With no captions the lists stay empty. For example, with 2 captions the file-name list
    // selects index 1 (column 0), the title list index 2 (column 1), and the description list
    // index 0, meaning none.
    for (int i = 0; i < lists.size() && !captions.isEmpty(); ++i) {
        lists[i]->addItem(kNoColumn);
        lists[i]->addItems(captions);
        // Column i for list i; a list without its own column starts with none chosen, never with
        // the file-name column.
        lists[i]->setCurrentIndex(i < captions.size() ? i + 1 : 0);
    }
}

import::ColumnMapping TFormImportCSV::mapping() const {
    import::ColumnMapping m;
    m.fileName = chosenColumn(AdvComboBoxPolePlik);
    m.title = chosenColumn(AdvComboBoxPoleTytul);
    m.description = chosenColumn(AdvComboBoxPoleOpis);
    m.firstRowHasCaptions = AdvOfficeCheckBoxNaglowki->isChecked();
    return m;
}

void TFormImportCSV::ImportujDane(bool fromButton) {
    const QString name = CSVFileName->text();
    if (name.isEmpty()) {
        message(u8("Wskaż plik z danymi!"));
        return;
    }
    if (!QFileInfo(name).isFile()) {
        message(u8("Nie można otworzyć pliku: ") + name);
        return;
    }
    // The edit can be changed after loading, but m_grid belongs to m_loadedFile. This check stops
    // rows from one file being imported under another file's name.
    if (m_loadedFile != name) {
        message(u8("Dane z pliku: ") + name +
                u8(" nie zostały wczytane.\n\nKliknij „Wczytaj dane z pliku”."));
        return;
    }
    ImportFileNames.clear();
    ImportTitles.clear();
    ImportDescriptions.clear();
    const import::ColumnMapping m = mapping();
    // The flags record the mapping in use at import time, so ImportedRows later knows whether
    // titles and descriptions count as present.
    m_titleChosen = m.title >= 0;
    m_descriptionChosen = m.description >= 0;
    int count = 0;
    // count includes every row visited, even rows whose cells are empty. In preview it counts the
    // rows shown, up to the one where the user cancelled.
    for (int row = import::FirstDataRow(m); row < m_grid.RowCount(); ++row) {
        ++count;
        const import::ImportRow r = import::ReadRow(m_grid, row, m);
        // Preview asks one question per row. Any answer other than OK ends the loop, and the lists
        // stay empty.
        if (!fromButton) {
            const QString text = u8("Nazwa pliku: ") + r.fileName + u8("\nTytuł: ") +
                                 r.title.value_or(QString()) + u8("\nOpis: ") +
                                 r.description.value_or(QString()) +
                                 u8("\n\nKliknij OK, aby zobaczyć następny rekord.");
            if (platform::Ui::Get().Question(text, u8("Podgląd danych"),
                                             platform::QuestionButtons::OkCancel) != platform::Answer::Ok)
                break;
            continue;
        }
        ImportFileNames << r.fileName;
        ImportTitles << r.title.value_or(QString());
        ImportDescriptions << r.description.value_or(QString());
        // ImportDone becomes true only if at least one data row was stored.
        ImportDone = true;
    }
    if (!fromButton)
        return;
    message(u8("Dane zostały wczytane:\n\nLiczba pozycji w pliku: ") + QString::number(count));
    // The dialog is accepted even when no row was imported. A caller can check ImportDone or the
    // rows it reads to tell the two cases apart.
    done(QDialog::Accepted);
}

void TFormImportCSV::Button4Click() {
    done(QDialog::Rejected);
}
