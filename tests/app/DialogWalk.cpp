/*
 * Tests keyboard access to the program's dialogs. ByTab presses Tab around a window and collects
 * the controls in focus order. For each control it checks the accessible name (through
 * ReadableName), visibility, unique names, reading order, and that every Tab stop is reached.
 * ProgramDialogs::Build writes a two-photo album and a config naming it, then creates the main
 * window and its dialogs and installs them as program objects. Cases lists named ways to open each
 * dialog. ShowAndCheck opens one modally; the scripted UI runs the check on it and rejects it.
 * TearDownDialogs releases the scopes before the objects they refer to.
 */
#include "tests/app/DialogWalk.h"

#include "app/FeatureWiring.h"
#include "output/export/ExportRequest.h"
#include "platform/EditLabel.h"
#include "platform/FormAccess.h"
#include "platform/ProgramGlobals.h"
#include "platform/Ui.h"
#include "workspace/album/ProjectFile.h"
#include "workspace/settings/SettingsLogic.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace walk {

QString AccessibleName(QWidget *w) {
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
    // A widget with no accessible interface gets an empty name, which ReadableName reports as "no
    // name".
    return a ? a->text(QAccessible::Name) : QString();
}

QString Describe(QWidget *w) {
    // Yields the class name, the object name and the quoted accessible name, used in every failure
    // message.
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), AccessibleName(w));
}

namespace {

// The control that a screen reader announces for the focused widget (an editable combo box's
// line edit is the combo box).
QWidget *announced(QWidget *w) {
    // When an editable combo box's line edit has the focus, the combo box is the control judged.
    if (w && qobject_cast<QComboBox *>(w->parentWidget()))
        return w->parentWidget();
    return w;
}

bool takesTabFocus(QWidget *w, QWidget *window) {
    // These rules define the expected Tab stops. A combo box's inner widget is left out because
    // the combo itself counts.
    return w->window() == window && w->isVisibleTo(window) && w->isEnabled() &&
           (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() &&
           !qobject_cast<QComboBox *>(w->parentWidget());
}

// Window coordinates let controls with different parents be compared.
QRect placeIn(QWidget *w, QWidget *window) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); }

// Tab from a to b keeps the reading order: on along a row, down to a later row, or up to the
// top of a column further right.
bool inReadingOrder(const QRect &a, const QRect &b) {
    // Two controls share a row when either one's vertical centre lies within the other's height.
    // In a row, b must start right of a's centre: for a at x 0..99, b at left 60 passes and at
    // left 40 fails.
    const bool sameRow = (b.center().y() >= a.top() && b.center().y() <= a.bottom()) ||
                         (a.center().y() >= b.top() && a.center().y() <= b.bottom());
    if (sameRow)
        return b.left() >= a.center().x();
    if (b.center().y() > a.center().y())
        return true;
    // Moving up is allowed only into a column to the right, with 2 pixels of tolerance: a ending
    // at x 99 needs b.left >= 97.
    return b.left() >= a.right() - 2;
}

} // namespace

bool ReadableName(QWidget *w, QString *why) {
    const QString name = AccessibleName(w);
    // Flags camelCase ("saveButton"), underscores, and a leading capitalised word joined to
    // another ("EditName"). A sentence such as "Save file" passes.
    static const QRegularExpression identifier(QStringLiteral("[a-z][A-Z]|_|^[A-Z][a-z]+[A-Z]"));
    // A name made only of digits or punctuation counts as missing.
    if (name.trimmed().isEmpty() || !name.contains(QRegularExpression(QStringLiteral("\\p{L}"))))
        *why = "no name";
    else if (name == w->objectName() || identifier.match(name).hasMatch())
        *why = "an internal name";
    else if (name != name.simplified())
        *why = "a name with padding";
    else if (auto *b = qobject_cast<QAbstractButton *>(w);
             b && b->text().contains(QRegularExpression(QStringLiteral("\\p{L}"))) &&
             !name.startsWith(platform::SpokenCaption(b->text())))
        *why = "a name other than its caption \"" + b->text() + "\"";
    else if (QLabel *label = platform::EditLabel(w); label && name != platform::SpokenCaption(label->text()))
        *why = "a name other than its label \"" + label->text() + "\"";
    else
        return true;
    return false;
}

