/*
 * Holds the catalogue of interface texts: message texts that are only registered, and a table of
 * window captions, each naming a window, a control, a kind of property and a Polish source text.
 * ApplyLanguage first passes every non-empty message to Translate. Then, for each caption row, it
 * translates the text, picks the window from a Windows set, finds the control by object name
 * without entering nested dialogs, and sets the text according to the control's widget type. It
 * ends with main-window captions built in code, among them the photo list's tab showing the
 * current photo count. WireCaptions makes this the window's ApplyLanguage hook and turns clicks on
 * two flag labels into a language switch followed by a full reapply.
 */
#include "app/Captions.h"

#include "app/StartFormUnit.h"
#include "app/about/FormOProgramie.h"
#include "lang/Lang_admin.h"
#include "output/export/FormEksport.h"
#include "photos/scan/FormSkanuj.h"
#include "platform/EditLabel.h"
#include "platform/FormAccess.h"
#include "platform/ProductInfo.h"
#include "platform/ProgramGlobals.h"
#include "platform/ProgramObject.h"
#include "workspace/settings/FormUstawieniaProgramu.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

namespace captions {

namespace {

// The source literals are UTF-8; fromLatin1 would turn each byte of an accented letter into a
// separate wrong character.
QString u8(const char *text) {
    return QString::fromUtf8(text);
}

// Short aliases keep each catalogue row on a single line.
constexpr Property C = Property::Caption;
constexpr Property L = Property::EditLabel;
constexpr Property Col = Property::Column;

} // namespace

const std::vector<Message> &RegisteredMessages() {
    // The vector is filled once, on the first call, by an immediately invoked lambda; later calls
    // return the same object, and the push order here is the order in which ApplyLanguage
    // registers the texts.
    static const std::vector<Message> messages = [] {
        std::vector<Message> m;
        // Each text in the list is appended under the one group given, keeping the list's order.
        auto add = [&m](const char *group, std::initializer_list<const char *> texts) {
            for (const char *t : texts)
                m.push_back({group, u8(t)});
        };
        add("MF", {"Vellumo"});
        add("KOM", {"Jest nowa wersja programu", "Pytanie", "Nie wybrano żadnego pliku",
                    "Czy usunąć wszystkie pliki z listy?", "Nie wybrano pliku PDF"});
        // This entry is pushed directly because ProductWebAddress already yields a QString, not a
        // UTF-8 literal to decode.
        m.push_back({"APP_URL", platform::ProductWebAddress()});
        add("KOM",
            {"Nie można uruchomić obsługi skanerów (SANE).",
             "Sprawdź, czy pakiet libsane1 jest zainstalowany.",
             "Nie można skanować: brak programu „#PROGRAM#”, przez który Vellumo obsługuje skanery.",
             "Szukano go w folderze programu: #FOLDER#",
             "Zainstaluj Vellumo ponownie, aby go przywrócić.",
             "Zdjęcia JPEG",
             "Wystąpił błąd podczas skanowania dokumentu!",
             "Gdy wybrana została opcja skalowania to wartość w polu Szerokość i Wysokość musi być większa "
             "niż 200px!",
             "Plik PDF nie zawiera żadnej strony!",
             "PDF - Scalanie",
             "Scal pliki PDF",
             "PDF - Zabezpieczanie",
             "Zabezpiecz pliki PDF",
             "PDF - Dzielenie",
             "Podziel plik PDF",
             "Dla każdej strony oddzielny dokument PDF",
             "Numeracja stron z oryginalnego dokumentu",
             "PDF - Wstawianie zdjęć",
             "Wstaw zdjęcia do pliku PDF",
             "Dla każdego zdjęcia oddzielny dokument PDF",
             "Zachowaj oryginalne nazwy plików",
             "Brak pliku",
             "Nie można wczytać danych z pliku",
             "Błędny format pliku",
             "Czy chcesz utworzyć nowy album?",
             "Wprowadzono zmiany do albumu. Czy zapisać zmiany?",
             "Wprowadź nazwę pliku PDF!",
             "Nie można zrobić kopii pliku!",
             "Wystąpił błąd podczas próby modyfikacji zdjęcia!",
             "Utwórz oddzielny Vellumo dla każdego zdjęcia",
             "Utwórz i wyślij pocztą",
             "Nie można zapisać pliku:",
             "Plik #FILE# już istnieje.\nCzy chcesz go zamienić?",
             "Wystąpił  błąd podczas usuwania pliku:",
             "Utworzony zostanie nowy album."});
        // Groups alternate between runs; only the sequence of runs fixes the overall order, so a
        // text moved between runs changes its registration position.
        add("MF", {"Program Vellumo nie jest zainstalowany na tym komputerze!",
                   "Dane zostały zaimportowane.\n\nProjekty: %d\n\nAlbumy: %d",
                   "Brak plików do importu lub dane zostału już zaimportowane."});
        add("KOM", {"Czy chcesz usunąć wybrany plik?", "Czy chcesz usunąć zaznaczony projekt albumu?",
                    "Czy chcesz usunąć zaznaczony albumu?"});
        add("MF", {"{nazwa albumu}", "Album został utworzony. Czy chcesz go uruchomić?"});
        add("KOM", {"_kopia projektu"});
        return m;
    }();
    return messages;
}

const std::vector<Entry> &WindowCaptions() {
    // Every row here passes nullptr as group, so each caption is translated with TranslateFormText
    // under its window's name. The index field matters only for Column rows. An empty control
    // string targets the window itself, and rows are applied top to bottom.
    static const std::vector<Entry> entries = {
        // Main window.
        {"FormMainForm", "", C, 0, nullptr, "Vellumo"},
        {"FormMainForm", "SpeedButtonIMGAdd", C, 0, nullptr, "Dodaj"},
        {"FormMainForm", "SpeedButtonIMGDelete", C, 0, nullptr, "Usuń"},
        {"FormMainForm", "SpeedButtonIMGup", C, 0, nullptr, "Góra"},
        {"FormMainForm", "SpeedButtonIMGDown", C, 0, nullptr, "Dół"},
        {"FormMainForm", "SpeedButton1", C, 0, nullptr, "Skaner"},
        {"FormMainForm", "ListViewImages", Col, 1, nullptr, "LP"},
        {"FormMainForm", "ListViewImages", Col, 2, nullptr, "Tytuł"},
        {"FormMainForm", "ListViewImages", Col, 3, nullptr, "Nazwa pliku"},
        {"FormMainForm", "ListViewImages", Col, 4, nullptr, "Folder"},
        {"FormMainForm", "ListViewImages", Col, 5, nullptr, "Rozmiar [MB]"},
        {"FormMainForm", "AdvGroupBox1", C, 0, nullptr, " Informacje o zdjęciu  "},
        {"FormMainForm", "Label1", C, 0, nullptr, "Opis"},
        {"FormMainForm", "AdvEditIMGFileName", L, 0, nullptr, "Nazwa pliku"},
        {"FormMainForm", "AdvEditWidth", L, 0, nullptr, "Szerokość"},
        {"FormMainForm", "AdvEditHeight", L, 0, nullptr, "Wysokość"},
        {"FormMainForm", "AdvEditTutul", L, 0, nullptr, "Tytuł"},
        {"FormMainForm", "Plik1", C, 0, nullptr, "&Plik"},
        {"FormMainForm", "Koniec1", C, 0, nullptr, "Zakończ"},
        {"FormMainForm", "Ustawienia2", C, 0, nullptr, "&Ustawienia"},
        {"FormMainForm", "Ustawieniaprogramu1", C, 0, nullptr, "Ustawienia programu..."},
        {"FormMainForm", "Pomoc1", C, 0, nullptr, "P&omoc"},
        {"FormMainForm", "Pomocdoprogramu1", C, 0, nullptr, "Pomoc do programu"},
        {"FormMainForm", "Sprawdczyjestnowawersja1", C, 0, nullptr, "Sprawdź czy jest nowa wersja"},
        {"FormMainForm", "Oprogramie1", C, 0, nullptr, "O programie ..."},
        {"FormMainForm", "WaciwocialbumuPDF1", C, 0, nullptr, "Właściwości albumu ..."},
        {"FormMainForm", "ImportujprojektyialbumyzprogramuVellumo1", C, 0, nullptr,
         "Importuj projekty i albumy PDF z wersji 1.0  ..."},
        {"FormMainForm", "Nowy1", C, 0, nullptr, "Nowy projekt..."},
        {"FormMainForm", "Wylijalbummailem1", C, 0, nullptr, "Wyślij album wiadomością e-mail..."},
        {"FormMainForm", "Zapiszjako1", C, 0, nullptr, "Utwórz kopię projektu..."},
        // About box.
        {"FormOProgramie", "", C, 0, nullptr, "O programie"},
        {"FormOProgramie", "Button1", C, 0, nullptr, "Zamknij"},
        // Settings dialog.
        {"FormUstawieniaProgramu", "", C, 0, nullptr, "Ustawienia programu"},
        {"FormUstawieniaProgramu", "TabSheetKopia", C, 0, nullptr, "Ogólne"},
        {"FormUstawieniaProgramu", "AdvOfficeCheckBoxSprUpdate", C, 0, nullptr,
         "Automatycznie sprawdzaj czy jest nowa wersja programu"},
        {"FormUstawieniaProgramu", "AdvOfficeCheckBoxMaxStart", C, 0, nullptr,
         "Maksymalizuj okno główne programu"},
        {"FormUstawieniaProgramu", "AdvFileNameEditPlikPDF", L, 0, nullptr,
         "Wskaż plik do podglądu plików PDF"},
        {"FormUstawieniaProgramu", "TabSheetOdtwarzanie", C, 0, nullptr, "Ustawienia E-mail"},
        {"FormUstawieniaProgramu", "Label1", C, 0, nullptr,
         "Konto Gmail (smtp.gmail.com) wymaga portu 465 i zaznaczenia opcji „Użyj SSL”."},
        {"FormUstawieniaProgramu", "AdvEditSMTPSerwer", L, 0, nullptr, "Nazwa serwera SMTP"},
        {"FormUstawieniaProgramu", "AdvEditSMTPPort", L, 0, nullptr, "Numer portu"},
        {"FormUstawieniaProgramu", "AdvEditSMTPUser", L, 0, nullptr, "Nazwa użytkownika"},
        {"FormUstawieniaProgramu", "AdvEditSMTPPass", L, 0, nullptr, "Hasło"},
        {"FormUstawieniaProgramu", "AdvEditSMTPOd", L, 0, nullptr, "Nazwa nadawcy wiadomości"},
        {"FormUstawieniaProgramu", "AdvEditSMTPEmail", L, 0, nullptr, "Adres e-mail nadawcy"},
        {"FormUstawieniaProgramu", "AdvEditKopiaDo", L, 0, nullptr, "Wysyłaj kopie wiadomości do"},
        {"FormUstawieniaProgramu", "AdvOfficeCheckBoxSSL", C, 0, nullptr, "Użyj SSL"},
        {"FormUstawieniaProgramu", "AdvOfficeCheckBoxZapiszHaslo", C, 0, nullptr, "Zapisz hasło"},
        {"FormUstawieniaProgramu", "TabSheetSzablon", C, 0, nullptr, "Szablon wiadomości e-mail"},
        {"FormUstawieniaProgramu", "Label2", C, 0, nullptr, "Treść"},
        {"FormUstawieniaProgramu", "AdvEditMailTytul", L, 0, nullptr, "Tytuł wiadomości"},
        {"FormUstawieniaProgramu", "TabSheetImage", C, 0, nullptr, "Wygląd"},
        {"FormUstawieniaProgramu", "AdvGroupBox1", C, 0, nullptr, "     Tytuł  zdjęcia   "},
        {"FormUstawieniaProgramu", "Button3", C, 0, nullptr, "Czcionka"},
        {"FormUstawieniaProgramu", "Button4", C, 0, nullptr, "Kolor tła"},
        {"FormUstawieniaProgramu", "AdvGroupBox2", C, 0, nullptr, "     Opis  zdjęcia   "},
        {"FormUstawieniaProgramu", "Button5", C, 0, nullptr, "Czcionka"},
        {"FormUstawieniaProgramu", "Button6", C, 0, nullptr, "Kolor tła"},
        {"FormUstawieniaProgramu", "Button2", C, 0, nullptr, "Zamknij"},
        {"FormUstawieniaProgramu", "Button1", C, 0, nullptr, "Zapisz"},
        {"FormUstawieniaProgramu", "PanelTytul", C, 0, nullptr, "Podgląd"},
        {"FormUstawieniaProgramu", "PanelOpis", C, 0, nullptr, "Podgląd"},
        {"FormUstawieniaProgramu", "AdvDirectoryEditFolderNaProjekty", L, 0, nullptr,
         "Folder na projekty albumów"},
        {"FormUstawieniaProgramu", "AdvDirectoryEditFolderNaPlikiPDF", L, 0, nullptr, "Folder na albumy PDF"},
        {"FormUstawieniaProgramu", "AdvDirectoryEditFolderNaPlikiHTML", L, 0, nullptr,
         "Folder na albumy HTML"},
        {"FormUstawieniaProgramu", "AdvEditAutorZdjec", L, 0, nullptr, "Autor zdjęć"},
        {"FormUstawieniaProgramu", "AdvEditWspolnyTytul", L, 0, nullptr,
         "Wspólny tytuł dla wszystkich zdjęć"},
        {"FormUstawieniaProgramu", "LabelOpis", C, 0, nullptr, "Opis albumu"},
        {"FormUstawieniaProgramu", "AdvEditNazwaAlbumu", L, 0, nullptr, "Nazwa albumu"},
        // Scan dialog.
        {"FormSkanuj", "", C, 0, nullptr, "Skanowanie dokumentu"},
        {"FormSkanuj", "Label1", C, 0, nullptr, "Status: "},
        {"FormSkanuj", "LabelInfo", C, 0, nullptr, "{}"},
        {"FormSkanuj", "Label2", C, 0, nullptr, "..."},
        {"FormSkanuj", "SpeedButtonZatwierdz", C, 0, nullptr, "Dołącz do albumu"},
        {"FormSkanuj", "AdvGroupBox1", C, 0, nullptr, " Podgląd "},
        {"FormSkanuj", "ButtonStart", C, 0, nullptr, "Rozpocznij skanowanie"},
        {"FormSkanuj", "ButtonPrzerwij", C, 0, nullptr, "Przerwij"},
        {"FormSkanuj", "AdvGroupBoxObrot", C, 0, nullptr, " Obróć "},
        {"FormSkanuj", "SpeedButton1", C, 0, nullptr, "W prawo o 90°"},
        {"FormSkanuj", "SpeedButton3", C, 0, nullptr, "Obrót o 180°"},
        {"FormSkanuj", "SpeedButton4", C, 0, nullptr, "Przerzuć w poziomie"},
        {"FormSkanuj", "SpeedButton2", C, 0, nullptr, "W lewo o 90°"},
        {"FormSkanuj", "SpeedButton5", C, 0, nullptr, "Przerzuć w pionie"},
        {"FormSkanuj", "Button2", C, 0, nullptr, "Szukaj urządzeń"},
        {"FormSkanuj", "Button3", C, 0, nullptr, "Rozpocznij skanowanie"},
        {"FormSkanuj", "Button1", C, 0, nullptr, "Zamknij"},
        // Export dialog.
        {"FormEksport", "AdvEditPDFFileName", L, 0, nullptr, "Nazwa pliku PDF"},
        {"FormEksport", "AdvEditNazwaAlbumu", L, 0, nullptr, "Nazwa albumu"},
        {"FormEksport", "AdvDirectoryEditPDFFolder", L, 0, nullptr, "Folder"},
        {"FormEksport", "AdvGroupBoxProtectionOption", C, 0, nullptr, "     Opcje   "},
        {"FormEksport", "AdvEditHaslo", L, 0, nullptr, "Hasło właściciela"},
        {"FormEksport", "AdvOfficeCheckBox1", C, 0, nullptr, "Zezwól na drukowanie"},
        {"FormEksport", "AdvOfficeCheckBox2", C, 0, nullptr, "Zezwól na modyfikowanie zawartości"},
        {"FormEksport", "AdvOfficeCheckBox3", C, 0, nullptr, "Zezwól na kopiowanie zdjęć i tekstów"},
        {"FormEksport", "AdvOfficeCheckBoxuse128bit", C, 0, nullptr, "Użyj kodowania 128-bitowego"},
        {"FormEksport", "AdvEditUserPass", L, 0, nullptr, "Hasło użytkownika"},
        {"FormEksport", "AdvOfficeCheckBoxProtection", C, 0, nullptr, "Zabezpiecz plik PDF"},
        {"FormEksport", "AdvOfficeCheckBoxSinglePage", C, 0, nullptr,
         "Dla każdej strony oddzielny dokument PDF"},
        {"FormEksport", "AdvOfficeCheckBoxPageFromSource", C, 0, nullptr,
         "Numeracja stron z oryginalnego dokumentu"},
        {"FormEksport", "AdvOfficeCheckBoxPokazTytulZdjec", C, 0, nullptr, "Pokaż tytuły zdjęć"},
        {"FormEksport", "AdvOfficeCheckBoxPokazOpisyZdjec", C, 0, nullptr, "Pokaż opisy zdjęć"},
        {"FormEksport", "ButtonUstawienia", C, 0, nullptr, "Dostosuj ..."},
        {"FormEksport", "AdvComboBoxMaxWidth", L, 0, nullptr, "Szerokość"},
        {"FormEksport", "AdvOfficeCheckBoxSkaluj", C, 0, nullptr, "Skaluj zdjęcia"},
        {"FormEksport", "AdvComboBoxWysokosc", L, 0, nullptr, "Wysokość"},
    };
    return entries;
}

namespace {

// Depth-first below root, not entering other dialogs (they are children of the main window).
QObject *findBelow(QObject *root, const QString &name) {
    // Direct children are checked before any descent, so a match one level down wins over a deeper
    // match that depth-first order would reach earlier.
    for (QObject *child : root->children()) {
        if (child->objectName() == name)
            return child;
    }
    for (QObject *child : root->children()) {
        // Dialogs are skipped only when descending; a dialog that is itself a direct child with
        // the name is still returned by the first loop.
        if (qobject_cast<QDialog *>(child))
            continue;
        if (QObject *found = findBelow(child, name))
            return found;
    }
    return nullptr;
}

void setButtonText(QAbstractButton *button, const QString &text) {
    // A button's accessible name is its caption, derived by the toolkit and so following every
    // later change; a name pinned to the old caption would go stale.
    if (button->accessibleName() == button->text())
        button->setAccessibleName(QString());
    // The accessible name is cleared before the text changes, because the comparison needs the old
    // caption.
    button->setText(text);
}

// A tab page: the widget's tab in the QTabWidget that holds it.
bool setTabCaption(QWidget *page, const QString &text) {
    // Climbs through QStackedWidget ancestors, such as the stack inside a QTabWidget, until a
    // QTabWidget is met. Any other ancestor type stops the search. Example: page → QStackedWidget
    // → QTabWidget returns true; page → QFrame returns false and the text is not set anywhere.
    for (QWidget *w = page->parentWidget(); w; w = w->parentWidget()) {
        if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            platform::SetTabCaption(tabs, page, text); // a hidden page keeps it for its return
            return true;
        }
        if (!qobject_cast<QStackedWidget *>(w))
            return false;
    }
    return false;
}

// The order of the casts decides the property: QAbstractButton comes first, covering push, tool,
// check and radio buttons. A label with a buddy labels the buddy field rather than changing its
// own text. A bare widget gets its window title when it is a top-level window, otherwise a tab
// caption. Other object types are left unchanged.
void setCaption(QObject *target, const QString &text) {
    if (auto *button = qobject_cast<QAbstractButton *>(target))
        setButtonText(button, text);
    else if (auto *label = qobject_cast<QLabel *>(target)) {
        if (label->buddy())
            platform::SetEditLabel(label->buddy(), text); // the field's accessible name too
        else
            label->setText(text);
    } else if (auto *group = qobject_cast<QGroupBox *>(target))
        group->setTitle(text);
    else if (auto *action = qobject_cast<QAction *>(target))
        action->setText(text);
    else if (auto *menu = qobject_cast<QMenu *>(target))
        menu->setTitle(text);
    else if (auto *widget = qobject_cast<QWidget *>(target)) {
        if (widget->isWindow())
            widget->setWindowTitle(text);
        else
            setTabCaption(widget, text);
    }
}

// A column at or past the current column count is ignored, so a list view created with fewer
// columns than the catalogue names simply keeps its extra captions unset. Each table call installs
// a fresh header item; QTableWidget takes ownership of it and deletes the old one.
void setColumn(QObject *target, int column, const QString &text) {
    if (auto *tree = qobject_cast<QTreeWidget *>(target)) {
        if (column < tree->columnCount())
            tree->headerItem()->setText(column, text);
    } else if (auto *table = qobject_cast<QTableWidget *>(target)) {
        if (column < table->columnCount())
            table->setHorizontalHeaderItem(column, new QTableWidgetItem(text));
    }
}

// Only these five names are known; any other name yields null, and apply then skips the row.
QWidget *windowNamed(const Windows &windows, const char *name) {
    const QString n = QString::fromLatin1(name);
    if (n == QLatin1String("FormMainForm"))
        return windows.main;
    if (n == QLatin1String("FormOProgramie"))
        return windows.about;
    if (n == QLatin1String("FormUstawieniaProgramu"))
        return windows.settings;
    if (n == QLatin1String("FormSkanuj"))
        return windows.scan;
    if (n == QLatin1String("FormEksport"))
        return windows.exportDialog;
    return nullptr;
}

void apply(const Windows &windows, const Entry &e) {
    // The lookup happens before the window check, so the language table records the text even when
    // that window is absent and the row sets nothing.
    const QString text = e.group ? Translate(QString::fromLatin1(e.group), u8(e.text))
                                 : TranslateFormText(QString::fromLatin1(e.window), u8(e.text));
    QWidget *window = windowNamed(windows, e.window);
    if (!window)
        return;
    // Testing the first character tells an empty control name, meaning the window itself, from a
    // named control.
    QObject *target = *e.control ? FindControl(window, QString::fromLatin1(e.control)) : window;
    if (!target)
        return;
    switch (e.property) {
    case Property::Caption:
        setCaption(target, text);
        break;
    case Property::EditLabel:
        // An EditLabel row whose target is not a widget, such as an action, is ignored.
        if (auto *w = qobject_cast<QWidget *>(target))
            platform::SetEditLabel(w, text);
        break;
    case Property::Column:
        setColumn(target, e.index, text);
        break;
    }
}

// Prefers the program-wide installed instance; otherwise it searches all descendants of the main
// window for a QDialog with that object name, returning null if neither exists.
template <class T> QWidget *installedOr(TFormMainForm &main, const char *name) {
    if (platform::ProgramObject<T>::IsInstalled())
        return &platform::ProgramObject<T>::Get();
    return main.findChild<QDialog *>(QString::fromLatin1(name));
}

} // namespace

