#include "app/Captions.h"

#include "TestSupport.h"
#include "app/StartFormUnit.h"
#include "app/about/FormOProgramie.h"
#include "lang/Lang_admin.h"
#include "output/export/FormEksport.h"
#include "photos/scan/FormSkanuj.h"
#include "platform/EditLabel.h"
#include "platform/ProductInfo.h"
#include "tests/workspace/config/ConfigTestSupport.h"
#include "workspace/settings/FormUstawieniaProgramu.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <utility>

namespace {

class CaptionsTest : public ::testing::Test {
protected:
    // The LANG folder under ProgramFolder is where language files are looked up and written, as
    // LanguageFlagSwitchesLanguageAndReappliesCaptions checks at its end.
    void SetUp() override {
        home = testsupport::TestDir();
        UseFreshHome(env, home);
        QDir().mkpath(home + "Dokumenty");
        state.globals.ProgramFolder = home + "program/";
        QDir().mkpath(state.globals.ProgramFolder + "LANG");
        window = std::make_unique<TFormMainForm>();
        window->FormOProgramie = new TFormOProgramie(window.get());
        settings = new TFormUstawieniaProgramu(window.get());
        exportDialog = new TFormEksport(window.get());
        scan = new TFormSkanuj(window.get());
        windows = captions::FindWindows(*window);
    }
    void TearDown() override { window.reset(); }

    QString text(QWidget *w, const char *name) {
        QObject *o = captions::FindControl(w, QString::fromLatin1(name));
        if (auto *b = qobject_cast<QAbstractButton *>(o))
            return b->text();
        if (auto *l = qobject_cast<QLabel *>(o))
            return l->text();
        if (auto *a = qobject_cast<QAction *>(o))
            return a->text();
        return "<none>";
    }
    QString label(QWidget *w, const char *name) {
        auto *control = qobject_cast<QWidget *>(captions::FindControl(w, QString::fromLatin1(name)));
        QLabel *l = control ? platform::EditLabel(control) : nullptr;
        return l ? l->text() : "<none>";
    }
    // What a screen reader announces for the control.
    QString accessibleName(QWidget *w, const char *name) {
        auto *control = qobject_cast<QWidget *>(captions::FindControl(w, QString::fromLatin1(name)));
        // The Name text of the control's Qt accessibility interface is what a screen reader
        // speaks.
        QAccessibleInterface *a = control ? QAccessible::queryAccessibleInterface(control) : nullptr;
        return a ? a->text(QAccessible::Name) : "<none>";
    }
    // This is the caption of the photo-list page tab, which ends with the photo count in brackets.
    QString pageCaption() {
        return window->AdvOfficePager1->tabText(
            window->AdvOfficePager1->indexOf(window->AdvOfficePagerImagesToPDF));
    }

