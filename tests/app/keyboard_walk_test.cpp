// The main window and every dialog as a keyboard and screen-reader user meets them: Tab reaches
// every control in the order of the layout, leaves every multi-line field without typing into it,
// and every control it reaches is announced by a Polish caption, not by an internal name. Run at
// 100 % and, by ctest, at 150 % (scale factor and font size).
#include "tests/app/DialogWalk.h"

#include "app/PhotoListWiring.h"
#include "platform/EditLabel.h"
#include "platform/FormAccess.h"
#include "workspace/photolist/PhotoListController.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <set>

namespace {

using walk::AccessibleName;
using walk::Describe;

std::set<QWidget *> walkByTab(QWidget *window, int *memos) {
    const std::vector<QWidget *> order = walk::ByTab(window, memos);
    return {order.begin(), order.end()};
}

class KeyboardWalkTest : public ::testing::Test, protected ProgramDialogs {
protected:
    void SetUp() override { Build(); }
    void TearDown() override { TearDownDialogs(); }
};

TEST_F(KeyboardWalkTest, TabVisitsEveryNamedControlAndLeavesEveryMemo) {
    ASSERT_EQ(window->ListViewImages->topLevelItemCount(), 2);
    ASSERT_FALSE(window->MemoOpis->isReadOnly()); // the first photo is selected: its description is editable
    int memos = 0;
    std::set<QWidget *> main = walkByTab(window.get(), &memos);
    EXPECT_EQ(memos, 1);
    // And once more over the detailed list.
    window->SpeedButton35->setFocus();
    QTest::keyClick(window->SpeedButton35, Qt::Key_Space);
    ASSERT_TRUE(window->ListViewImages->isVisible());
    main.merge(walkByTab(window.get(), &memos));
    EXPECT_TRUE(main.count(window->ListViewImages));
    // The first start shows the large icons.
    QWidget *icons = FindPhotoList(*window).Controller->IconView();
    const QList<QWidget *> expected = {window->TreeViewAlbumy,       icons,
                                       window->AdvEditTutul,         window->MemoOpis,
                                       window->SpeedButton35,        window->SpeedButton39,
                                       window->AdvGlowButtonPDFWstaw};
    for (QWidget *w : expected)
        EXPECT_TRUE(main.count(w)) << Describe(w).toStdString();
    EXPECT_FALSE(window->AdvGlowButtonPDFWstaw->accessibleDescription().isEmpty());

    // The export dialog, opened by its button, after the captions of its mode have changed.
    bool walked = false;
    ui->AnswerModal([&](QDialog *d) {
        EXPECT_EQ(d, exportDialog);
        // Shown without a window manager: the dialog takes the focus as a manager would give it.
        d->activateWindow();
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), d);
        int none = 0;
        const std::set<QWidget *> dialog = walkByTab(d, &none);
        EXPECT_TRUE(dialog.count(exportDialog->AdvOfficeCheckBoxSinglePage));
        EXPECT_TRUE(dialog.count(exportDialog->AdvGlowButtonAction));
        EXPECT_EQ(AccessibleName(exportDialog->AdvOfficeCheckBoxSinglePage),
                  QString::fromUtf8("Utwórz oddzielny Vellumo dla każdego zdjęcia"));
        walked = true;
        return int(QDialog::Rejected);
    });
    window->AdvGlowButtonPDFWstaw->click();
    EXPECT_TRUE(walked);
}

TEST_F(KeyboardWalkTest, EveryMemoOfTheFormsPassesTabOn) {
    int memos = 0;
    for (QWidget *w : QApplication::allWidgets()) {
        auto *plain = qobject_cast<QPlainTextEdit *>(w);
        auto *rich = qobject_cast<QTextEdit *>(w);
        if (!plain && !rich)
            continue;
        ++memos;
        EXPECT_TRUE(plain ? plain->tabChangesFocus() : rich->tabChangesFocus()) << Describe(w).toStdString();
        QString why;
        EXPECT_TRUE(walk::ReadableName(w, &why)) << Describe(w).toStdString() << ": " << why.toStdString();
    }
    // The photo's and the album's descriptions, the settings' mail body and album description, the
    // mail's body.
    EXPECT_GE(memos, 5);

    // Typing into the mail body: Tab goes on to the next control, no tab character is typed.
    mail->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mail));
    mail->MemoBody->setFocus();
    QTest::keyClicks(mail->MemoBody, "Witam");
    QTest::keyClick(mail->MemoBody, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), mail->MemoBody);
    EXPECT_EQ(mail->MemoBody->toPlainText(), "Witam");
    mail->hide();
}

// Every dialog in each of its modes and pages: each control reached once, in the order of the
// layout, named (no two alike), visible and enabled.
TEST_F(KeyboardWalkTest, EveryDialogByTab) {
    for (const Case &c : Cases()) {
        ShowAndCheck(c, [&](QDialog *d) {
            int memos = 0;
            const std::vector<QWidget *> order = walk::ByTab(d, &memos, {true, true});
            EXPECT_GE(order.size(), 1u);
            // Return has a button to press wherever the focus is.
            bool hasDefault = false;
            for (QPushButton *b : d->findChildren<QPushButton *>()) {
                if (b->window() != d || !b->isVisible())
                    continue;
                EXPECT_TRUE(b->autoDefault() || b->isDefault()) << Describe(b).toStdString();
                hasDefault |= b->isDefault();
            }
            EXPECT_TRUE(hasDefault);
        });
    }
}