std::vector<QWidget *> ByTab(QWidget *window, int *memos, const Options &options) {
    std::vector<QWidget *> order;
    std::set<QWidget *> visited;
    // When the focus is outside the window, one Tab brings it in.
    if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != window)
        QTest::keyClick(window, Qt::Key_Tab);
    QWidget *first = nullptr;
    QWidget *previous = nullptr;
    int pressesHere = 0;
    int backwardSteps = 0;
    int stops = 0;
    // The number of expected stops tells whether staying on one control is a fault: with a single
    // stop it is expected.
    for (QWidget *w : window->findChildren<QWidget *>())
        stops += takesTabFocus(w, window) ? 1 : 0;
    std::map<QString, QWidget *> names;
    // The 300-step cap ends a walk whose focus never comes back to the first control.
    for (int step = 0; step < 300; ++step) {
        QWidget *focused = QApplication::focusWidget();
        if (!focused || focused->window() != window) {
            ADD_FAILURE() << "the focus left the window: "
                          << (focused ? Describe(focused).toStdString() : "none");
            break;
        }
        QWidget *control = announced(focused);
        // A control holds one Tab stop (a label with one link included).
        pressesHere = control == previous ? pressesHere + 1 : 0;
        if (pressesHere > 0 && stops > 1 && !qobject_cast<QPlainTextEdit *>(control)) {
            ADD_FAILURE() << "Tab stays in " << Describe(control).toStdString();
            // After four presses stuck in one place the walk gives up instead of logging the same
            // failure again.
            if (pressesHere > 3)
                break;
        }
        // Only checked when the options ask for layout order. One backward step is allowed for
        // wrapping from the last control to the first.
        if (previous && control != previous && options.layoutOrder &&
            !inReadingOrder(placeIn(previous, window), placeIn(control, window)))
            ++backwardSteps;
        // Ends when the focus arrives back at the first control. With at most one stop the focus
        // never leaves, so the first repeat ends it.
        if (control == first && (pressesHere == 0 || stops <= 1))
            break; // round the window once
        if (!first)
            first = control;
        previous = control;
        // The checks below run once per control, on its first visit; order keeps that first-visit
        // order.
        if (visited.insert(control).second) {
            order.push_back(control);
            QString why;
            EXPECT_TRUE(ReadableName(control, &why)) << Describe(control).toStdString() << ": " << why.toStdString();
            EXPECT_TRUE(control->isVisible() && control->isEnabled())
                << "hidden or disabled in the walk: " << Describe(control).toStdString();
            if (QAccessibleInterface *a = QAccessible::queryAccessibleInterface(control))
                EXPECT_FALSE(a->state().invisible) << Describe(control).toStdString();
            EXPECT_FALSE(qobject_cast<QTabBar *>(control->parentWidget()))
                << "a scroll arrow of a tab bar: " << Describe(control).toStdString();
            if (options.uniqueNames) {
                // The first control with a name stays in the map, so a duplicate is reported
                // against it.
                const auto [it, added] = names.emplace(AccessibleName(control), control);
                EXPECT_TRUE(added) << Describe(control).toStdString() << " has the name of "
                                   << Describe(it->second).toStdString();
            }
        }
        // A plain text edit must not swallow Tab. Ctrl+Tab and Tab must both leave it without
        // changing its text, and Shift+Tab must come back. memos tells the caller how many were
        // met.
        if (auto *memo = qobject_cast<QPlainTextEdit *>(focused)) {
            ++*memos;
            const QString before = memo->toPlainText();
            EXPECT_FALSE(memo->isReadOnly()) << Describe(memo).toStdString();
            QTest::keyClick(memo, Qt::Key_Tab, Qt::ControlModifier);
            EXPECT_NE(QApplication::focusWidget(), memo) << "Ctrl+Tab stays in " << Describe(memo).toStdString();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
            EXPECT_EQ(QApplication::focusWidget(), memo) << "Shift+Tab does not come back";
            QTest::keyClick(memo, Qt::Key_Tab);
            EXPECT_NE(QApplication::focusWidget(), memo) << "Tab stays in " << Describe(memo).toStdString();
            EXPECT_EQ(memo->toPlainText(), before) << Describe(memo).toStdString();
            // The memo's own Tab already moved the focus, so no further Tab is pressed on this
            // step.
            continue;
        }
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    // Round the window once, the step back from the last control to the first included.
    EXPECT_LE(backwardSteps, 1) << "Tab goes against the layout in " << Describe(window).toStdString();
    // Every control that takes the focus by Tab was reached.
    for (QWidget *w : window->findChildren<QWidget *>())
        if (takesTabFocus(w, window))
            EXPECT_TRUE(visited.count(w)) << "Tab never reaches " << Describe(w).toStdString();
    return order;
}

} // namespace walk

