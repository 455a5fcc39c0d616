#pragma once
// The captions of the program's windows in the current interface language, and the message
// texts made known to the language table in advance (so that a new language file lists them).
#include <QString>
#include <vector>

class QObject;
class QWidget;
class TFormMainForm;

namespace captions {

enum class Property {
    Caption,   // window title, button, label, check box, group box, menu, menu item, tab page
    EditLabel, // the label of an edit or combo box
    Column     // a list view's column caption (index)
};

struct Entry {
    const char *window;  // object name of the window
    const char *control; // object name of the control; empty for the window itself
    Property property;
    int index;         // column number for Property::Column
    const char *group; // nullptr: TranslateFormText with the window's name
    const char *text;  // Polish source text (UTF-8)
};

struct Message {
    const char *group;
    QString text;
};

// The message texts registered, in order.
const std::vector<Message> &RegisteredMessages();
// Captions of the windows, in the order they are applied (the main window's last captions and
// the application title are applied by ApplyLanguage itself).
const std::vector<Entry> &WindowCaptions();

// The windows that take captions; a null pointer skips that window's controls (the lookups are
// still made, so the language table learns every text).
struct Windows {
    TFormMainForm *main = nullptr;
    QWidget *about = nullptr;
    QWidget *settings = nullptr;
    QWidget *scan = nullptr;
    QWidget *exportDialog = nullptr;
};
Windows FindWindows(TFormMainForm &mainWindow);

// Looks every text up in the order of the catalogue and sets each caption at once.
void ApplyLanguage(const Windows &windows);

// The control named name inside window, not descending into other dialogs.
QObject *FindControl(QWidget *window, const QString &name);

// Fills mainWindow.Hooks.ApplyLanguage and makes the language flags switch the language.
void WireCaptions(TFormMainForm &mainWindow);

} // namespace captions