TEST_F(KeyboardWalkTest, ReturnPressesTheFocusedButtonAndElsewhereTheDefaultButton) {
    const auto albumProperties = [this] {
        settings->SetAlbumInfo(QString::fromUtf8("Wakacje nad jeziorem"), "Opis", QString());
        return settings;
    };
    // "Zamknij" focused in "Właściwości albumu".
    ShowAndCheck({"Zamknij", albumProperties}, [&](QDialog *d) {
        settings->Button2->setFocus();
        QTest::keyClick(settings->Button2, Qt::Key_Return);
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->result(), QDialog::Rejected);
    });
    // In a field: the default button, "Zapisz".
    ShowAndCheck({"Zapisz", albumProperties}, [&](QDialog *d) {
        settings->AdvEditWspolnyTytul->setFocus();
        QTest::keyClick(settings->AdvEditWspolnyTytul, Qt::Key_Return);
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->result(), QDialog::Accepted);
    });
    // A focused tool button: the folder choice of the export dialog.
    ShowAndCheck({"Folder", [this] { return exportDialog; }}, [&](QDialog *d) {
        ui->ClearHistory();
        exportDialog->AdvDirectoryEditPDFFolderButton->setFocus();
        QTest::keyClick(exportDialog->AdvDirectoryEditPDFFolderButton, Qt::Key_Enter, Qt::KeypadModifier);
        ASSERT_FALSE(ui->History().empty());
        EXPECT_EQ(ui->History().back().kind, "folder");
        EXPECT_TRUE(d->isVisible());
    });
}

// What a screen reader is told beyond the names the walk checks.
TEST_F(KeyboardWalkTest, ScreenReaderHearsPagesNamesAndValuesAsShown) {
    const auto tabsAnnounced = [](QTabWidget *tabs) {
        QStringList out;
        QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(tabs->tabBar());
        for (int i = 0; bar && i < bar->childCount(); ++i)
            if (!bar->child(i)->state().invisible)
                out << bar->child(i)->text(QAccessible::Name);
        return out;
    };
    ShowAndCheck({"Właściwości albumu",
                  [this] {
                      settings->SetAlbumInfo("a", "b", "c");
                      return settings;
                  }},
                 [&](QDialog *d) {
                     EXPECT_EQ(tabsAnnounced(settings->PageControl), QStringList{"Informacje o albumie"});
                     // The window is announced by what the menu command called it.
                     EXPECT_EQ(QAccessible::queryAccessibleInterface(d)->text(QAccessible::Name),
                               QString::fromUtf8("Właściwości albumu"));
                 });
    ShowAndCheck({"Ustawienia",
                  [this] {
                      settings->SetSettingsPage(settings::PageGeneral);
                      return settings;
                  }},
                 [&](QDialog *) {
                     EXPECT_EQ(tabsAnnounced(settings->PageControl),
                               (QStringList{QString::fromUtf8("Ogólne"), "Ustawienia E-mail",
                                            QString::fromUtf8("Szablon wiadomości e-mail"), QString::fromUtf8("Wygląd")}));
                     // Padding trimmed for the name; the caption on screen stays.
                     EXPECT_EQ(AccessibleName(settings->findChild<QWidget *>("AdvGroupBox1")),
                               QString::fromUtf8("Tytuł zdjęcia"));
                     EXPECT_EQ(AccessibleName(settings->Button6), QString::fromUtf8("Kolor tła opisu zdjęcia"));
                     EXPECT_EQ(AccessibleName(settings->Button10), QString::fromUtf8("Pogrub linię rozdzielającą"));
                     EXPECT_EQ(AccessibleName(settings->Button11), QString::fromUtf8("Pocień linię rozdzielającą"));
                 });
    ShowAndCheck({"Eksport", [this] { return exportDialog; }}, [&](QDialog *) {
        EXPECT_EQ(exportDialog->AdvGroupBoxProtectionOption->title(), "     Opcje   ");
        EXPECT_EQ(AccessibleName(exportDialog->AdvGroupBoxProtectionOption), "Opcje");
        // A combo box is named by its label; its value is its text.
        exportDialog->AdvOfficeCheckBoxSkaluj->setChecked(true);
        exportDialog->AdvComboBoxMaxWidth->setEditText("900");
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(exportDialog->AdvComboBoxMaxWidth);
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8("Szerokość"));
        EXPECT_EQ(a->text(QAccessible::Value), "900");
        EXPECT_EQ(a->role(), QAccessible::ComboBox);
        // Its text field inside, which a screen reader lists too, has the same name.
        for (QComboBox *combo : exportDialog->findChildren<QComboBox *>())
            if (combo->isEditable())
                EXPECT_EQ(combo->lineEdit()->accessibleName(), AccessibleName(combo)) << Describe(combo).toStdString();
        EXPECT_EQ(exportDialog->AdvComboBoxMaxWidth->lineEdit()->accessibleName(), QString::fromUtf8("Szerokość"));
    });
    ShowAndCheck({"O programie", [this] { return about; }}, [&](QDialog *) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(about->ImageLogo);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty());
    });
}

// The export dialog's passwords and key length are live only for a protected file.
TEST_F(KeyboardWalkTest, ProtectionOptionsFollowTheProtectionBox) {
    ShowAndCheck({"Eksport", [this] { return exportDialog; }}, [&](QDialog *) {
        for (bool on : {false, true, false}) {
            exportDialog->AdvOfficeCheckBoxProtection->setChecked(on);
            for (QWidget *w : std::initializer_list<QWidget *>{exportDialog->AdvEditHaslo, exportDialog->AdvEditUserPass,
                                                              exportDialog->AdvOfficeCheckBoxuse128bit})
                EXPECT_EQ(w->isEnabled(), on) << Describe(w).toStdString();
        }
    });
}

} // namespace
