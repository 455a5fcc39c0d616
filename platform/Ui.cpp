/*
 * Supplies the program's dialogs through one replaceable Ui object. Ui::Get makes a QtUi on first
 * use unless another Ui is installed, and Ui::Install swaps in a new one and hands the old one
 * back to the caller. QtUi shows real Qt message boxes and file, font and colour dialogs, parented
 * to the active window. ScriptedUi shows nothing: it records each request in m_history and answers
 * from queues, giving a cancelled or empty result when a queue is empty. ScopedScriptedUi installs
 * a ScriptedUi for its own lifetime.
 */
#include "platform/Ui.h"

#include "platform/FormAccess.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QMessageBox>
#include <QUrl>

namespace platform {
namespace {
// Shared by Get and Install. The installed Ui lives until it is replaced, or until static
// destruction at exit.
std::unique_ptr<Ui> &installed() {
    static std::unique_ptr<Ui> ui;
    return ui;
}
// Null when no window of the application is active; the dialogs are then top-level windows with no
// parent.
QWidget *activeParent() { return QApplication::activeWindow(); }
} // namespace

Ui &Ui::Get() {
    auto &ui = installed();
    if (!ui)
        ui = std::make_unique<QtUi>();
    return *ui;
}

std::unique_ptr<Ui> Ui::Install(std::unique_ptr<Ui> ui) {
    // Moving out first leaves the slot empty, so a Get after Install(nullptr) creates a fresh
    // QtUi.
    auto previous = std::move(installed());
    installed() = std::move(ui);
    return previous;
}

// ---- QtUi ----

void QtUi::Message(const QString &text, const QString &caption) {
    // An empty caption falls back to the application's display name.
    QMessageBox box(QMessageBox::NoIcon, caption.isEmpty() ? QApplication::applicationDisplayName() : caption,
                    text, QMessageBox::Ok, activeParent());
    box.exec();
}

void QtUi::Error(const QString &text) {
    QMessageBox::critical(activeParent(), QApplication::applicationDisplayName(), text);
}

Answer QtUi::Question(const QString &text, const QString &caption, QuestionButtons buttons) {
    QMessageBox::StandardButtons b;
    switch (buttons) {
    case QuestionButtons::YesNoCancel: b = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case QuestionButtons::YesNo: b = QMessageBox::Yes | QMessageBox::No; break;
    case QuestionButtons::OkCancel: b = QMessageBox::Ok | QMessageBox::Cancel; break;
    }
    QMessageBox box(QMessageBox::NoIcon, caption, text, b, activeParent());
    // Any result other than Yes, No or Ok, Cancel included, maps to Answer::Cancel.
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Ok: return Answer::Ok;
    default: return Answer::Cancel;
    }
}

QString QtUi::OpenFile(const QString &caption, const QString &folder, const QString &filter) {
    return QFileDialog::getOpenFileName(activeParent(), caption, folder, filter);
}

QStringList QtUi::OpenFiles(const QString &caption, const QString &folder, const QString &filter) {
    return QFileDialog::getOpenFileNames(activeParent(), caption, folder, filter);
}

QString QtUi::SaveFile(const QString &caption, const QString &initialPath, const QString &filter) {
    return QFileDialog::getSaveFileName(activeParent(), caption, initialPath, filter);
}

QString QtUi::ChooseFolder(const QString &caption, const QString &folder) {
    return QFileDialog::getExistingDirectory(activeParent(), caption, folder);
}

std::optional<QFont> QtUi::ChooseFont(const QFont &initial) {
    bool ok = false;
    // ok stays false when the user cancels, and the result is then nullopt even though getFont
    // still returns a font.
    QFont f = QFontDialog::getFont(&ok, initial, activeParent());
    return ok ? std::optional<QFont>(f) : std::nullopt;
}

std::optional<QColor> QtUi::ChooseColor(const QColor &initial) {
    // getColor returns an invalid colour when the user cancels, hence the validity test.
    QColor c = QColorDialog::getColor(initial, activeParent());
    return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
}

bool QtUi::ShellOpen(const QString &pathOrUrl) {
    QUrl url(pathOrUrl);
    // Absolute paths and text without a scheme are opened as local files, so "/tmp/a.pdf" becomes
    // a file URL; text with a scheme such as mailto: is opened as given.
    if (pathOrUrl.startsWith('/') || url.scheme().isEmpty())
        url = QUrl::fromLocalFile(pathOrUrl);
    return QDesktopServices::openUrl(url);
}

