/*
 * Tests the program-settings dialog through a scripted UI driver. Each test picks a page mode,
 * then a script runs while the dialog is modal: it edits widgets and closes with zapisz (Button1)
 * or zamknij (Button2). The assertions then check the global settings in G() and the form's style
 * store. Settings are copied into the edits on each showing and written back only when zapisz is
 * accepted. The style buttons change Style() at once, whichever button closes. Other tests cover
 * SMTP port validation, the album-properties mode wired to an AlbumController, layout, tree
 * rebuilds after folder changes, and accessible names.
 */
#include "workspace/settings/FormUstawieniaProgramu.h"

#include "platform/EditLabel.h"
#include "platform/Ui.h"
#include "workspace/album/AlbumController.h"
#include "workspace/album/ProjectFile.h"
#include "workspace/settings/SettingsCommands.h"
#include "workspace/tree/AlbumTree.h"

#include "tests/workspace/album/AlbumTestHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace settings;
using platform::Answer;

namespace {

class SettingsDialogTest : public albumtest::WorkspaceFixture {
protected:
    // Seeds known values so each test can tell a stored edit from an untouched setting.
    void SetUp() override {
        WorkspaceFixture::SetUp();
        G().SMTPSerwer = "smtp.stary.pl";
        G().SMTPPort = 587;
        // The two CRLF pairs give the e-mail body memo three blocks, which the zamknij test checks
        // when the dialog opens.
        G().MailTresc = "Witam,\r\n\r\nPozdrawiam";
        // An empty HTML path lets the zapisz test check that an empty edit is stored empty, with
        // no '/' appended.
        G().PathHTML = "";
    }
    // Shows the dialog through the UI driver; `script` acts on it and returns the result code.
    int showWith(std::function<int(TFormUstawieniaProgramu &)> script) {
        // The callback ignores the QDialog pointer it gets and acts on the fixture's own form, so
        // the modal shown must be &form. The script's return value becomes ShowModal's result.
        ui->AnswerModal([this, script](QDialog *) { return script(form); });
        return platform::Ui::Get().ShowModal(&form);
    }
    // Returns whatever result the click left. When validation refuses to save, this is not
    // Accepted, which the port test relies on.
    static int zapisz(TFormUstawieniaProgramu &f) {
        f.Button1->click();
        return f.result();
    }
    static int zamknij(TFormUstawieniaProgramu &f) {
        f.Button2->click();
        return f.result();
    }
    // Declared before form, so the scripted UI is built first and destroyed after the form.
    platform::ScopedScriptedUi ui;
    TFormUstawieniaProgramu form;
};

} // namespace

// For each mode, checks the current tab, the window caption, and which of the TabCount pages are
// in the tab bar at all.
TEST_F(SettingsDialogTest, PageModesShowTheirPagesAndCaptions) {
    struct Case {
        int mode;
        int activeTab;
        QString caption;
        std::array<bool, TabCount> visible;
    } cases[] = {
        {PageGeneral, TabKopia, "Ustawienia programu", {true, true, true, true, false}},
        {PageEmail, TabOdtwarzanie, "Ustawienia programu", {true, true, true, true, false}},
        {PageAppearance, TabImage, "Ustawienia programu", {true, true, true, true, false}},
        {PageAlbumInfo, TabAlbumInfo, "Właściwości albumu", {false, false, false, false, true}},
    };
    // Object names and captions are indexed by the Tab constants, so pages[c.activeTab] and
    // captions[i] hold only while those constants follow this order.
    const char *const pages[] = {"TabSheetKopia", "TabSheetOdtwarzanie", "TabSheetSzablon", "TabSheetImage",
                                 "TabSheetAlbumInfo"};
    const QStringList captions{QString::fromUtf8("Ogólne"), "Ustawienia E-mail",
                               QString::fromUtf8("Szablon wiadomości e-mail"), QString::fromUtf8("Wygląd"),
                               "Informacje o albumie"};
    for (const Case &c : cases) {
        // Album-info mode is entered through SetAlbumInfo, not SetSettingsPage.
        if (c.mode == PageAlbumInfo)
            form.SetAlbumInfo("a", "b", "c");
        else
            form.SetSettingsPage(c.mode);
        showWith([&](TFormUstawieniaProgramu &f) {
            EXPECT_EQ(f.PageControl->currentWidget()->objectName(), pages[c.activeTab]) << c.mode;
            EXPECT_EQ(f.windowTitle(), c.caption) << c.mode;
            // A hidden page is not in the tab bar at all; a shown one keeps its caption.
            for (int i = 0; i < TabCount; ++i) {
                // indexOf gives -1 for a page removed from the tab bar, so index >= 0 means the
                // page is shown.
                const int index = f.PageControl->indexOf(f.findChild<QWidget *>(pages[i]));
                EXPECT_EQ(index >= 0, c.visible[static_cast<size_t>(i)]) << c.mode << " tab " << i;
                if (index >= 0)
                    EXPECT_EQ(f.PageControl->tabText(index), captions[i]);
            }
            // Closing lets ShowModal return, so the next case can reuse the same form.
            return zamknij(f);
        });
    }
}

