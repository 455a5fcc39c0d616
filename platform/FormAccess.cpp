#include "platform/FormAccess.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>

namespace platform {
namespace {

const char *const kSpokenName = "vellumoSpokenName";
const char *const kTabCaption = "vellumoTabCaption";
const char *const kPrepared = "vellumoPrepared";
const char *const kNameContext = "vellumoNameContext";

// A combo box as a screen reader meets it: named by its label, its value the current text. The
// toolkit's own interface names a combo box by its value on Linux.
class NamedComboBox : public QAccessibleWidget {
public:
    explicit NamedComboBox(QComboBox *combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString name = combo()->accessibleName();
            return name.isEmpty() ? value() : name;
        }
        if (t == QAccessible::Value)
            return value();
        return QAccessibleWidget::text(t);
    }
    // The line edit of an editable combo box, then the list of the popup.
    int childCount() const override { return QAccessibleWidget::childCount() + 1; }
    QAccessibleInterface *child(int index) const override {
        const int own = QAccessibleWidget::childCount();
        if (index == own)
            return QAccessible::queryAccessibleInterface(combo()->view());
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        if (child && child->object() == combo()->view())
            return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }
    QStringList actionNames() const override {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override {
        if (action == showMenuAction() || action == pressAction())
            combo()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QComboBox *combo() const { return static_cast<QComboBox *>(widget()); }
    QString value() const {
        return combo()->isEditable() && combo()->lineEdit() ? combo()->lineEdit()->text() : combo()->currentText();
    }
};

QAccessibleInterface *namedComboFactory(const QString &, QObject *object) {
    if (auto *combo = qobject_cast<QComboBox *>(object))
        return new NamedComboBox(combo);
    return nullptr;
}

// Sets a name derived from a caption, unless the control carries a name of its own. Buttons and
// group boxes take their caption as their name by themselves: for them only padding is mended.
void nameAfter(QWidget *w, const QString &caption, bool namedByToolkit) {
    const QString spoken = SpokenCaption(caption);
    const QString current = w->accessibleName();
    const bool ours = !current.isEmpty() && current == w->property(kSpokenName).toString();
    if (!current.isEmpty() && !ours && SpokenCaption(current) == current)
        return; // a name of its own
    const QString name = current.isEmpty() || ours ? spoken : SpokenCaption(current);
    if (namedByToolkit && (current.isEmpty() || ours) && QString(caption).remove(QLatin1Char('&')) == name) {
        // The caption needs no mending; a pinned name would go stale when it changes.
        w->setAccessibleName(QString());
        w->setProperty(kSpokenName, QVariant());
        return;
    }
    w->setAccessibleName(name);
    w->setProperty(kSpokenName, name);
}

// The room the window manager's frame takes around a window: measured once the window is mapped,
// before that at least a title bar and thin borders.
QMargins FrameMargins(const QWidget *window) {
    QMargins frame(4, 32, 4, 4);
    if (window->isVisible() && window->frameGeometry() != window->geometry()) {
        const QRect f = window->frameGeometry(), g = window->geometry();
        frame = QMargins(std::max(frame.left(), g.left() - f.left()), std::max(frame.top(), g.top() - f.top()),
                         std::max(frame.right(), f.right() - g.right()),
                         std::max(frame.bottom(), f.bottom() - g.bottom()));
    }
    return frame;
}

// Return on a focused tool button presses it (a push button does so itself); elsewhere the
// dialog presses its default button. Showing fits the window to its screen.
class DialogKeys : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *window = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (enter && !(key->modifiers() & ~Qt::KeypadModifier)) {
                auto *tool = qobject_cast<QToolButton *>(QApplication::focusWidget());
                if (tool && tool->window() == window && tool->isEnabled()) {
                    tool->click();
                    return true;
                }
            }
        } else if (event->type() == QEvent::Show) {
            // A dialog shown again keeps the place of its last showing, where it may no longer
            // fit; one never placed is centred by the dialog itself after this, within the screen.
            FitToScreen(window);
            keepOnScreenUnplaced(window);
        } else if (event->type() == QEvent::Resize && window->isVisible()) {
            // Grown while shown (its layout asks for more room): still all on the screen.
            keepOnScreenUnplaced(window);
        }
        return false;
    }

private:
    // Moving the window back on the screen does not count as placing it: the dialog still centres
    // one that was never placed.
    static void keepOnScreenUnplaced(QWidget *window) {
        const bool placed = window->testAttribute(Qt::WA_Moved);
        KeepOnScreen(window);
        window->setAttribute(Qt::WA_Moved, placed);
    }
};