    EnvOverride env;
    QString home;
    ProgramState state;
    std::unique_ptr<TFormMainForm> window;
    TFormUstawieniaProgramu *settings = nullptr;
    TFormEksport *exportDialog = nullptr;
    TFormSkanuj *scan = nullptr;
    captions::Windows windows;
};

TEST_F(CaptionsTest, CatalogueHasItsSizeAndNamesRealControls) {
    // The scanner's two failures that cannot start a scan take five lines where one text stood,
    // and the scan's save dialog names its file type.
    EXPECT_EQ(captions::RegisteredMessages().size(), 46u - 1 + 6);
    std::map<QString, int> perWindow;
    for (const captions::Entry &e : captions::WindowCaptions())
        ++perWindow[QString::fromLatin1(e.window)];
    // The main window's six last captions are built by ApplyLanguage itself.
    EXPECT_EQ(perWindow["FormMainForm"], 36 - 6);
    EXPECT_EQ(perWindow["FormOProgramie"], 2);
    EXPECT_EQ(perWindow["FormUstawieniaProgramu"], 37);
    EXPECT_EQ(perWindow["FormSkanuj"], 17);
    EXPECT_EQ(perWindow["FormEksport"], 19);

    // A misspelt control name would silently leave a caption in the form's own text. The export
    // dialog has no page-numbering check box (it writes no split documents).
    const QStringList absent = {"FormEksport.AdvOfficeCheckBoxPageFromSource"};
    for (const captions::Entry &e : captions::WindowCaptions()) {
        if (absent.contains(QString::fromLatin1(e.window) + "." + QString::fromLatin1(e.control)))
            continue;
        const QString window = QString::fromLatin1(e.window);
        // The window name of each entry selects a collected window; an unknown name gives null.
        QWidget *w = window == "FormMainForm"             ? static_cast<QWidget *>(windows.main)
                     : window == "FormOProgramie"         ? windows.about
                     : window == "FormUstawieniaProgramu" ? windows.settings
                     : window == "FormEksport"            ? windows.exportDialog
                     : window == "FormSkanuj"             ? windows.scan
                                                          : nullptr;
        // Entries for windows not collected above, and entries with an empty control name, are
        // skipped rather than looked up.
        if (!w || !*e.control)
            continue;
        EXPECT_NE(captions::FindControl(w, QString::fromLatin1(e.control)), nullptr)
            << e.window << "." << e.control;
    }
}

// In the default language, applying the captions gives the Polish source texts listed in the
// catalogue.
TEST_F(CaptionsTest, PolishCaptionsAreTheListedTexts) {
    captions::ApplyLanguage(windows);
    EXPECT_EQ(window->AdvGlowButtonPDFWstaw->text(), "Vellumo");
    EXPECT_EQ(pageCaption(), QString::fromUtf8("Lista zdjęć w albumie [0]"));
    EXPECT_EQ(window->windowTitle(), "Vellumo");
    EXPECT_EQ(window->ListViewImages->headerItem()->text(3), "Nazwa pliku");
    EXPECT_EQ(window->ListViewImages->headerItem()->text(5), "Rozmiar [MB]");
    EXPECT_EQ(window->Plik1->title(), "&Plik");
    EXPECT_EQ(window->Sprawdczyjestnowawersja1->text(), QString::fromUtf8("Sprawdź czy jest nowa wersja"));
    EXPECT_EQ(window->AdvGroupBox1->title(), QString::fromUtf8(" Informacje o zdjęciu  "));
    EXPECT_EQ(label(window.get(), "AdvEditTutul"), QString::fromUtf8("Tytuł"));

    EXPECT_EQ(settings->windowTitle(), "Ustawienia programu");
    EXPECT_EQ(text(settings, "Button3"), "Czcionka");
    EXPECT_EQ(text(settings, "Button5"), "Czcionka");
    EXPECT_EQ(text(settings, "PanelTytul"), QString::fromUtf8("Podgląd"));
    EXPECT_EQ(label(settings, "AdvDirectoryEditFolderNaProjekty"),
              QString::fromUtf8("Folder na projekty albumów"));
    auto *tabs = settings->findChild<QTabWidget *>();
    ASSERT_NE(tabs, nullptr);
    // The tab caption is found through the index of the TabSheetKopia page, not by its position.
    EXPECT_EQ(tabs->tabText(tabs->indexOf(settings->findChild<QWidget *>("TabSheetKopia"))),
              QString::fromUtf8("Ogólne"));

    EXPECT_EQ(text(windows.about, "Button1"), "Zamknij");
    EXPECT_EQ(windows.about->windowTitle(), "O programie");
    EXPECT_EQ(text(exportDialog, "AdvOfficeCheckBoxuse128bit"),
              QString::fromUtf8("Użyj kodowania 128-bitowego"));
    EXPECT_EQ(label(exportDialog, "AdvEditHaslo"), QString::fromUtf8("Hasło właściciela"));
    EXPECT_EQ(scan->windowTitle(), "Skanowanie dokumentu");
    EXPECT_EQ(text(scan, "SpeedButtonZatwierdz"), QString::fromUtf8("Dołącz do albumu"));
    // The rotation buttons, hidden until a scan succeeds, are announced by their captions too.
    const std::pair<const char *, const char *> rotations[] = {
        {"SpeedButton1", "W prawo o 90°"},     {"SpeedButton2", "W lewo o 90°"},
        {"SpeedButton3", "Obrót o 180°"},      {"SpeedButton4", "Przerzuć w poziomie"},
        {"SpeedButton5", "Przerzuć w pionie"},
    };
    // Each hidden rotation button must have the same text as its caption and as its accessible
    // name.
    for (const auto &[name, caption] : rotations) {
        EXPECT_EQ(text(scan, name), QString::fromUtf8(caption)) << name;
        EXPECT_EQ(accessibleName(scan, name), QString::fromUtf8(caption)) << name;
    }
    // No display name is set, so the platform appends nothing to the window titles.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    // Same-named controls of the dialogs (Label1, Button1) do not take the main window's texts.
    EXPECT_EQ(window->Label1->text(), "Opis");
    EXPECT_EQ(text(settings, "Button1"), "Zapisz");
}

// With EN and no file, the table starts empty. The first control that uses a key registers its
// source text and shows it; every later use of the same key shows the NEW_ entry.
TEST_F(CaptionsTest, UntranslatedLanguageMarksRepeatedKeysAsNew) {
    LangAdmin().SetLanguage(state.globals.ProgramFolder, "EN"); // no file: an empty table
    captions::ApplyLanguage(windows);
    // First lookup of a key gives the source text, every later one the NEW_ entry.
    EXPECT_EQ(text(settings, "Button3"), "Czcionka");
    EXPECT_EQ(text(settings, "Button5"), "NEW_Czcionka");
    // The list header comes before the AdvEditIMGFileName label, so the header keeps "Nazwa pliku"
    // and the label gets the NEW_ text.
    EXPECT_EQ(window->ListViewImages->headerItem()->text(3), "Nazwa pliku");
    EXPECT_EQ(label(window.get(), "AdvEditIMGFileName"), "NEW_Nazwa pliku");
    EXPECT_EQ(window->windowTitle(), "NEW_Vellumo"); // "MF" "Vellumo" was registered first
    EXPECT_EQ(accessibleName(scan, "SpeedButton4"), QString::fromUtf8("Przerzuć w poziomie"));
    // The page caption is still the source text on this first run, like SpeedButton4's accessible
    // name above.
    EXPECT_EQ(pageCaption(), QString::fromUtf8("Lista zdjęć w albumie [0]"));

    // On the second run every key is already in the table, so each of these texts becomes its NEW_
    // entry.
    captions::ApplyLanguage(windows);
    EXPECT_EQ(text(settings, "Button3"), "NEW_Czcionka");
    EXPECT_EQ(window->ListViewImages->headerItem()->text(3), "NEW_Nazwa pliku");
    EXPECT_EQ(pageCaption(), QString::fromUtf8("NEW_Lista zdjęć w albumie [0]"));
    // Accessible names follow the captions into the second run.
    EXPECT_EQ(text(scan, "SpeedButton4"), QString::fromUtf8("NEW_Przerzuć w poziomie"));
    EXPECT_EQ(accessibleName(scan, "SpeedButton4"), QString::fromUtf8("NEW_Przerzuć w poziomie"));

    // The messages holding line breaks are known under keys that hold them.
    const QStringList table = LangAdmin().Table();
    EXPECT_TRUE(
        table.contains(QString::fromUtf8("KOM_Plik #FILE# już istnieje.\nCzy chcesz go zamienić?=NEW_Plik "
                                         "#FILE# już istnieje.\nCzy chcesz go zamienić?")));
    // The web address is known when the build names one; without one nothing is looked up.
    const QString address = platform::ProductWebAddress();
    // With no address, no APP_URL_ key may appear in any letter case. With an address, its entry
    // must be present, except that an address containing '=' is accepted without that check,
    // because '=' separates key and value in a table line.
    if (address.isEmpty())
        EXPECT_TRUE(table.filter(QRegularExpression("^APP_URL_", QRegularExpression::CaseInsensitiveOption))
                        .isEmpty());
    else
        EXPECT_TRUE(table.contains("APP_URL_" + address + "=NEW_" + address) || address.contains('='));
}

// WireCaptions must set Hooks.ApplyLanguage, because the flag images call it after switching the
// language.
TEST_F(CaptionsTest, LanguageFlagSwitchesLanguageAndReappliesCaptions) {
    captions::WireCaptions(*window);
    ASSERT_TRUE(window->Hooks.ApplyLanguage);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // A left-button release on Image3 switches to EN and applies the captions again. Button5 shows
    // the NEW_ text because Button3 registered "Czcionka" first in that same run.
    QCoreApplication::sendEvent(window->Image3, &release);
    EXPECT_EQ(LangAdmin().LanguageCode(), "EN");
    EXPECT_EQ(text(settings, "Button5"), "NEW_Czcionka");
    // Image2 switches back to PL, and Button5 returns to its source text.
    QCoreApplication::sendEvent(window->Image2, &release);
    EXPECT_EQ(LangAdmin().LanguageCode(), "PL");
    EXPECT_EQ(text(settings, "Button5"), "Czcionka");
    // Leaving "EN" wrote its file with every text still to translate.
    EXPECT_TRUE(QFile::exists(LANG_admin::LanguageFilePath(state.globals.ProgramFolder, "EN")));
}

} // namespace
