#pragma once
// "Import opisów z pliku XLS": the user picks a workbook, maps its columns to file name, title and
// description (each list offers "(brak)", no column), may preview the rows and imports them into
// three parallel lists that the main window then applies to the album's photos. Created at start
// and reused.
#include "workspace/import/ImportRows.h"
#include "workspace/import/SpreadsheetGrid.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

class TFormImportCSV : public QDialog {
    Q_OBJECT
public:
    explicit TFormImportCSV(QWidget *parent = nullptr);

    // Rows read by the last import, in row order.
    QStringList ImportFileNames;
    QStringList ImportTitles;
    QStringList ImportDescriptions;
    bool ImportDone = false;

    QLineEdit *CSVFileName = nullptr;
    QToolButton *CSVFileNameButton = nullptr; // the edit's browse button
    QPushButton *Button2 = nullptr;           // "Wczytaj dane z pliku"
    QComboBox *AdvComboBoxPolePlik = nullptr;
    QComboBox *AdvComboBoxPoleTytul = nullptr;
    QComboBox *AdvComboBoxPoleOpis = nullptr;
    QCheckBox *AdvOfficeCheckBoxNaglowki = nullptr;
    QPushButton *ButtonZapisz = nullptr; // "Importuj dane"
    QPushButton *Button1 = nullptr;      // "Podgląd"
    QPushButton *Button4 = nullptr;      // "Zamknij"

    // The loaded cells (the hidden grid of the form).
    const import::SpreadsheetGrid &Grid() const { return m_grid; }
    // The imported rows as the main window applies them.
    std::vector<import::ImportRow> ImportedRows() const;

public slots:
    void ResetImport();
    void Button2Click();
    // Import when fromButton, else the preview.
    void ImportujDane(bool fromButton);
    void Button1Click() { ImportujDane(false); }
    void Button4Click();
    void CSVFileNameChange() { ImportDone = false; }
    void BrowseClick();

private:
    import::ColumnMapping mapping() const;

    import::SpreadsheetGrid m_grid;
    // Whether the last import had a column for titles and for descriptions: without one, the
    // photos keep theirs.
    bool m_titleChosen = false;
    bool m_descriptionChosen = false;
    QString m_loadedFile; // the file m_grid was loaded from; empty after a failed load
};