TEST_F(SettingsDialogTest, ZamknijDropsSettingsButKeepsTheStyle) {
    // Queued for the font chooser that Button3 opens.
    ui->AnswerFont(QFont("DejaVu Serif", 20));
    form.SetSettingsPage(PageGeneral);
    // The settings edit is dropped on zamknij, while the title font, description position and
    // author keep what the style controls set.
    const int result = showWith([](TFormUstawieniaProgramu &f) {
        EXPECT_EQ(f.AdvEditSMTPSerwer->text(), "smtp.stary.pl");
        EXPECT_EQ(f.MemoBody->document()->blockCount(), 3);
        f.AdvEditSMTPSerwer->setText("smtp.nowy.pl");
        f.Button3->click(); // title font
        f.AdvComboBoxPolozenieOpisu->setCurrentIndex(0);
        f.AdvEditAutorZdjec->setText(QString::fromUtf8("Autor: Jan Kowalski"));
        return zamknij(f);
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(G().SMTPSerwer, "smtp.stary.pl");
    EXPECT_EQ(form.Style().title.fontName, "DejaVu Serif");
    EXPECT_EQ(form.Style().title.fontSize, 20);
    // Index 0 chosen in the combo box is stored as descriptionPosition 0.
    EXPECT_EQ(form.Style().descriptionPosition, 0);
    EXPECT_EQ(form.Style().author, QString::fromUtf8("Autor: Jan Kowalski"));

    // The next showing copies the settings in again.
    showWith([](TFormUstawieniaProgramu &f) {
        EXPECT_EQ(f.AdvEditSMTPSerwer->text(), "smtp.stary.pl");
        return zamknij(f);
    });
}

TEST_F(SettingsDialogTest, ZapiszKeepsSettingsAndFolders) {
    // Given without a trailing '/', so the stored path shows the slash being appended.
    const QString chosen = root + "Nowe projekty";
    ui->AnswerPath(chosen);
    form.SetSettingsPage(PageEmail);
    const int result = showWith([](TFormUstawieniaProgramu &f) {
        f.AdvEditSMTPSerwer->setText("smtp.nowy.pl");
        f.AdvEditSMTPPort->setText("465");
        f.AdvOfficeCheckBoxSSL->setChecked(true);
        // Lines typed with '\n' are stored with "\r\n" separators.
        f.MemoBody->setPlainText("linia 1\nlinia 2");
        // The browse button runs the scripted folder chooser, which returns the path queued above.
        f.findChild<QToolButton *>("AdvDirectoryEditFolderNaProjektyBrowse")->click();
        return zapisz(f);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(G().SMTPSerwer, "smtp.nowy.pl");
    EXPECT_EQ(G().SMTPPort, 465);
    EXPECT_TRUE(G().gSMTPSSL);
    EXPECT_EQ(G().MailTresc, "linia 1\r\nlinia 2");
    EXPECT_EQ(G().PathPlikiProjektow, chosen + "/");
    EXPECT_EQ(G().PathAlbumyPDF, root + "Albumy PDF/"); // already ending with '/': not doubled
    EXPECT_EQ(G().PathHTML, "");                        // an empty edit stays empty
    // The second recorded UI interaction carries the folder chooser's caption.
    EXPECT_EQ(ui->History().at(1).caption, "Wybierz folder");
}

// A port must parse as a number from 1 to 65535. Zero, 65536, empty and non-numeric text each
// refuse the whole save: the port stays 587, the changed server is not stored, and exactly one
// message is shown.
TEST_F(SettingsDialogTest, SmtpPortMustBeARealPort) {
    struct Case {
        const char *typed;
        bool accepted;
        int portAfter;
    } cases[] = {{"0", false, 587}, {"65536", false, 587},  {"", false, 587},  {"x1", false, 587},
                 {"1", true, 1},    {"65535", true, 65535}, {"587", true, 587}};
    for (const Case &c : cases) {
        // Reset for each case, because an accepted case stores its own port.
        G().SMTPPort = 587;
        ui->ClearHistory();
        form.SetSettingsPage(PageEmail);
        const int result = showWith([&](TFormUstawieniaProgramu &f) {
            f.AdvEditSMTPPort->setText(c.typed);
            // A marker showing whether the save committed anything besides the port.
            f.AdvEditSMTPSerwer->setText("changed");
            return zapisz(f);
        });
        EXPECT_EQ(result == QDialog::Accepted, c.accepted) << c.typed;
        EXPECT_EQ(G().SMTPPort, c.portAfter) << c.typed;
        EXPECT_EQ(G().SMTPSerwer == "changed", c.accepted) << c.typed;
        EXPECT_EQ(ui->Messages().size(), c.accepted ? 0 : 1) << c.typed;
        // Restores the server so the next case's comparison starts from the same value.
        G().SMTPSerwer = "smtp.stary.pl";
    }
    // A port that was never set and is left alone does not block "Zapisz" (the album page hides it).
    G().SMTPPort = 0;
    form.SetAlbumInfo("nazwa", "", "");
    EXPECT_EQ(showWith(zapisz), QDialog::Accepted);
    EXPECT_EQ(G().SMTPPort, 0);
}

// The typed server text must survive a WindowActivate event sent directly and the one that follows
// a nested colour dialog closing.
TEST_F(SettingsDialogTest, ActivationDoesNotOverwriteWhatWasTyped) {
    form.SetSettingsPage(PageEmail);
    showWith([](TFormUstawieniaProgramu &f) {
        f.AdvEditSMTPSerwer->setText("typed");
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&f, &activate);
        // A nested dialog (the colour chooser) closing re-activates the dialog too.
        f.Button9->click();
        EXPECT_EQ(f.AdvEditSMTPSerwer->text(), "typed");
        return zamknij(f);
    });
}

TEST_F(SettingsDialogTest, StyleButtonsActOnTheStore) {
    // The four answers are used in queue order by the four colour buttons clicked below.
    // std::nullopt acts as a cancelled chooser.
    ui->AnswerColor(QColor(1, 2, 3));
    ui->AnswerColor(QColor(10, 20, 30));
    ui->AnswerColor(std::nullopt); // cancelled
    ui->AnswerColor(QColor(200, 0, 100));
    // Copied so the cancelled button can be shown to leave the description background as it was.
    const PhotoStyle before = form.Style();
    form.Button4->click(); // title band
    form.Button8->click(); // description font colour
    form.Button6->click(); // description background, cancelled
    form.Button9->click(); // separator colour
    EXPECT_EQ(form.Style().title.background, QColorToTColor(QColor(1, 2, 3)));
    EXPECT_EQ(form.Style().description.fontColor, QColorToTColor(QColor(10, 20, 30)));
    EXPECT_EQ(form.Style().description.background, before.description.background);
    // The separator colour is stored as one integer with red in the low byte and blue shifted by
    // 16. QColor(200, 0, 100) gives 200 + 6553600 = 6553800.
    EXPECT_EQ(form.Style().separatorColor, 200 | (100 << 16));
    // The colour dialogs start from the current colours.
    EXPECT_EQ(ui->History().at(0).text, TColorToQColor(before.title.background).name());
}

// Button10 adds 2 and Button11 subtracts 2. From an even start the size stops at 10 going up and
// at 2 going down. From 3 it stops at 11 and at 1, so 3 goes to 1 but 2 does not go to 0.
TEST_F(SettingsDialogTest, SeparatorThicknessSteps) {
    struct Case {
        int start;
        std::vector<int> up;   // after each "+"
        std::vector<int> down; // then after each "-"
    } cases[] = {
        {2, {4, 6, 8, 10, 10}, {8, 6, 4, 2, 2}},
        {3, {5, 7, 9, 11, 11}, {9, 7, 5, 3, 1, 1}},
    };
    for (const Case &c : cases) {
        form.Style().separatorSize = c.start;
        for (int v : c.up) {
            form.Button10->click();
            EXPECT_EQ(form.Style().separatorSize, v) << c.start;
        }
        for (int v : c.down) {
            form.Button11->click();
            EXPECT_EQ(form.Style().separatorSize, v) << c.start;
        }
        // The separator preview panel is resized to the separator thickness.
        EXPECT_EQ(form.PanelKolorLinia->height(), form.Style().separatorSize);
    }
}

// SetAlbumInfo turns a lone '\n' into "\r\n", keeps existing CRLF pairs unchanged, and switches to
// PageAlbumInfo. The memo's block count equals the number of lines.
TEST_F(SettingsDialogTest, AlbumInfoDescriptionLineBreaks) {
    struct Case {
        const char *given;
        const char *held;
        int lines;
    } cases[] = {{"a\nb\nc", "a\r\nb\r\nc", 3}, {"a\r\nb", "a\r\nb", 2}, {"jedna", "jedna", 1}};
    for (const Case &c : cases) {
        form.SetAlbumInfo("n", c.given, "t");
        EXPECT_EQ(form.Logic().AlbumInfo.Opis, c.held);
        EXPECT_EQ(form.MemoOpis->document()->blockCount(), c.lines);
        EXPECT_EQ(form.Logic().PageMode(), PageAlbumInfo);
    }
}

TEST_F(SettingsDialogTest, AlbumPropertiesThroughTheDialog) {
    album::AlbumModel model;
    album::AlbumController controller(model);
    // The editor built from the form is what the controller's album-properties handler shows.
    controller.SetAlbumInfoEditor(MakeAlbumInfoEditor(form));
    const QString path = G().PathPlikiProjektow + "p.album";
    // The description is written with a bare '\n', so the stored value after zapisz shows the CRLF
    // conversion.
    ASSERT_TRUE(album::WriteProjectFile(path, album::AlbumData{"Stara", "opis\nbez CR", "", {}}, nullptr));
    // The tests treat a return of 1 as a successful load.
    ASSERT_EQ(controller.LoadProjectFile(path, false), 1);

    showWith([](TFormUstawieniaProgramu &) { return int(QDialog::Rejected); }); // warm-up: nothing kept
    // Checks that the controller filled the album page before the dialog is shown. The
    // project-file edit is read-only and holds the loaded path.
    ui->AnswerModal([&](QDialog *) {
        EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Właściwości albumu"));
        EXPECT_EQ(form.AdvEditNazwaAlbumu->text(), "Stara");
        EXPECT_EQ(form.AdvEditPlikProjektu->text(), path);
        EXPECT_TRUE(form.AdvEditPlikProjektu->isReadOnly());
        // Angle brackets in the name test the escaping of the caption HTML below.
        form.AdvEditNazwaAlbumu->setText("Nowa <nazwa>");
        form.MemoOpis->setPlainText("pierwsza\ndruga");
        form.AdvEditWspolnyTytul->setText("wspólny");
        return zapisz(form);
    });
    // Shows the properties dialog through the editor. The queued script answers it with zapisz.
    controller.WaciwocialbumuPDF1Click();
    EXPECT_EQ(model.AlbumName(), "Nowa <nazwa>");
    EXPECT_EQ(model.Description(), "pierwsza\r\ndruga");
    EXPECT_EQ(model.CommonTitle(), QString::fromUtf8("wspólny"));
    // "Zapisz" of the properties saves the project at once.
    EXPECT_FALSE(model.Modified());
    album::AlbumData read;
    // Read back from disk to prove the project was written, not only the model changed.
    ASSERT_EQ(album::ReadProjectFile(path, read), album::LoadResult::Ok);
    EXPECT_EQ(read.Name, "Nowa <nazwa>");
    // The name sits inside link text, with '<' and '>' escaped as &lt; and &gt;.
    EXPECT_EQ(controller.Captions().NameLineHtml, "Nazwa albumu: <a href=\"zmien\">Nowa &lt;nazwa&gt;</a>");
}

TEST_F(SettingsDialogTest, AlbumPropertiesFieldsTakeTheWholeWidth) {
    form.SetAlbumInfo("Wakacje", "Opis", QString());
    showWith([](TFormUstawieniaProgramu &f) {
        f.resize(500, 460);
        // Applies the pending layout after the resize, so the geometries measured below are
        // current.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QWidget *page = f.MemoOpis->parentWidget();
        // Each label above its field; the fields as wide as the page, none beside an empty column.
        for (QWidget *field : std::initializer_list<QWidget *>{
                 f.AdvEditNazwaAlbumu, f.MemoOpis, f.AdvEditWspolnyTytul, f.AdvEditPlikProjektu}) {
            // Integer arithmetic: a page 480 pixels wide requires each field to be wider than 432.
            EXPECT_GT(field->width(), page->width() * 9 / 10) << field->objectName().toStdString();
            const QWidget *label = platform::EditLabel(field);
            EXPECT_NE(label, nullptr) << field->objectName().toStdString();
            if (label)
                EXPECT_LE(label->geometry().bottom(), field->geometry().top())
                    << field->objectName().toStdString();
        }
        return int(QDialog::Rejected);
    });
}

TEST_F(SettingsDialogTest, ChangedFoldersRebuildTheirBranchesComparedExactly) {
    tree::AlbumTree tree;
    tree.RefreshAlbumTree(true, true, true, false);
    // Each BranchRebuilt emission carries the index of the rebuilt root as its first argument.
    QSignalSpy rebuilt(&tree, &tree::AlbumTree::BranchRebuilt);

    // Nothing changed: nothing rebuilt.
    ui->AnswerModal([](QDialog *d) {
        static_cast<TFormUstawieniaProgramu *>(d)->Button1->click();
        return d->result();
    });
    RunProgramSettings(form, &tree);
    EXPECT_EQ(rebuilt.count(), 0);

    // A folder that differs only in letter case is another folder.
    const QString upper = root + "PROJEKTY";
    // The folder holds one project, so the rebuilt branch has a child to check.
    QDir().mkpath(upper);
    albumtest::WriteFile(upper + "/duzy.album", "<Album AlbumName=\"Duży\"/>");
    ui->AnswerPath(upper);
    ui->AnswerModal([](QDialog *d) {
        d->findChild<QToolButton *>("AdvDirectoryEditFolderNaProjektyBrowse")->click();
        static_cast<TFormUstawieniaProgramu *>(d)->Button1->click();
        return d->result();
    });
    RunProgramSettings(form, &tree);
    // Exactly one rebuild is expected after a folder change, so the comparison of old and new
    // folders is case-sensitive.
    ASSERT_EQ(rebuilt.count(), 1);
    EXPECT_EQ(rebuilt.at(0).at(0).toInt(), tree.ProjectsRoot());
    // The caption shows the stored folder with the appended '/'.
    EXPECT_EQ(tree.Root(0).Caption, "Projekty [" + upper + "/]");
    ASSERT_EQ(tree.Root(0).Children.size(), 1u);
    // The project has no Picture elements, so its count is 0.
    EXPECT_EQ(tree.Root(0).Children[0].Caption, QString::fromUtf8("Duży (0)"));
}

// A screen reader tells a folder field from the button that chooses its folder.
TEST_F(SettingsDialogTest, FolderButtonsAreNamedApartFromTheirFields) {
    // Every browse button is found by the "Browse" suffix of its object name.
    const auto buttons = form.findChildren<QToolButton *>(QRegularExpression("Browse$"));
    ASSERT_FALSE(buttons.isEmpty());
    for (QToolButton *b : buttons) {
        // Dropping the suffix gives the object name of the line edit the button serves.
        const QString field = b->objectName().chopped(int(qstrlen("Browse")));
        auto *edit = form.findChild<QLineEdit *>(field);
        ASSERT_NE(edit, nullptr) << field.toStdString();
        EXPECT_EQ(b->accessibleName(), QStringLiteral("Wybierz folder: ") + edit->accessibleName())
            << field.toStdString();
    }
}