// A label's links take one Tab stop: entering the label by Tab goes straight to its first link
// (Shift+Tab: its last), instead of stopping at the label and then at the link.
class LinkLabelTabStop : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *label = qobject_cast<QLabel *>(watched);
        if (!label || event->type() != QEvent::FocusIn)
            return false;
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if ((reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) ||
            !(label->textInteractionFlags() & Qt::LinksAccessibleByKeyboard) ||
            !label->text().contains(QLatin1String("href"), Qt::CaseInsensitive))
            return false;
        QObject *target = label;
        target->event(event); // the label's own focus handling first
        const bool back = reason == Qt::BacktabFocusReason;
        QKeyEvent step(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab,
                       back ? Qt::ShiftModifier : Qt::NoModifier);
        target->event(&step); // selects the first (last) link
        return true;
    }
};

} // namespace

QString SpokenCaption(const QString &caption) {
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) {
            ++i; // "&&" is one ampersand, "&x" is a mnemonic
        }
        out += caption[i];
    }
    return out.simplified();
}

void InstallAccessibleNames() {
    static const bool installed = [] {
        QAccessible::installFactory(namedComboFactory);
        return true;
    }();
    (void)installed;
}

void PrepareWindow(QWidget *window) {
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (label->property(kPrepared).toBool())
            continue;
        label->setProperty(kPrepared, true);
        label->installEventFilter(new LinkLabelTabStop(label));
    }
    NameControls(window);
}

void NameControls(QWidget *root) {
    InstallAccessibleNames();
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        if (auto *button = qobject_cast<QAbstractButton *>(w); button && button->property(kNameContext).isValid())
            NameWithContext(button, button->property(kNameContext).toString());
        else if (button)
            nameAfter(button, button->text(), true);
        else if (auto *group = qobject_cast<QGroupBox *>(w))
            nameAfter(group, group->title(), true);
        else if (auto *label = qobject_cast<QLabel *>(w); label && label->buddy())
            nameAfter(label->buddy(), label->text(), false);
        else if (label && label->textFormat() != Qt::RichText && !Qt::mightBeRichText(label->text()))
            nameAfter(label, label->text(), true);
        else if (!w->accessibleName().isEmpty())
            nameAfter(w, w->accessibleName(), false);
    }
    // An editable combo box's text field is announced by the combo box's name.
    for (QWidget *w : widgets)
        if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->lineEdit())
            combo->lineEdit()->setAccessibleName(combo->accessibleName());
}

void NameWithContext(QAbstractButton *button, const QString &context) {
    button->setProperty(kNameContext, context);
    const QString name = SpokenCaption(button->text()) + QLatin1Char(' ') + context;
    button->setAccessibleName(name);
    button->setProperty(kSpokenName, name);
}

void PrepareDialog(QDialog *dialog, QPushButton *defaultButton) {
    if (!dialog->property(kPrepared).toBool()) {
        dialog->setProperty(kPrepared, true);
        dialog->installEventFilter(new DialogKeys(dialog));
    }
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->window() == dialog)
            button->setAutoDefault(true);
    if (defaultButton)
        defaultButton->setDefault(true);
    PrepareWindow(dialog);
}

void FitToScreen(QWidget *window) {
    QScreen *screen = window->screen();
    if (!screen)
        return;
    const QSize room = screen->availableGeometry().marginsRemoved(FrameMargins(window)).size();
    const QSize fitted = window->size().boundedTo(room).expandedTo(window->minimumSize());
    if (fitted != window->size())
        window->resize(fitted);
}

void KeepOnScreen(QWidget *window) {
    QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry().marginsRemoved(FrameMargins(window));
    const QRect g = window->geometry();
    // The right and bottom edges first, so that a window larger than the room keeps its top left.
    QPoint to = g.topLeft();
    to.setX(std::max(room.left(), std::min(to.x(), room.right() + 1 - g.width())));
    to.setY(std::max(room.top(), std::min(to.y(), room.bottom() + 1 - g.height())));
    if (to != g.topLeft())
        window->move(window->pos() + (to - g.topLeft())); // pos() is the frame's corner
}

void SetTabCaption(QTabWidget *tabs, QWidget *page, const QString &text) {
    const int index = tabs->indexOf(page);
    if (index >= 0)
        tabs->setTabText(index, text);
    else
        page->setProperty(kTabCaption, text); // shown with it when the page comes back
}

void ShowTabPages(QTabWidget *tabs, const QList<QWidget *> &pages, const std::vector<bool> &shown) {
    int position = 0;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        QWidget *page = pages[i];
        const bool show = static_cast<size_t>(i) < shown.size() && shown[static_cast<size_t>(i)];
        const int index = tabs->indexOf(page);
        if (!show) {
            if (index >= 0) {
                page->setProperty(kTabCaption, tabs->tabText(index));
                tabs->removeTab(index);
            }
            continue;
        }
        if (index < 0)
            tabs->insertTab(position, page, page->property(kTabCaption).toString());
        ++position;
    }
}

} // namespace platform
