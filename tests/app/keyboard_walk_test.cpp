// The main window and the export dialog as a keyboard and screen-reader user meets them: Tab
// reaches every control, leaves every multi-line field without typing into it, and every control
// it reaches is announced by a Polish caption, not by an internal name.
#include "app/FeatureWiring.h"
#include "app/PhotoListWiring.h"
#include "app/StartFormUnit.h"

#include "tests/app/AppTestSupport.h"

#include "output/export/FormEksport.h"
#include "output/mail/FormSendMail.h"
#include "platform/EditLabel.h"
#include "workspace/album/ProjectFile.h"
#include "workspace/photolist/PhotoListController.h"
#include "workspace/settings/FormUstawieniaProgramu.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <set>

namespace {

// What a screen reader announces the control by: its accessible name; for a combo box, whose
// name on Linux is its current text, the label it is labelled by.
QString accessibleName(QWidget *w) {
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
    if (!a)
        return {};
    if (qobject_cast<QComboBox *>(w)) {
        const auto labels = a->relations(QAccessible::Label);
        return labels.isEmpty() ? QString() : labels.front().first->text(QAccessible::Name);
    }
    return a->text(QAccessible::Name);
}

QString describe(QWidget *w) {
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), accessibleName(w));
}

// The control that a screen reader announces for the focused widget (an editable combo box's
// line edit is the combo box).
QWidget *announced(QWidget *w) {
    if (w && qobject_cast<QComboBox *>(w->parentWidget()))
        return w->parentWidget();
    return w;
}

// A caption a user can read: words, not a programmer's identifier such as "MemoBody".
bool readableName(QWidget *w, QString *why) {
    const QString name = accessibleName(w);
    static const QRegularExpression identifier(QStringLiteral("[a-z][A-Z]|_|^[A-Z][a-z]+[A-Z]"));
    if (name.trimmed().isEmpty() || !name.contains(QRegularExpression(QStringLiteral("\\p{L}"))))
        *why = "no name";
    else if (name == w->objectName() || identifier.match(name).hasMatch())
        *why = "an internal name";
    else if (auto *b = qobject_cast<QAbstractButton *>(w);
             b && b->text().contains(QRegularExpression(QStringLiteral("\\p{L}"))) &&
             name != QString(b->text()).remove('&'))
        *why = "a name other than its caption \"" + b->text() + "\"";
    else if (QLabel *label = platform::EditLabel(w); label && name != label->text())
        *why = "a name other than its label \"" + label->text() + "\"";
    else
        return true;
    return false;
}