// A null window gives null instead of being searched.
QObject *FindControl(QWidget *window, const QString &name) {
    return window ? findBelow(window, name) : nullptr;
}

Windows FindWindows(TFormMainForm &mainWindow) {
    Windows w;
    w.main = &mainWindow;
    // The main window's own FormOProgramie member is preferred over the installed or searched
    // instance.
    w.about = mainWindow.FormOProgramie ? static_cast<QWidget *>(mainWindow.FormOProgramie)
                                        : installedOr<TFormOProgramie>(mainWindow, "FormOProgramie");
    w.settings = installedOr<TFormUstawieniaProgramu>(mainWindow, "FormUstawieniaProgramu");
    w.scan = installedOr<TFormSkanuj>(mainWindow, "FormSkanuj");
    w.exportDialog = installedOr<TFormEksport>(mainWindow, "FormEksport");
    return w;
}

void ApplyLanguage(const Windows &windows) {
    // Messages are registered before any caption is applied, so the language table receives texts
    // in catalogue order.
    for (const Message &m : RegisteredMessages())
        if (!m.text.isEmpty()) // a build without a web address has no "APP_URL" text
            Translate(QString::fromLatin1(m.group), m.text);
    for (const Entry &e : WindowCaptions())
        apply(windows, e);

    // Built last, with the groups of the messages.
    const QString mf = QStringLiteral("MF");
    const QString kom = QStringLiteral("KOM");
    // These lookups follow the caption table and run in this fixed order, and they run whether or
    // not a main window is present.
    const QString title = Translate(mf, QStringLiteral("Vellumo"));
    const QString html = Translate(mf, QStringLiteral("Vellumo"));
    const QString create = Translate(kom, QStringLiteral("Vellumo"));
    const QString albumHtml = Translate(kom, QStringLiteral("Album HTML"));
    const QString page = Translate(kom, u8("Lista zdjęć w albumie"));
    const QString appTitle = Translate(mf, QStringLiteral("Vellumo"));
    if (TFormMainForm *m = windows.main) {
        m->setWindowTitle(title);
        m->HTMLabel1->setText(html);
        setButtonText(m->AdvGlowButtonPDFWstaw, create);
        setButtonText(m->AdvGlowButtonAlbumHTML, albumHtml);
        // indexOf gives -1 when the photo page is not in the pager, and the tab text is then left
        // unchanged. Example: with 12 top-level items in the list, the tab shows the translated
        // page text followed by " [12]".
        const int index = m->AdvOfficePager1->indexOf(m->AdvOfficePagerImagesToPDF);
        if (index >= 0)
            m->AdvOfficePager1->setTabText(
                index, page + QStringLiteral(" [") + QString::number(m->ListViewImages->topLevelItemCount()) +
                           QLatin1Char(']'));
    }
    // The application title is looked up as listed, but it is not made Qt's application display
    // name: the platform would append that to every window title, and the titles are exactly the
    // ones set above.
    Q_UNUSED(appTitle);
}

