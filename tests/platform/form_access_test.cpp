// The shared dialog preparation: spoken captions, names kept or mended, tab pages hidden and
// brought back, Return on a tool button.
#include "platform/FormAccess.h"

#include <QAccessible>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Reads the name through the widget's accessible interface rather than accessibleName, so a
// caption that serves as the name by itself is also returned.
QString spokenName(QWidget *w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); }

// Each pair is a caption and its spoken form. Runs of spaces inside become one and the ends are
// trimmed. A lone & mnemonic mark is dropped, while && becomes a literal &. An empty caption stays
// empty.
TEST(FormAccess, SpokenCaptions) {
    const std::pair<const char *, const char *> cases[] = {
        {"     Opcje   ", "Opcje"},
        {"     Tytuł  zdjęcia   ", "Tytuł zdjęcia"},
        {"&Zapisz", "Zapisz"},
        {"Kopiuj && wklej", "Kopiuj & wklej"},
        {"Dostosuj ...", "Dostosuj ..."},
        {"", ""},
    };
    for (const auto &[caption, spoken] : cases)
        EXPECT_EQ(platform::SpokenCaption(QString::fromUtf8(caption)), QString::fromUtf8(spoken)) << caption;
}

// PrepareDialog sets an accessible name only where the spoken form differs from the caption on
// screen, and leaves a name the widget already has.
TEST(FormAccess, NamesAreMendedButOwnNamesKept) {
    QDialog dialog;
    auto *group = new QGroupBox(QStringLiteral("   Opcje  "), &dialog);
    auto *plain = new QPushButton(QStringLiteral("Zapisz"), &dialog);
    auto *own = new QToolButton(&dialog);
    own->setText(QStringLiteral("..."));
    own->setAccessibleName(QStringLiteral("Wybierz folder"));
    auto *edit = new QLineEdit(&dialog);
    auto *label = new QLabel(QStringLiteral("&Folder "), &dialog);
    label->setBuddy(edit);
    // The second argument becomes the dialog's default button, as the isDefault check below shows.
    platform::PrepareDialog(&dialog, plain);
    EXPECT_EQ(spokenName(group), "Opcje");
    EXPECT_EQ(group->title(), "   Opcje  ") << "the caption on screen stays";
    EXPECT_TRUE(plain->accessibleName().isEmpty()) << "a plain caption is the name by itself";
    EXPECT_EQ(spokenName(plain), "Zapisz");
    EXPECT_EQ(spokenName(own), "Wybierz folder");
    // The line edit has no caption of its own. Its name comes from its buddy label, without the &
    // and the trailing space.
    EXPECT_EQ(spokenName(edit), "Folder");
    EXPECT_TRUE(plain->isDefault());
    // A caption changed later: the mended name follows at the next preparation.
    group->setTitle(QStringLiteral(" Hasła "));
    platform::PrepareDialog(&dialog);
    EXPECT_EQ(spokenName(group), QString::fromUtf8("Hasła"));
    // Once the caption needs no mending, the next preparation clears the mended name again.
    group->setTitle(QStringLiteral("Hasła"));
    platform::PrepareDialog(&dialog);
    EXPECT_TRUE(group->accessibleName().isEmpty());
    // A repeated caption named by what it changes, following a new caption.
    auto *font = new QPushButton(QStringLiteral("Czcionka"), &dialog);
    // The context is appended to the spoken caption. After a caption change, preparation rebuilds
    // the name from the new spoken caption and the same context, so "&Font" gives "Font opisu
    // zdjęcia".
    platform::NameWithContext(font, QString::fromUtf8("opisu zdjęcia"));
    EXPECT_EQ(spokenName(font), QString::fromUtf8("Czcionka opisu zdjęcia"));
    font->setText(QStringLiteral("&Font"));
    platform::PrepareDialog(&dialog);
    EXPECT_EQ(spokenName(font), QString::fromUtf8("Font opisu zdjęcia"));
}

// ShowTabPages takes the full page list and one flag per page. Hidden pages leave the bar, and
// pages shown again return at their place in that list, not at the end.
TEST(FormAccess, HiddenTabPagesLeaveTheBarAndComeBackInOrder) {
    QTabWidget tabs;
    QList<QWidget *> pages;
    for (const char *caption : {"A", "B", "C", "D"}) {
        pages << new QWidget;
        tabs.addTab(pages.back(), QString::fromLatin1(caption));
    }
    platform::ShowTabPages(&tabs, pages, {false, true, false, true});
    ASSERT_EQ(tabs.count(), 2);
    EXPECT_EQ(tabs.tabText(0), "B");
    EXPECT_EQ(tabs.tabText(1), "D");
    // A caption set while the page is off the bar is kept and used when the page comes back.
    platform::SetTabCaption(&tabs, pages[2], QStringLiteral("C2")); // while hidden
    platform::ShowTabPages(&tabs, pages, {true, true, true, false});
    ASSERT_EQ(tabs.count(), 3);
    EXPECT_EQ(tabs.widget(0), pages[0]);
    EXPECT_EQ(tabs.tabText(0), "A");
    EXPECT_EQ(tabs.tabText(1), "B");
    EXPECT_EQ(tabs.tabText(2), "C2");
    // Page D is off the bar yet is still a descendant of the tab widget.
    EXPECT_TRUE(tabs.isAncestorOf(pages[3])) << "a hidden page stays with the dialog";
}

// Return on a focused tool button must click that button and not the dialog's default OK button.
TEST(FormAccess, ReturnPressesAFocusedToolButton) {
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *tool = new QToolButton(&dialog);
    tool->setText(QStringLiteral("Otwórz folder"));
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    layout->addWidget(tool);
    layout->addWidget(ok);
    int toolClicks = 0, okClicks = 0;
    QObject::connect(tool, &QToolButton::clicked, [&] { ++toolClicks; });
    QObject::connect(ok, &QPushButton::clicked, [&] { ++okClicks; });
    platform::PrepareDialog(&dialog, ok);
    dialog.show();
    // The dialog is shown and exposed before focus moves, so the key press reaches the tool button
    // as it would for a user.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    tool->setFocus();
    QTest::keyClick(tool, Qt::Key_Return);
    EXPECT_EQ(toolClicks, 1);
    EXPECT_EQ(okClicks, 0);
    dialog.hide();
}

} // namespace