int QtUi::ShowModal(QDialog *dialog) {
    // PrepareDialog is applied before exec, as ScriptedUi::ShowModal also does before showing a
    // dialog.
    PrepareDialog(dialog);
    return dialog->exec();
}

// ---- ScriptedUi ----

QStringList ScriptedUi::Messages() const {
    QStringList out;
    // Messages and errors share one list, kept in the order they were shown.
    for (const Shown &s : m_history)
        if (s.kind == "message" || s.kind == "error")
            out << s.text;
    return out;
}

QStringList ScriptedUi::Questions() const {
    QStringList out;
    for (const Shown &s : m_history)
        if (s.kind == "question")
            out << s.text;
    return out;
}

QStringList ScriptedUi::ShellOpened() const {
    QStringList out;
    for (const Shown &s : m_history)
        if (s.kind == "shell")
            out << s.text;
    return out;
}

void ScriptedUi::Message(const QString &text, const QString &caption) {
    m_history.push_back({"message", text, caption, {}});
}

void ScriptedUi::Error(const QString &text) { m_history.push_back({"error", text, {}, {}}); }

Answer ScriptedUi::Question(const QString &text, const QString &caption, QuestionButtons) {
    m_history.push_back({"question", text, caption, {}});
    // With no queued answer the question counts as cancelled.
    if (m_answers.empty())
        return Answer::Cancel;
    Answer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

QStringList ScriptedUi::nextPaths(const QString &kind, const QString &caption, const QString &where,
                                  const QString &filter) {
    // The folder or initial path goes into the text field, with the caption and filter beside it.
    m_history.push_back({kind, where, caption, filter});
    if (m_paths.empty())
        return {};
    QStringList p = m_paths.front();
    m_paths.pop_front();
    return p;
}

QString ScriptedUi::OpenFile(const QString &caption, const QString &folder, const QString &filter) {
    // value(0) gives an empty string when no list is queued or the queued list is empty.
    return nextPaths("open", caption, folder, filter).value(0);
}

QStringList ScriptedUi::OpenFiles(const QString &caption, const QString &folder, const QString &filter) {
    return nextPaths("openMany", caption, folder, filter);
}

QString ScriptedUi::SaveFile(const QString &caption, const QString &initialPath, const QString &filter) {
    return nextPaths("save", caption, initialPath, filter).value(0);
}

QString ScriptedUi::ChooseFolder(const QString &caption, const QString &folder) {
    return nextPaths("folder", caption, folder, {}).value(0);
}

std::optional<QFont> ScriptedUi::ChooseFont(const QFont &initial) {
    // Only the family of the initial font is recorded.
    m_history.push_back({"font", initial.family(), {}, {}});
    if (m_fonts.empty())
        return std::nullopt;
    auto f = m_fonts.front();
    m_fonts.pop_front();
    return f;
}

std::optional<QColor> ScriptedUi::ChooseColor(const QColor &initial) {
    m_history.push_back({"colour", initial.name(), {}, {}});
    if (m_colors.empty())
        return std::nullopt;
    auto c = m_colors.front();
    m_colors.pop_front();
    return c;
}

bool ScriptedUi::ShellOpen(const QString &pathOrUrl) {
    m_history.push_back({"shell", pathOrUrl, {}, {}});
    // Nothing is opened; success is reported for every call.
    return true;
}

int ScriptedUi::ShowModal(QDialog *dialog) {
    // Recorded even when no script is queued; such a dialog is never shown and returns Rejected.
    m_history.push_back({"modal", dialog->objectName(), dialog->windowTitle(), {}});
    if (m_modals.empty())
        return QDialog::Rejected;
    ModalScript script = std::move(m_modals.front());
    m_modals.pop_front();
    PrepareDialog(dialog);
    // The dialog is shown non-modal so that the script can drive it directly instead of being
    // blocked by exec's event loop.
    dialog->setModal(false);
    dialog->show();
    // Whatever the script returns becomes the dialog's result.
    int result = script(dialog);
    // Hidden afterwards so that the dialog does not stay on screen for the next step.
    dialog->hide();
    return result;
}

ScopedScriptedUi::ScopedScriptedUi() {
    auto ui = std::make_unique<ScriptedUi>();
    // m_ui keeps a raw pointer the test can use to script and inspect the Ui, while ownership
    // moves into the installed slot.
    m_ui = ui.get();
    m_previous = Ui::Install(std::move(ui));
}

// Reinstalling the previous Ui destroys the ScriptedUi, so m_ui must not be used after this point.
ScopedScriptedUi::~ScopedScriptedUi() { Ui::Install(std::move(m_previous)); }

} // namespace platform