void ProgramDialogs::Build() {
    QDir().mkpath(home + ".config/qorvix/Vellumo");
    // An album of two photos, reopened at start, shown as large icons.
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
    // Renumbered before writing so the two photos carry consistent numbers in the project file.
    album::Renumber(a);
    ASSERT_TRUE(album::WriteProjectFile(home + "wakacje.album", a, nullptr));
    WriteFileBytes(home + ".config/qorvix/Vellumo/config.ini",
                   ("[Baza]\nPlik=" + home + "wakacje.album\n[Ogolne]\nMaxStart=0\nWidokStyleLista=0\n").toUtf8());

    window = std::make_unique<TFormMainForm>();
    // The dialogs are children of the main window, so resetting the window deletes them.
    settings = new TFormUstawieniaProgramu(window.get());
    exportDialog = new TFormEksport(window.get());
    mail = new TFormSendMail(window.get());
    about = new TFormOProgramie(window.get());
    import = new TFormImportCSV(window.get());
    // The image tools window has no parent and is owned here; TearDownDialogs resets it after its
    // scope.
    imageTools = std::make_unique<TFormImageTools>();
    imageToolsScope.emplace(*imageTools);
    scan = new TFormSkanuj(window.get());
    settingsScope.emplace(*settings);
    exportScope.emplace(*exportDialog);
    mailScope.emplace(*mail);
    WireFeatures(*window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QCoreApplication::processEvents();
    ASSERT_FALSE(window->FirstActivation());
}

void ProgramDialogs::TearDownDialogs() {
    // The scopes go before the objects they point at, and the window before the image tools.
    mailScope.reset();
    exportScope.reset();
    settingsScope.reset();
    window.reset();
    imageToolsScope.reset();
    imageTools.reset();
}

std::vector<ProgramDialogs::Case> ProgramDialogs::Cases() {
    // Folders and an author as long as a user's are.
    G().PathPlikiProjektow = QStringLiteral("/home/katarzyna.nowakowska/Dokumenty/Albumy/");
    G().PathAlbumyPDF = QStringLiteral("/home/katarzyna.nowakowska/Dokumenty/Albumy PDF/");
    // Returns a callback for after the dialog is shown: it selects the tab and puts the focus on
    // the tab bar, so the walk starts from the tabs.
    const auto settingsPage = [this](int index) {
        return [this, index](QDialog *) {
            settings->PageControl->setCurrentIndex(index);
            settings->PageControl->tabBar()->setFocus();
        };
    };
    // The opener sets the export mode and the protection box before the dialog is returned for
    // showing.
    const auto exportMode = [this](int mode, bool protection) {
        return [this, mode, protection] {
            exportDialog->Mode = mode;
            exportDialog->AdvOfficeCheckBoxProtection->setChecked(protection);
            return exportDialog;
        };
    };
    const auto settingsMode = [this] {
        settings->SetSettingsPage(settings::PageGeneral);
        return settings;
    };
    return {
        {"Eksport PDF", exportMode(exporting::ModePdfAlbum, false)},
        {"Eksport PDF z zabezpieczeniem", exportMode(exporting::ModePdfAlbum, true)},
        {"Eksport HTML", exportMode(exporting::ModeHtmlAlbum, false)},
        {"Ustawienia: E-mail", settingsMode, settingsPage(1)},
        {"Ustawienia: Szablon", settingsMode, settingsPage(2)},
        {"Ustawienia: Wygląd", settingsMode, settingsPage(3)},
        {"Ustawienia: Ogólne", settingsMode, settingsPage(0)}, // at the size the other pages left
        {"Właściwości albumu",
         [this] {
             settings->SetAlbumInfo(QString::fromUtf8("Wakacje nad jeziorem"), "Opis", QString());
             return settings;
         }},
        // The settings again after the small album window: a window kept where its smaller self
        // stood must still come back whole on the screen.
        {"Ustawienia po właściwościach albumu", settingsMode, settingsPage(3)},
        {"Właściwości albumu (znowu)",
         [this] {
             settings->SetAlbumInfo(QString::fromUtf8("Wakacje nad jeziorem"), "Opis", QString());
             return settings;
         }},
        {"Ustawienia poczty z okna wiadomości",
         [this] {
             settings->SetSettingsPage(settings::PageEmail);
             return settings;
         }},
        {"Wyślij wiadomość", [this] { return mail; }},
        {"O programie", [this] { return about; }},
        {"Skanowanie", [this] { return scan; }},
        {"Wybór skanera",
         [this] {
             // One device is supplied so the choice dialog has a list to show.
             scan->DeviceChoice->SetDevices({{"test:0", "Noname", "frontend-tester", "virtual device"}});
             return scan->DeviceChoice;
         }},
        {"Import opisów", [this] { return import; }},
    };
}

// Each case runs with the main window active again, so a dialog left over from the case before
// does not take part.
void ProgramDialogs::ShowAndCheck(const Case &c, const std::function<void(QDialog *)> &check) {
    SCOPED_TRACE(c.name);
    // The main window active again after the dialog shown before.
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), 5000));
    QDialog *dialog = c.open();
    bool shown = false;
    // The callback runs while ShowModal shows the dialog: it waits until the dialog is exposed and
    // active, applies the case's setup, lets pending events run, then checks.
    ui->AnswerModal([&](QDialog *d) {
        // Shown without a window manager: the dialog takes the focus as a manager would give it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d, 5000));
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d, 5000));
        if (c.shown)
            c.shown(d);
        QCoreApplication::processEvents();
        check(d);
        shown = true;
        // Rejected closes the dialog without accepting it, so the next case starts from the same
        // settings.
        return int(QDialog::Rejected);
    });
    platform::Ui::Get().ShowModal(dialog);
    // Fails the case when the dialog never reached the callback.
    EXPECT_TRUE(shown);
}