namespace {

// The language flags: a click on the flag with Tag 1 selects "PL", Tag 2 "EN".
class LanguageFlagClicks : public QObject {
public:
    // Parented to the main window, so it is deleted with it; the stored reference is valid for
    // that whole lifetime.
    LanguageFlagClicks(TFormMainForm &main) : QObject(&main), m_main(main) {}

protected:
    // Only the button release is acted on, not the press. A label without a Tag property reads as
    // 0 and is passed on to the default handling. Returning true consumes the release, so the flag
    // sees no further handling of it.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            const int tag = watched->property("Tag").toInt();
            if (tag == 1 || tag == 2) {
                // The selected language is set before the reapply, so every Translate call in
                // ApplyLanguage uses it.
                LangAdmin().SetLanguage(G().ProgramFolder,
                                        tag == 1 ? QStringLiteral("PL") : QStringLiteral("EN"));
                // The windows are looked up again on each click, so dialogs created or installed
                // after wiring still get their captions.
                ApplyLanguage(FindWindows(m_main));
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TFormMainForm &m_main;
};

} // namespace

void WireCaptions(TFormMainForm &mainWindow) {
    // The hook captures the window by reference and recomputes the Windows set each time it is
    // called.
    mainWindow.Hooks.ApplyLanguage = [&mainWindow] { ApplyLanguage(FindWindows(mainWindow)); };
    // A single filter object serves both flags; a null flag label is skipped rather than given the
    // filter.
    auto *flags = new LanguageFlagClicks(mainWindow);
    for (QLabel *flag : {mainWindow.Image2, mainWindow.Image3})
        if (flag)
            flag->installEventFilter(flags);
}

} // namespace captions