bool takesTabFocus(QWidget *w, QWidget *window) {
    return w->window() == window && w->isVisibleTo(window) && w->isEnabled() &&
           (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() &&
           !qobject_cast<QComboBox *>(w->parentWidget());
}

// Presses Tab from control to control until the focus comes round again. Checks each control's
// name, and that Tab (and Ctrl+Tab) leaves every multi-line field with its text as it was.
std::set<QWidget *> walkByTab(QWidget *window, int *memos) {
    std::set<QWidget *> visited;
    if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != window)
        QTest::keyClick(window, Qt::Key_Tab);
    QWidget *first = nullptr;
    QWidget *previous = nullptr;
    int pressesHere = 0;
    for (int step = 0; step < 300; ++step) {
        QWidget *focused = QApplication::focusWidget();
        if (!focused || focused->window() != window) {
            ADD_FAILURE() << "the focus left the window: "
                          << (focused ? describe(focused).toStdString() : "none") << " active "
                          << (QApplication::activeWindow()
                                  ? describe(QApplication::activeWindow()).toStdString()
                                  : "none");
            break;
        }
        QWidget *control = announced(focused);
        // A control may hold several Tab stops (a label's links), but not many.
        pressesHere = control == previous ? pressesHere + 1 : 0;
        previous = control;
        if (pressesHere > 4) {
            ADD_FAILURE() << "Tab stays in " << describe(control).toStdString();
            break;
        }
        if (control == first && pressesHere == 0)
            break; // round the window once
        if (!first)
            first = control;
        if (visited.insert(control).second) {
            QString why;
            EXPECT_TRUE(readableName(control, &why))
                << describe(control).toStdString() << ": " << why.toStdString();
        }
        if (auto *memo = qobject_cast<QPlainTextEdit *>(focused)) {
            ++*memos;
            const QString before = memo->toPlainText();
            EXPECT_FALSE(memo->isReadOnly()) << describe(memo).toStdString();
            QTest::keyClick(memo, Qt::Key_Tab, Qt::ControlModifier);
            EXPECT_NE(QApplication::focusWidget(), memo)
                << "Ctrl+Tab stays in " << describe(memo).toStdString();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
            EXPECT_EQ(QApplication::focusWidget(), memo) << "Shift+Tab does not come back";
            QTest::keyClick(memo, Qt::Key_Tab);
            EXPECT_NE(QApplication::focusWidget(), memo) << "Tab stays in " << describe(memo).toStdString();
            EXPECT_EQ(memo->toPlainText(), before) << describe(memo).toStdString();
            continue;
        }
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    // Every control that takes the focus by Tab was reached.
    for (QWidget *w : window->findChildren<QWidget *>())
        if (takesTabFocus(w, window))
            EXPECT_TRUE(visited.count(w)) << "Tab never reaches " << describe(w).toStdString();
    return visited;
}

class KeyboardWalkTest : public ::testing::Test, protected MainWindowSurroundings {
protected:
    void SetUp() override {
        QDir().mkpath(home + ".config/qorvix/Vellumo");
        // An album of two photos, reopened at start, shown as a detailed list.
        album::AlbumData a;
        a.Name = QString::fromUtf8("Wakacje nad jeziorem");
        a.Description = "Opis albumu";
        for (int i = 0; i < 2; ++i) {
            const QString photo = testsupport::MakeTestJpeg(home + QStringLiteral("p%1.jpg").arg(i), 60, 40);
            album::PhotoEntry p;
            p.SubItems[album::SubPath] = photo;
            p.SubItems[album::SubFileName] = QStringLiteral("p%1.jpg").arg(i);
            p.Item.Title = p.SubItems[album::SubTitle] = QStringLiteral("Zdjęcie %1").arg(i);
            p.Item.Description = p.SubItems[album::SubDescription] = "Nad wodą";
            a.Photos.push_back(p);
        }
        album::Renumber(a);
        ASSERT_TRUE(album::WriteProjectFile(home + "wakacje.album", a, nullptr));
        WriteFileBytes(
            home + ".config/qorvix/Vellumo/config.ini",
            ("[Baza]\nPlik=" + home + "wakacje.album\n[Ogolne]\nMaxStart=0\nWidokStyleLista=0\n").toUtf8());

        window = std::make_unique<TFormMainForm>();
        settings = new TFormUstawieniaProgramu(window.get());
        exportDialog = new TFormEksport(window.get());
        mail = new TFormSendMail(window.get());
        settingsScope.emplace(*settings);
        exportScope.emplace(*exportDialog);
        mailScope.emplace(*mail);
        WireFeatures(*window);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QCoreApplication::processEvents();
        ASSERT_FALSE(window->FirstActivation());
    }
    void TearDown() override {
        mailScope.reset();
        exportScope.reset();
        settingsScope.reset();
        window.reset();
    }

    std::unique_ptr<TFormMainForm> window;
    TFormUstawieniaProgramu *settings = nullptr;
    TFormEksport *exportDialog = nullptr;
    TFormSendMail *mail = nullptr;
    std::optional<platform::ProgramObject<TFormUstawieniaProgramu>::Scope> settingsScope;
    std::optional<platform::ProgramObject<TFormEksport>::Scope> exportScope;
    std::optional<platform::ProgramObject<TFormSendMail>::Scope> mailScope;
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
        EXPECT_TRUE(main.count(w)) << describe(w).toStdString();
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
        EXPECT_EQ(accessibleName(exportDialog->AdvOfficeCheckBoxSinglePage),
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
        EXPECT_TRUE(plain ? plain->tabChangesFocus() : rich->tabChangesFocus()) << describe(w).toStdString();
        QString why;
        EXPECT_TRUE(readableName(w, &why)) << describe(w).toStdString() << ": " << why.toStdString();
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

} // namespace
