#pragma once
// What every dialog needs for keyboard and screen-reader users, applied in one place: Return
// presses the focused button (and the default button elsewhere), accessible names without the
// captions' padding, fields and combo boxes named by their labels, and a window that fits the
// screen it opens on, inside it at every showing.
#include <QList>
#include <QString>
#include <vector>

class QAbstractButton;
class QDialog;
class QPushButton;
class QTabWidget;
class QWidget;

namespace platform {

// Prepares a dialog; safe to call again (ShowModal calls it before every showing). A default
// button given here is pressed by Return wherever no other button has the focus.
void PrepareDialog(QDialog *dialog, QPushButton *defaultButton = nullptr);

// For any window (PrepareDialog includes it): names as NameControls does, and a label's links
// are one Tab stop.
void PrepareWindow(QWidget *window);

// Names the controls below root for screen readers: padded captions trimmed, unnamed fields
// named by their buddy labels. Explicit names that differ from the caption are kept.
void NameControls(QWidget *root);

// Buttons whose captions repeat in several groups ("Czcionka", "Kolor"): the name is the caption
// followed by what the button changes ("Czcionka" + "tytułu zdjęcia"), and follows the caption.
void NameWithContext(QAbstractButton *button, const QString &context);

// A caption as a screen reader should say it: no mnemonic marks, no padding, single spaces.
QString SpokenCaption(const QString &caption);

// Announces combo boxes by their accessible name (their label) rather than by their current
// value, which stays their value. Installed once for the process.
void InstallAccessibleNames();

// Shrinks a window that would not fit the available area of its screen (leaving room for the
// window frame), never below its minimum size.
void FitToScreen(QWidget *window);
// Moves a window that reaches past the available area of its screen back inside it (with room
// for the frame); a window larger than the area keeps its top left corner in view.
void KeepOnScreen(QWidget *window);

// Shows only the tab pages marked shown, in their original order. Hidden pages are taken out of
// the tab bar, so that screen readers do not list them. pages: every page, in order; captions
// are kept across hiding.
void ShowTabPages(QTabWidget *tabs, const QList<QWidget *> &pages, const std::vector<bool> &shown);
// Sets a page's tab caption, also while the page is hidden.
void SetTabCaption(QTabWidget *tabs, QWidget *page, const QString &text);

} // namespace platform
